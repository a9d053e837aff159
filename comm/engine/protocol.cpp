#include "comm/engine/protocol.h"

Protocol::Protocol() : table_(kTableSize) {}

Protocol::~Protocol() { ClearTable(); }

int Protocol::ProcessReply(Message* m, List*, List*) {
    if (!m) return rc::NullArgument;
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
    if (code < 0 || code >= kTableSize) return nullptr;
    return table_[code].get();
}

int Protocol::SetDescriptor(PollParam* descriptor) {
    std::unique_ptr<PollParam> owned(descriptor);
    if (!owned) return rc::NullArgument;
    int code = owned->GetCode();
    if (code < 0 || code >= kTableSize) return rc::UnknownItem;
    table_[code] = std::move(owned);
    return rc::Ok;
}

void Protocol::DeleteDescriptor(int code) {
    if (code >= 0 && code < kTableSize) table_[code].reset();
}

void Protocol::ClearTable() {
    for (auto& slot : table_) slot.reset();
}

TransactionItem* Protocol::FindCurrentItem(int code) const { return current_ ? current_->FindItem(code) : nullptr; }
