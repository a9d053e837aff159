/*
 * Holds a name and a value as owned heap copies of C strings, compared as text.
 */
#include "foundation/tattribute.h"

#include <cstdlib>
#include <cstring>

namespace {
char* dup(const char* s) { return s ? strdup(s) : nullptr; }
// Null texts compare equal only to null texts.
bool same(const char* a, const char* b) { return a && b ? strcmp(a, b) == 0 : a == b; }
} // namespace

TAttribute::TAttribute(const char* name, const char* value) : name_(dup(name)), value_(dup(value)) {}
// The copy gets strings of its own, so each object frees only what it owns.
TAttribute::TAttribute(const TAttribute& o) : Obj(o), name_(dup(o.name_)), value_(dup(o.value_)) {}
TAttribute::~TAttribute() {
    free(name_);
    free(value_);
}

bool TAttribute::IsEqual(const Obj* other) const {
    // A null result from SameKind makes the objects unequal.
    const TAttribute* that = SameKind<TAttribute>(this, other);
    return that && same(name_, that->name_) && same(value_, that->value_);
}

void TAttribute::SetValue(const char* value) {
    // Copied before freeing, so passing the current value itself still works.
    char* copy = dup(value);
    free(value_);
    value_ = copy;
}

bool TAttribute::IsSameName(const Obj* other) const {
    const TAttribute* that = SameKind<TAttribute>(this, other);
    return that && same(name_, that->name_);
}
