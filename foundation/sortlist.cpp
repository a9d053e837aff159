/*
 * Places QorSortable elements in order for both sorted lists and wraps each List operation of
 * ProtectedList in its lock. SortedInsertPoint walks from the head past every element less than
 * the new one, and both Add methods insert before the node it returns.
 */
#include "foundation/sortlist.h"

Node* SortedInsertPoint(const List& list, const QorSortable* element) {
    Node* n = list.GetHead();
    while (n) {
        auto* e = static_cast<const QorSortable*>(n->GetData());
        // Stops at null data or at the first element not less than the new one, so a new element
        // goes in front of any equal ones.
        if (!e || !e->IsLess(element)) break;
        n = n->GetNext();
    }
    return n;
}

void SortedList::Add(QorSortable* element) { InsertBefore(SortedInsertPoint(*this, element), element); }

ProtectedList::~ProtectedList() {
    {
        Guard g(lock_);
        List::Clear();
    }
    delete lock_;
}

void ProtectedList::Prepend(Obj* e) { Guard g(lock_); List::Prepend(e); }
void ProtectedList::Append(Obj* e) { Guard g(lock_); List::Append(e); }
void ProtectedList::Remove(const Obj* key) { Guard g(lock_); List::Remove(key); }
void ProtectedList::Clear() { Guard g(lock_); List::Clear(); }
void ProtectedList::ClearAndDelete() { Guard g(lock_); List::ClearAndDelete(); }
int ProtectedList::Count() const { Guard g(lock_); return List::Count(); }
ListIterator* ProtectedList::NewIterator() const { Guard g(lock_); return List::NewIterator(); }
Obj* ProtectedList::First() const { Guard g(lock_); return List::First(); }
Obj* ProtectedList::Find(const Obj* key) const { Guard g(lock_); return List::Find(key); }

void ProtectedSortedList::Add(QorSortable* element) {
    // One lock held across finding the point and inserting, so no other change can come between
    // them.
    Guard g(GetLock());
    InsertBefore(SortedInsertPoint(*this, element), element);
}
