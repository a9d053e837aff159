#include "comm/link/msgbuffer.h"

#include <cstring>

namespace {

// The 3-digit length at the head of a message, or -1.
int LengthField(const char* text) {
    for (int i = 0; i < 3; ++i)
        if (text[i] < '0' || text[i] > '9') return -1;
    return (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
}

} // namespace

bool MessageBuffer::WellFormed(const char* text, size_t length) {
    if (!text || length < 4 || length > static_cast<size_t>(kMaxMessage)) return false;
    if (LengthField(text) != static_cast<int>(length)) return false;
    if (std::memchr(text, '\0', length)) return false;
    // The encoder ends the header and every item with "|": a message that
    // stops elsewhere was cut, and a cut value is no value.
    return text[length - 1] == '|';
}

bool MessageBuffer::Append(const char* bytes, size_t length) {
    if (!bytes || length == 0) return true;
    if (pending_.size() + length > kMaxPending) return false;
    pending_.append(bytes, length);
    return true;
}

MessageBuffer::Take MessageBuffer::Next(std::string* out) {
    if (pending_.size() < 3) {
        // Even a cut length field must be digits so far.
        for (char c : pending_)
            if (c < '0' || c > '9') return Malformed;
        return Partial;
    }
    int n = LengthField(pending_.data());
    if (n < 4) return Malformed;
    size_t whole = static_cast<size_t>(n) + (nulSeparated_ ? 1 : 0);
    if (pending_.size() < whole) {
        // What is there already must fit the message it claims to be.
        if (nulSeparated_ && std::memchr(pending_.data(), '\0', pending_.size())) return Malformed;
        return Partial;
    }
    if (nulSeparated_) {
        // A NUL ends every message here: one elsewhere is a frame that is
        // not the length it claims.
        if (pending_[static_cast<size_t>(n)] != '\0') return Malformed;
        if (std::memchr(pending_.data(), '\0', static_cast<size_t>(n))) return Malformed;
    }
    const bool wellFormed = WellFormed(pending_.data(), static_cast<size_t>(n));
    if (out) out->assign(pending_, 0, static_cast<size_t>(n));
    pending_.erase(0, whole);
    return wellFormed ? Whole : Unreadable;
}
