#include "server/valuerules.h"

#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"
#include "comm/tables/partables.h"

#include <climits>
#include <string>

namespace {

// A reply at its longest before any value: the longest community, the
// largest id a request may carry, a 3-digit result.
void MakeLongestHeader(TransactionGroup* group) {
    group->SetCommunity(std::string(GcipProtocol::kMaxCommunity, 'c').c_str());
    group->SetId(INT_MAX);
    group->SetResult(rc::InvalidValue);
}

// The length of the group's reply text; past the room when it cannot be
// encoded at all.
size_t ReplyLength(const TransactionGroup& group) {
    static const GcipProtocol codec;
    std::string text;
    return codec.Encode(&group, text) == rc::Ok ? text.size() : GcipProtocol::kMaxMessage + 1;
}

// The room a reply's header and item codes take before any value.
size_t EmptyReplyLength(const std::set<int>& codes) {
    TransactionGroup group(txkind::Get);
    MakeLongestHeader(&group);
    for (int code : codes)
        group.AddItem(new TransactionItem(txkind::Get, code, ""));
    return ReplyLength(group);
}

// The longest object id and attribute code the server answers queries of.
constexpr int kLongestObjectId = 29999;
constexpr int kLongestAttribute = 99999;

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
    TransactionGroup query(txkind::Query);
    MakeLongestHeader(&query);
    auto* item = new TransactionItem(txkind::Query, kLongestObjectId, nullptr);
    item->AddAttribute(kLongestAttribute, "");
    query.AddItem(item);
    size_t queryEmpty = ReplyLength(query);
    listMax_ = queryEmpty >= room ? 0 : room - queryEmpty;
    if (otherMax_ < listMax_) listMax_ = otherMax_;
}

bool ValueRules::FitsOneQueryReply(int objectId, const std::vector<std::pair<int, std::string>>& attributes) {
    TransactionGroup query(txkind::Query);
    MakeLongestHeader(&query);
    auto* item = new TransactionItem(txkind::Query, objectId, nullptr);
    for (const auto& a : attributes)
        item->AddAttribute(a.first, a.second.c_str());
    query.AddItem(item);
    return ReplyLength(query) <= GcipProtocol::kMaxMessage;
}

bool ValueRules::IsReading(int code) const {
    return readings_.count(code) > 0;
}

size_t ValueRules::MaxLength(int code) const {
    return polled_.count(code) ? polledMax_ : otherMax_;
}
