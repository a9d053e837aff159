// NUL-ended texts on the server's pipes: read without blocking into a
// buffer, taken off its front, written whole or not at all.
#pragma once

#include <cstddef>
#include <string>

namespace pipetext {

// Text kept from one pipe at most; more without a NUL is dropped.
constexpr size_t kReadSize = 8192;

// Reads what a pipe holds into its buffer; false when nothing came.
// Past kReadSize without a NUL only the last keep bytes stay.
bool ReadInto(int fd, std::string* buffer, size_t keep = 0);
// Takes one NUL-ended text off the front of the buffer; false when none.
bool TakeText(std::string* buffer, std::string* text);
// Hands each NUL-ended text at the front of the buffer to take (its bytes
// and size), then takes them all off at once.
template <typename Take> void EachText(std::string* buffer, Take take) {
    size_t at = 0;
    for (size_t nul; (nul = buffer->find('\0', at)) != std::string::npos; at = nul + 1)
        take(buffer->data() + at, nul - at);
    buffer->erase(0, at);
}
// One write of a text and its NUL: 1 written, 0 the pipe is full, -1 it is
// gone.
int WriteReply(int fd, const char* text);
// One write of an alert and its NUL: 1 written, 0 no room, -1 the pipe is
// gone.
int WriteAlert(int fd, const std::string& text);

} // namespace pipetext
