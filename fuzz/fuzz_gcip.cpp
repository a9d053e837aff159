// Fuzzes both GCIP decoders and the stand-in server behind them: arbitrary
// texts go to DecodeGroup, to ProcessReply (into a client's group) and to
// ServerCore::Handle. Whatever a decoder accepts must encode again, a
// refused reply must leave the group as it was, and every server reply must
// fit one message and read back as a reply.
#include "comm/protocols/gcip.h"
#include "server/servercore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

constexpr size_t kRoomy = 900;

std::string Value(const char* s) { return s ? s : "(null)"; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GcipProtocol protocol;
    static ServerCore server;
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str(); // stops at the first NUL, as a transport's text does
    size_t length = strlen(c);

    // Received requests and alerts.
    std::unique_ptr<TransactionGroup> group(protocol.DecodeGroup(c));
    // Re-encoding may add a little (a 3-digit prefix, "ServerName", the
    // group's own id, a final "|"), so only texts with room to spare must fit.
    if (group && length <= kRoomy) {
        std::string again;
        Check(protocol.Encode(group.get(), again) == 0);
    }

    // Replies into a client's group.
    TransactionGroup mine(txkind::Query);
    mine.SetId(17);
    mine.SetResult(4);
    auto* item = new TransactionItem(txkind::Get, 210, "");
    mine.AddItem(item);
    auto* object = new TransactionItem(txkind::Query, 6101, "");
    object->AddAttribute(6001, "root");
    mine.AddItem(object);
    Message m(Message::kEncodedMessage, txkind::Query);
    m.SetReply(c);
    int result;
    {
        CurrentGroupScope scope(&protocol, &mine);
        result = protocol.ProcessReply(&m, nullptr, nullptr);
    }
    if (result != 0) {
        Check(result == rc::NotFound && m.GetError() == rc::NotFound);
        Check(mine.GetId() == 17 && mine.GetResult() == 4 && mine.GetCommunity() == nullptr);
        Check(Value(item->GetValue()).empty() && object->GetAttributeList()->Count() == 1);
    } else if (length <= kRoomy) {
        std::string again;
        Check(protocol.Encode(&mine, again) == 0);
    }

    // The server answers every decodable request with one message.
    std::string reply;
    if (server.Handle(c, reply) == 0) {
        Check(!reply.empty() && reply.size() <= GcipProtocol::kMaxMessage);
        std::unique_ptr<TransactionGroup> back(protocol.DecodeGroup(reply.c_str()));
        Check(back != nullptr);
    } else {
        Check(reply.empty());
    }
    return 0;
}
