#include "foundation/qorstring.h"

#include <cstdlib>
#include <cstring>

// A null text is kept as the empty text, so comparisons stay defined.
QorString::QorString(const char* text) : text_(strdup(text ? text : "")) {}
QorString::QorString(const QorString& other) : Obj(other), text_(strdup(other.text_)) {}
QorString::~QorString() { free(text_); }

bool QorString::IsEqual(const Obj* other) const {
    const QorString* that = SameKind<QorString>(this, other);
    return that && strcmp(text_, that->text_) == 0;
}
