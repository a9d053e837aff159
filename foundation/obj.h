// Root of the class library: an object with a status word and a class number.
#pragma once

#include "foundation/cdefine.h"

class Obj {
public:
    Obj() = default;
    Obj(const Obj&) = default;
    Obj& operator=(const Obj&) = default;
    virtual ~Obj() = default;

    virtual int ClassId() const { return classid::Obj; }
    // Identity unless a subclass says otherwise.
    virtual bool IsEqual(const Obj* other) const { return other == this; }

    void SetStatus(int status) { status_ = status; }
    int GetStatus() const { return status_; }

    bool operator==(const Obj& other) const { return IsEqual(&other); }
    bool operator!=(const Obj& other) const { return !IsEqual(&other); }

protected:
    // True when other is a T with the same class number; class numbers alone
    // are shared by unrelated classes, so the type is checked as well.
    template <class T> static const T* SameKind(const Obj* self, const Obj* other) {
        if (!other || other->ClassId() != self->ClassId()) return nullptr;
        return dynamic_cast<const T*>(other);
    }

private:
    int status_ = 0;
};

class ListIterator;

// Abstract container; kept for its comparison rule, nothing derives from it.
class Container : public Obj {
public:
    virtual int SpareA() = 0;
    virtual int Count() const { return count_; }
    virtual ListIterator* SpareB() const = 0; // a cursor the caller deletes
    bool IsEqual(const Obj* other) const override;

protected:
    int count_ = 0;
};
