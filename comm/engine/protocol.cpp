/*
 * Owns descriptors through unique_ptr in a map keyed by code, and borrows the current group. The
 * base ProcessReply only refuses replies when no group is current.
 */
#include "comm/engine/protocol.h"

Protocol::Protocol() = default;

Protocol::~Protocol() { ClearTable(); }

int Protocol::ProcessReply(Message* m, List*, List*) {
    if (!m) return rc::NullArgument;
    // The error is also written into m, so callers that read the message rather than the result
    // still see it.
    if (!current_) {
        m->SetError(rc::NotAvailable);
        return rc::NotAvailable;
    }
    return rc::Ok;
}

int Protocol::IsPollable(int code) const {
    PollParam* d = GetDescriptor(code);
    return d ? d->IsPolled() : 0;
}

PollParam* Protocol::GetDescriptor(int code) const {
    auto slot = table_.find(code);
    return slot == table_.end() ? nullptr : slot->second.get();
}

int Protocol::SetDescriptor(PollParam* descriptor) {
    // Ownership is taken first, so a rejected descriptor is deleted on every early return.
    // Assigning to an occupied slot deletes the old descriptor.
    std::unique_ptr<PollParam> owned(descriptor);
    if (!owned) return rc::NullArgument;
    int code = owned->GetCode();
    if (code < 0 || code >= kTableSize) return rc::UnknownItem;
    table_[code] = std::move(owned);
    return rc::Ok;
}

void Protocol::DeleteDescriptor(int code) {
    table_.erase(code);
}

void Protocol::ClearTable() {
    table_.clear();
}

TransactionItem* Protocol::FindCurrentItem(int code) const { return current_ ? current_->FindItem(code) : nullptr; }
