/*
 * Implements the request model's ownership. Each transaction object owns a message list, items
 * also own attributes, and groups own items; destructors drop a list's cursor before deleting its
 * contents. Item and group ids come from two file-level counters. Items and groups each walk their
 * list with one stored cursor, so a nested walk over the same list moves the outer walk's
 * position.
 */
#include "comm/request/transact.h"

#include <climits>

#include <new>

namespace {
// Process-wide id counters; ids are never reused within a process.
int nextItemId = 0;
// Group ids wrap back to 0 in TakeNextId; item ids only count up.
int nextGroupId = 0;
} // namespace

// ---------------------------------------------------------------- object

TransactionObject::TransactionObject(int kind, int id) : kind_(kind), id_(id) {
    // With nothrow a failed allocation leaves messages_ null instead of throwing; the object then
    // gets status Handled and no cursor.
    messages_.reset(new (std::nothrow) List);
    if (!messages_) {
        SetStatus(rc::Handled);
        return;
    }
    cursor_.reset(new ListIterator(messages_.get()));
}

TransactionObject::~TransactionObject() {
    cursor_.reset();
    // messages_ is null when the constructor's allocation failed.
    if (messages_) messages_->ClearAndDelete();
}

void TransactionObject::AddMessage(Message* message) {
    if (!message) return;
    if (!messages_) {
        // Without a list nothing can hold the message, so it is deleted here to keep AddMessage's
        // ownership promise.
        delete message;
        return;
    }
    messages_->Append(message);
}

// ------------------------------------------------------------------ item

TransactionItem::TransactionItem(int kind, int code, const char* value)
    : TransactionObject(kind, nextItemId++),
      code_(code),
      value_(value),
      attributes_(new List),
      attributeCursor_(new ListIterator(attributes_.get())) {}

TransactionItem::~TransactionItem() {
    attributeCursor_.reset();
    attributes_->ClearAndDelete();
}

bool TransactionItem::IsEqual(const Obj* other) const {
    const TransactionItem* that = SameKind<TransactionItem>(this, other);
    return that && that->code_ == code_;
}

void TransactionItem::SetValue(const char* value) { value_.Set(value); }

void TransactionItem::AddAttribute(int code, const char* value) { attributes_->Append(new Attribute(code, value)); }

void TransactionItem::AddAttributeObject(Attribute* attribute) {
    if (attribute) attributes_->Append(attribute);
}

Attribute* TransactionItem::FirstAttribute() {
    attributeCursor_->Reset();
    return static_cast<Attribute*>(attributeCursor_->Current());
}

Attribute* TransactionItem::NextAttribute() { return static_cast<Attribute*>(attributeCursor_->Advance()); }

// ----------------------------------------------------------------- group

TransactionGroup::TransactionGroup(int kind)
    : TransactionObject(kind, nextGroupId++), items_(new List), itemCursor_(new ListIterator(items_.get())) {}

TransactionGroup::~TransactionGroup() {
    // The items go here; the base destructor runs afterwards and deletes the group's messages.
    itemCursor_.reset();
    items_->ClearAndDelete();
}

bool TransactionGroup::IsEqual(const Obj* other) const {
    const TransactionGroup* that = SameKind<TransactionGroup>(this, other);
    return that && that->GetId() == GetId();
}

int TransactionGroup::TakeNextId() {
    // Ids go on the wire as non-negative numbers: wrap rather than overflow.
    if (nextGroupId < 0 || nextGroupId == INT_MAX) nextGroupId = 0;
    return nextGroupId++;
}

bool TransactionGroup::KindFits(int groupKind, int itemKind) {
    // A Query group also takes Get items and a Change group Set items; a Get group refuses a Set
    // item.
    return itemKind == groupKind || (groupKind == txkind::Query && itemKind == txkind::Get) ||
           (groupKind == txkind::Change && itemKind == txkind::Set);
}

int TransactionGroup::AddItem(TransactionItem* item) {
    if (!item) return rc::NullArgument;
    if (!KindFits(GetKind(), item->GetKind())) {
        // Not appended, so the caller still owns the item and must delete it.
        item->SetError(rc::KindMismatch);
        return rc::KindMismatch;
    }
    items_->Append(item);
    return rc::Ok;
}

TransactionItem* TransactionGroup::FirstItem() {
    // The cursor is shared with NextItem for the whole group.
    itemCursor_->Reset();
    return static_cast<TransactionItem*>(itemCursor_->Current());
}

TransactionItem* TransactionGroup::NextItem() { return static_cast<TransactionItem*>(itemCursor_->Advance()); }

TransactionItem* TransactionGroup::FindItem(int code) const {
    // Same rule as List::Find with a key item, without spending an item id
    // on the key.
    for (Node* n = items_->GetHead(); n; n = n->GetNext()) {
        auto* item = static_cast<TransactionItem*>(n->GetData());
        if (item && item->GetCode() == code) return item;
    }
    return nullptr;
}

void TransactionGroup::SetCommunity(const char* community) { community_.Set(community); }

void TransactionGroup::SetStepReply(const char* reply) { stepReply_.Set(reply); }
