// What a channel delivered and nobody has taken yet, cut into whole
// messages. Every message begins with its own total length in 3 digits;
// on TCP the messages follow each other directly, on the pipes each one is
// followed by its NUL. A message cut at a read boundary stays here until
// the rest arrives, so no read size ever loses or splits one.
#pragma once

#include <cstddef>
#include <string>

class MessageBuffer {
public:
    enum Take { Whole = 0, Partial = 1, Malformed = 2, Unreadable = 3 };
    // Pending bytes are bounded: a peer that sends more than this without
    // completing messages is out of step.
    static constexpr size_t kMaxPending = 16384;
    static constexpr int kMaxMessage = 999;

    // nulSeparated: pipes (a NUL after every message); else TCP framing.
    explicit MessageBuffer(bool nulSeparated) : nulSeparated_(nulSeparated) {}

    // Adds what a read delivered. False (and the bytes refused) when the
    // pending bytes would pass kMaxPending.
    bool Append(const char* bytes, size_t length);
    // Whole: the oldest complete message goes to *out (without its NUL) and
    // leaves the buffer. Partial: none is complete yet (nothing changes).
    // Malformed: the bytes at the head are out of step (length field not 3
    // digits or below 4; on the pipes a NUL before the length's end or none
    // after it); nothing after them can be trusted. Unreadable: a frame in
    // step whose text is no message (it does not end with "|" as every
    // message does, or holds a NUL): it leaves the buffer like a whole one,
    // so a reader that can skip it stays in step.
    Take Next(std::string* out);

    bool Empty() const { return pending_.empty(); }
    size_t Pending() const { return pending_.size(); }
    void Clear() { pending_.clear(); }
    bool NulSeparated() const { return nulSeparated_; }

    // The same test for one message on its own (its length bytes at text).
    static bool WellFormed(const char* text, size_t length);

private:
    bool nulSeparated_;
    std::string pending_;
};
