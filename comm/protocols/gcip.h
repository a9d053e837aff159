// GCIP, the text protocol between the client and the monitoring server: one
// TransactionGroup becomes one text
//   <length>|1|<community>|<kind>|<header numbers><items>
// and received texts become groups again. Framing on the transports is
// theirs; this class makes and reads the bare text.
#pragma once

#include "comm/engine/protocol.h"

#include <functional>
#include <string>
#include <string_view>

class GcipProtocol : public Protocol {
public:
    static constexpr char kVersion[] = "1";
    static constexpr char kDefaultCommunity[] = "vantix";
    static constexpr size_t kMaxCommunity = 31;
    // Every reader takes at most 3 length digits.
    static constexpr size_t kMaxMessage = 999;

    // Fills the table with the GCIP descriptors (presence and polled flag
    // are all the codec and its device use of them).
    GcipProtocol();
    ~GcipProtocol() override = default;

    // Encodes the group into the command of its first message (a new
    // Message(999, kind) when it has none; a reused message loses its old
    // reply and error). 0, or non-zero with the group and its messages
    // unchanged: 112 for a value, attribute text or community holding "|",
    // TAB, "~" or a control character other than newline, for a community
    // over 31 characters, for a negative code or header number, or for a
    // text over 999 characters; 101 for a kind outside 0 to 9.
    int BuildRequests(TransactionGroup* group) override;
    // 32 when some item's code has no descriptor (nothing encoded), else
    // BuildRequests.
    int SubmitGroup(TransactionGroup* group) override;
    // Reads m's reply into the current group: items matched by code, their
    // values replaced, new attributes turning kind 0 into 8 and 1 into 9; the
    // header's id, result and status go to the group. A malformed reply is
    // logged, changes nothing and fails the exchange: 5, also as m's error.
    int ProcessReply(Message* m, List* events, List* requeue) override;
    // A new group from a received request or alert (the caller deletes it),
    // holding a 999 message with a copy of the text; null when the header is
    // unusable or an item is malformed; a group without items when the
    // header stops after the kind or misses its numbers.
    TransactionGroup* DecodeGroup(const char* text) override;
    int ParseValue(Message*, const char*) override { return rc::Ok; }

    // The whole text of a group, prefix included, without storing it.
    // Results as BuildRequests.
    int Encode(const TransactionGroup* group, std::string& out) const;
    // "|1|<community>|<kind>|" and the header numbers of the kind.
    int WriteHeader(const TransactionGroup* group, std::string& out) const;
    // An upper bound of the length of the group's items text.
    size_t MeasureItems(const TransactionGroup* group) const;
    // Reply items into the group's items of the same codes. 0, or 5 with
    // nothing changed when a piece is malformed.
    int ReadReplyItems(TransactionGroup* group, std::string_view items);
    // Every piece a new item of the group (refused ones are discarded),
    // up to the first piece without separator. 0, or 5 when a piece is
    // malformed (the items read before it stay in the group).
    int ReadItems(TransactionGroup* group, std::string_view items);
    // The kind of a type field: one or two digits worth 0 to 9; else 101.
    static int CheckType(std::string_view field, int* kind);
    // True for a text the encoder accepts as a value, attribute text or
    // community (null counts as empty).
    static bool IsSafeText(const char* text);
    static bool IsSafeText(std::string_view text);
    // The prefix rule: the body (from its first "|") preceded by the total
    // length in at least 3 digits. 112 when the total passes 999.
    static int PrefixLength(const std::string& body, std::string& out);
    // The id in a message's header: 0 with *id set when the header is
    // readable and its kind carries an id, else 5. Nothing else is checked.
    static int ReadId(std::string_view text, int* id);

    // Where the lines about malformed texts go: the error log unless a sink
    // is set. A server hands them to its rated log, since whoever sends it
    // texts can cause them at will.
    using LogSink = std::function<void(const char* line)>;
    void SetLogSink(LogSink sink) { sink_ = std::move(sink); }

private:
    void Log(const char* text) const;

    LogSink sink_;
};
