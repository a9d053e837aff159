/*
 * Links each element into its own Node, with InsertBefore and Unlink keeping head, tail and count
 * in step. Searches ask the key's IsEqual about each element from the head, and ListIterator walks
 * the same nodes.
 */
#include "foundation/list.h"

#include <memory>

// The qualified call is to List's own Clear, which frees only the nodes; the elements stay with
// their owners.
List::~List() { List::Clear(); }

Node* List::FindNode(const Obj* key) const {
    if (!key) return nullptr;
    for (Node* n = head_; n; n = n->GetNext())
        if (key->IsEqual(n->GetData())) return n;
    return nullptr;
}

Obj* List::Find(const Obj* key) const {
    Node* n = FindNode(key);
    return n ? n->GetData() : nullptr;
}

void List::InsertBefore(Node* before, Obj* element) {
    // A null before appends, so the new node goes after the old tail.
    Node* prev = before ? before->GetPrev() : tail_;
    Node* node = new Node(element, before, prev);
    if (prev) prev->SetNext(node); else head_ = node;
    if (before) before->SetPrev(node); else tail_ = node;
    ++count_;
}

void List::Unlink(Node* node) {
    // Either neighbour may be missing, and then head or tail moves instead; the element itself is
    // not freed.
    if (node->GetPrev()) node->GetPrev()->SetNext(node->GetNext()); else head_ = node->GetNext();
    if (node->GetNext()) node->GetNext()->SetPrev(node->GetPrev()); else tail_ = node->GetPrev();
    delete node;
    --count_;
}

void List::Prepend(Obj* element) { InsertBefore(head_, element); }
void List::Append(Obj* element) { InsertBefore(nullptr, element); }

void List::Remove(const Obj* key) {
    if (Node* n = FindNode(key)) Unlink(n);
}

void List::Clear() {
    Node* n = head_;
    while (n) {
        Node* next = n->GetNext();
        delete n;
        n = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
}

void List::ClearAndDelete() {
    // Unlink everything first, so an element's destructor never sees a
    // half-torn list.
    Node* n = head_;
    head_ = tail_ = nullptr;
    count_ = 0;
    while (n) {
        Node* next = n->GetNext();
        // Each element is deleted before its node.
        delete n->GetData();
        delete n;
        n = next;
    }
}

ListIterator* List::NewIterator() const { return new ListIterator(this); }

bool List::IsEqual(const Obj* other) const {
    const List* that = SameKind<List>(this, other);
    if (!that) return false;
    if (that == this) return true;
    if (that->Count() != Count()) return false;
    // Both lists are walked in step for Count elements, so Next staying on the last node is never
    // a problem here.
    ListIterator mine(this), theirs(that);
    for (int i = 0; i < Count(); ++i) {
        Obj* a = mine.Next();
        Obj* b = theirs.Next();
        // Identical pointers, two nulls included, count as equal; a null b against a non-null a is
        // unequal.
        if (a == b) continue;
        if (!b || !b->IsEqual(a)) return false;
    }
    return true;
}

Obj* ListIterator::Next() {
    if (!current_) return nullptr;
    Obj* element = current_->GetData();
    // On the last node the cursor stays, so Next returns the last element again at every call and
    // never null: a loop must count elements rather than wait for null.
    if (current_->GetNext()) current_ = current_->GetNext();
    return element;
}

Obj* ListIterator::Advance() {
    // At the end Advance returns null without moving.
    if (!current_ || !current_->GetNext()) return nullptr;
    current_ = current_->GetNext();
    return current_->GetData();
}
