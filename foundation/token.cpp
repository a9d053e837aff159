/*
 * Tokenizes a private strdup copy in place. NextToken writes a terminator over the separator that
 * ends each token and moves a cursor past it; a null text leaves no cursor, so no token is ever
 * returned.
 */
#include "foundation/token.h"

#include <cstdlib>
#include <cstring>

TokenString::TokenString(const char* text, const char* separators) {
    if (text) {
        text_ = strdup(text);
        cursor_ = text_;
    }
    SetSeparators(separators);
}

TokenString::~TokenString() {
    free(text_);
    free(separators_);
}

void TokenString::SetSeparators(const char* separators) {
    if (!separators) return;
    size_t len = strlen(separators);
    // The separator buffer is reused when the new set fits, and kept unchanged when a larger one
    // cannot be allocated.
    if (!separators_ || len > capacity_) {
        char* buf = static_cast<char*>(malloc(len + 1));
        if (!buf) return;
        free(separators_);
        separators_ = buf;
        capacity_ = len;
    }
    memcpy(separators_, separators, len + 1);
}

bool TokenString::IsSeparator(char c) const {
    // The terminator is excluded, because strchr would otherwise find it in every set.
    return separators_ && c != '\0' && strchr(separators_, c) != nullptr;
}

char* TokenString::NextToken() {
    if (!cursor_) return nullptr;
    while (*cursor_ && IsSeparator(*cursor_)) ++cursor_;
    if (!*cursor_) return nullptr;
    char* start = cursor_;
    while (*cursor_ && !IsSeparator(*cursor_)) ++cursor_;
    if (*cursor_) *cursor_++ = '\0';
    return start;
}

char* TokenString::NextToken(const char* separators) {
    SetSeparators(separators);
    return NextToken();
}
