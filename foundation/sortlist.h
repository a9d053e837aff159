// Sorted and locked lists. Sorted lists keep QorSortable elements in order,
// newest first among equal keys, and ignore Prepend.
#pragma once

#include "foundation/list.h"
#include "foundation/lock.h"

class QorSortable : public Obj {
public:
    virtual bool IsGreater(const QorSortable* other) const = 0;
    virtual bool IsLess(const QorSortable* other) const = 0;
};

class SortedList : public List {
public:
    void Prepend(Obj*) override {}
    virtual void Add(QorSortable* element);
};

class ProtectedList : public List {
public:
    ProtectedList() : lock_(new NullMutexLock) {}
    ~ProtectedList() override;

    void Prepend(Obj* element) override;
    void Append(Obj* element) override;
    void Remove(const Obj* key) override;
    void Clear() override;
    void ClearAndDelete() override;
    int Count() const override;
    ListIterator* NewIterator() const override;
    Obj* First() const override;
    Obj* Find(const Obj* key) const override;

protected:
    // Holds the list lock for one operation.
    class Guard {
    public:
        explicit Guard(MutexLock* l) : l_(l) { l_->Lock(); }
        ~Guard() { l_->Unlock(); }
    private:
        MutexLock* l_;
    };
    MutexLock* GetLock() const { return lock_; }

private:
    MutexLock* lock_;
};

class ProtectedSortedList : public ProtectedList {
public:
    void Prepend(Obj*) override {}
    virtual void Add(QorSortable* element);
};

// The ordered insert shared by both sorted lists: before the first element
// that is not less than the new one.
Node* SortedInsertPoint(const List& list, const QorSortable* element);
