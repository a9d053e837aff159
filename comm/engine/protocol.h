// The protocol engine every protocol of the library derives from: a table of
// item descriptors indexed by code, and the group whose requests are being
// exchanged. A protocol never touches a channel; its device drives it.
#pragma once

#include "comm/request/message.h"
#include "comm/engine/pollparam.h"
#include "comm/request/transact.h"
#include "foundation/list.h"

#include <map>
#include <memory>

class Protocol {
public:
    // Codes 0 to 9999 may have a descriptor; no other code ever has one.
    static constexpr int kTableSize = 10000;

    Protocol();
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;
    virtual ~Protocol(); // deletes every descriptor

    // Builds the Messages the group needs into its message list: 0, or 32
    // when an item's code yields no messages.
    virtual int BuildRequests(TransactionGroup* group) = 0;
    // Checks the group's items against the table, then builds its requests.
    virtual int SubmitGroup(TransactionGroup* group) = 0;
    // Writes m's reply into the current group's item of its code; serial
    // protocols also append Events and follow-up Messages. Returns m's error.
    // Every override first calls this base body, which fails (m's error and
    // the result 46) when no group is current, so a reply never lands in a
    // group its caller has already deleted.
    virtual int ProcessReply(Message* m, List* events, List* requeue) = 0;
    // A new group from a received text (the caller owns it), or null.
    virtual TransactionGroup* DecodeGroup(const char* text) = 0;
    // Runs the parser of m's item on the text; 0 where a protocol has none.
    virtual int ParseValue(Message* m, const char* text) = 0;

    // 1 when the code has a descriptor whose polled flag is 1.
    int IsPollable(int code) const;
    // The descriptor of the code, or null; the protocol keeps it.
    PollParam* GetDescriptor(int code) const;

    // The group being exchanged; borrowed. A device sets it before it runs a
    // group's messages and clears it afterwards (CurrentGroupScope).
    TransactionGroup* GetCurrentGroup() const { return current_; }
    void SetCurrentGroup(TransactionGroup* group) { current_ = group; }

protected:
    // Table builders: stores the descriptor in the slot of its own code and
    // deletes the one it replaces. A code outside the table: 9, the
    // descriptor is deleted.
    int SetDescriptor(PollParam* descriptor);
    void DeleteDescriptor(int code);
    void ClearTable();
    // The first item of the current group with the code, or null.
    TransactionItem* FindCurrentItem(int code) const;

private:
    // Only the codes that have a descriptor take room: a table holds a few
    // hundred of the 10000 codes, and every client keeps two tables.
    std::map<int, std::unique_ptr<PollParam>> table_;
    TransactionGroup* current_ = nullptr;
};

// Makes a group current for one exchange and clears it again on every way
// out, so the protocol never holds a group after its owner is done with it.
class CurrentGroupScope {
public:
    CurrentGroupScope(Protocol* protocol, TransactionGroup* group) : protocol_(protocol) {
        if (protocol_) protocol_->SetCurrentGroup(group);
    }
    ~CurrentGroupScope() {
        if (protocol_) protocol_->SetCurrentGroup(nullptr);
    }
    CurrentGroupScope(const CurrentGroupScope&) = delete;
    CurrentGroupScope& operator=(const CurrentGroupScope&) = delete;

private:
    Protocol* protocol_;
};
