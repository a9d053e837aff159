/*
 * Keeps the value text as its own heap copy, made with strdup and released with free, so copies
 * and assignments duplicate the text rather than share it. Equality looks only at the code.
 */
#include "foundation/attribute.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

Attribute::Attribute(int code, const char* value) : value_(value ? strdup(value) : nullptr), code_(code) {}

Attribute::Attribute(int code, int value) : code_(code) { SetValue(value); }

Attribute::Attribute(const Attribute& other)
    : Obj(other), value_(other.value_ ? strdup(other.value_) : nullptr), code_(other.code_) {}

Attribute& Attribute::operator=(const Attribute& other) {
    if (this != &other) {
        // The new text is duplicated before the old one is freed, and the status travels along
        // with the code and the text.
        char* copy = other.value_ ? strdup(other.value_) : nullptr;
        free(value_);
        value_ = copy;
        code_ = other.code_;
        SetStatus(other.GetStatus());
    }
    return *this;
}

Attribute::~Attribute() { free(value_); }

bool Attribute::IsEqual(const Obj* other) const {
    const Attribute* that = SameKind<Attribute>(this, other);
    return that && that->code_ == code_;
}

int Attribute::SetValue(const char* value) {
    if (!value) return rc::NullArgument;
    char* copy = strdup(value);
    free(value_);
    value_ = copy;
    return rc::Ok;
}

int Attribute::SetValue(int value) {
    char buf[32];
    // Thirty-two bytes hold any int in decimal; the widest, -2147483648, is 11 characters plus the
    // NUL.
    snprintf(buf, sizeof buf, "%d", value);
    return SetValue(buf);
}
