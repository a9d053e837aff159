// The system's one container: a doubly linked list of Obj pointers, and its
// cursor. The list owns its nodes, never its elements (but for ClearAndDelete).
#pragma once

#include "foundation/obj.h"

class Node : public Obj {
public:
    Node(Obj* element, Node* next, Node* prev) : next_(next), prev_(prev), data_(element) {}
    int ClassId() const override { return classid::Node; }
    // A node is equal to what its element says it is equal to.
    bool IsEqual(const Obj* other) const override { return data_ && data_->IsEqual(other); }

    Node* GetNext() const { return next_; }
    Node* GetPrev() const { return prev_; }
    Obj* GetData() const { return data_; }
    void SetNext(Node* n) { next_ = n; }
    void SetPrev(Node* p) { prev_ = p; }

private:
    Node* next_;
    Node* prev_;
    Obj* data_;
};

class ListIterator;

class List : public Obj {
public:
    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() override;

    bool IsEqual(const Obj* other) const override;

    // Node of the first element the key calls equal; null when none.
    virtual Node* FindNode(const Obj* key) const;
    virtual void Prepend(Obj* element);
    virtual void Append(Obj* element);
    virtual void Remove(const Obj* key);
    virtual void Clear();
    virtual void ClearAndDelete();
    virtual int Count() const { return count_; }
    virtual ListIterator* NewIterator() const; // the caller deletes it
    virtual Obj* First() const { return head_ ? head_->GetData() : nullptr; }
    virtual Obj* Last() const { return tail_ ? tail_->GetData() : nullptr; }
    virtual Obj* Find(const Obj* key) const;

    Node* GetHead() const { return head_; }
    Node* GetTail() const { return tail_; }
    // Unlinks and frees this very node (for removal by identity).
    void RemoveNode(Node* node) { if (node) Unlink(node); }

protected:
    // Links a new node in front of before (at the tail when before is null).
    void InsertBefore(Node* before, Obj* element);
    void Unlink(Node* node);

private:
    int count_ = 0;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

class ListIterator {
public:
    explicit ListIterator(const List* list) : list_(list), current_(list ? list->GetHead() : nullptr) {}
    virtual ~ListIterator() = default;

    virtual Obj* Current() const { return current_ ? current_->GetData() : nullptr; }
    // Returns the element under the cursor and moves on; stays on the last node.
    virtual Obj* Next();
    // Moves on and returns the new element; null (cursor stays) at the end.
    virtual Obj* Advance();
    virtual void Reset() { current_ = list_ ? list_->GetHead() : nullptr; }
    Obj* NextElement() { return ListIterator::Advance(); }

private:
    const List* list_;
    Node* current_;
};
