#include "server/pipetext.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pipetext {

bool ReadInto(int fd, std::string* buffer, size_t keep) {
    if (fd < 0) return false;
    char chunk[16384];
    bool got = false;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got = true;
        buffer->append(chunk, static_cast<size_t>(n));
        // A writer that never ends its text gets no room beyond this.
        // Its last bytes stay when asked: the start of a text whose end
        // has yet to be read.
        if (buffer->size() > kReadSize && buffer->find('\0') == std::string::npos)
            buffer->erase(0, buffer->size() - std::min(keep, buffer->size()));
        if (buffer->size() > 4 * kReadSize) break; // the rest on the next turn
    }
    return got;
}

bool TakeText(std::string* buffer, std::string* text) {
    size_t nul = buffer->find('\0');
    if (nul == std::string::npos) return false;
    text->assign(*buffer, 0, nul);
    buffer->erase(0, nul + 1);
    return true;
}

int WriteReply(int fd, const char* text) {
    if (fd < 0) return -1;
    size_t size = std::strlen(text) + 1;
    ssize_t n;
    do {
        n = ::write(fd, text, size);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(size)) return 1;
    // A pipe that takes a part of a text, or nothing, is full; one that
    // fails otherwise has lost its reader.
    return (n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
}

int WriteAlert(int fd, const std::string& text) {
    ssize_t n;
    do {
        n = ::write(fd, text.c_str(), text.size() + 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // An alert is shorter than what a pipe writes whole, so anything else
    // means the pipe is gone.
    return n == static_cast<ssize_t>(text.size() + 1) ? 1 : -1;
}

} // namespace pipetext
