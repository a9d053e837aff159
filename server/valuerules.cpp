#include "server/valuerules.h"

#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"
#include "comm/tables/partables.h"

#include <climits>
#include <string>

namespace {

// The room a reply's header and item codes take before any value: the
// longest community, the largest id a request may carry, a 3-digit result.
size_t EmptyReplyLength(const std::set<int>& codes) {
    TransactionGroup group(txkind::Get);
    group.SetCommunity(std::string(GcipProtocol::kMaxCommunity, 'c').c_str());
    group.SetId(INT_MAX);
    group.SetResult(rc::InvalidValue);
    for (int code : codes)
        group.AddItem(new TransactionItem(txkind::Get, code, ""));
    std::string text;
    GcipProtocol codec;
    return codec.Encode(&group, text) == rc::Ok ? text.size() : GcipProtocol::kMaxMessage;
}

} // namespace

const ValueRules& ValueRules::Gcip() {
    static const ValueRules rules;
    return rules;
}

ValueRules::ValueRules() {
    for (const auto& d : ParameterTables::MakeGcipDescriptors()) {
        if (d->IsPolled()) polled_.insert(d->GetCode());
        std::unique_ptr<char[]> command = d->GetCommand();
        const bool asksUps = command && command[0];
        if (d->GetWriteMode() == WriteQueryOnly && (d->IsPolled() || asksUps))
            readings_.insert(d->GetCode());
    }
    const size_t room = GcipProtocol::kMaxMessage;
    size_t polledEmpty = EmptyReplyLength(polled_);
    polledMax_ = polled_.empty() || polledEmpty >= room ? 0 : (room - polledEmpty) / polled_.size();
    size_t oneEmpty = EmptyReplyLength({99999});
    otherMax_ = oneEmpty >= room ? 0 : room - oneEmpty;
}

bool ValueRules::IsReading(int code) const {
    return readings_.count(code) > 0;
}

size_t ValueRules::MaxLength(int code) const {
    return polled_.count(code) ? polledMax_ : otherMax_;
}
