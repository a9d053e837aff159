// The request/reply core of the stand-in server: a received GCIP text is
// decoded, answered from the simulated UPS and encoded as the reply, with
// the same codec the client uses. Transports (pipes, TCP) hand it whole
// texts and send back what it makes.
#pragma once

#include "comm/protocols/gcip.h"
#include "foundation/ratedlog.h"
#include "server/upsmodel.h"

#include <string>

class ServerCore {
public:
    ServerCore();
    ServerCore(const ServerCore&) = delete;
    ServerCore& operator=(const ServerCore&) = delete;

    // Answers one request: 0 with the reply text (same kind, id and
    // community, every item answered; the header's result is 0 when every
    // item was, else the first item's failure), or 5 with an empty reply
    // when the request cannot be decoded. The sender names who sent it in
    // the log ("uid N" for a pipe client, the address of a TCP peer): a
    // request that cannot be decoded is logged at a bounded rate for each
    // sender, so one sender's flood neither fills the log nor hides
    // another's line.
    int Handle(const char* request, std::string& reply, const std::string& sender = std::string());
    // Answers a decoded group in place (values and attributes filled, result
    // and status set); the caller encodes it.
    void Answer(TransactionGroup* group);

    // When the count of undecodable requests held back is due (clock ms, -1
    // none), and telling it: the server's loop wakes for it.
    long long LogDueAt() const { return log_.DueAt(); }
    void TellDue() { log_.TellDue(); }

    UpsModel& Model() { return model_; }
    GcipProtocol& Protocol() { return protocol_; }

private:
    int AnswerItem(int groupKind, TransactionItem* item);

    GcipProtocol protocol_;
    UpsModel model_;
    RatedLog log_;
    std::string sender_; // of the request being decoded
};
