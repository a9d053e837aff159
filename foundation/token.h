// Splits a private copy of a text into tokens; runs of separators count as
// one and no empty token is returned.
#pragma once

#include <cstddef>

class TokenString {
public:
    TokenString(const char* text, const char* separators);
    TokenString(const TokenString&) = delete;
    TokenString& operator=(const TokenString&) = delete;
    virtual ~TokenString();

    void SetSeparators(const char* separators);
    bool IsSeparator(char c) const;
    // Next token (pointing into the private copy), or null when none is left.
    char* NextToken();
    char* NextToken(const char* separators);

private:
    char* text_ = nullptr;
    char* separators_ = nullptr;
    char* cursor_ = nullptr;
    size_t capacity_ = 0;
};
