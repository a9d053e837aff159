// Bytes from the server on an alert or data channel, in reads of any size:
// the message buffer must take exactly the whole messages (and skip exactly
// the unreadable frames) that the same bytes give when fed at once, never
// pass its bound, and never hand out a message that is not well formed.
// The first byte picks the framing and the read size.
#include "comm/link/msgbuffer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Every message the bytes give, fed in reads of step bytes; stops at the
// first malformed head.
std::vector<std::string> Feed(bool pipes, const uint8_t* data, size_t size, size_t step, bool* outOfStep) {
    MessageBuffer buffer(pipes);
    std::vector<std::string> taken;
    *outOfStep = false;
    for (size_t at = 0; at < size && !*outOfStep; at += step) {
        size_t n = size - at < step ? size - at : step;
        if (!buffer.Append(reinterpret_cast<const char*>(data) + at, n)) {
            *outOfStep = true;
            break;
        }
        Check(buffer.Pending() <= MessageBuffer::kMaxPending);
        std::string message;
        for (;;) {
            MessageBuffer::Take take = buffer.Next(&message);
            if (take == MessageBuffer::Partial) break;
            if (take == MessageBuffer::Malformed) {
                *outOfStep = true;
                break;
            }
            if (take == MessageBuffer::Unreadable) {
                // A frame in step that is no message: skipped, and it must
                // be skipped the same whatever the read size.
                Check(!MessageBuffer::WellFormed(message.data(), message.size()));
                taken.push_back("unreadable " + message);
                continue;
            }
            Check(MessageBuffer::WellFormed(message.data(), message.size()));
            taken.push_back(message);
        }
    }
    return taken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 20000) return 0;
    bool pipes = (data[0] & 1) != 0;
    size_t step = 1 + (data[0] >> 1);
    bool cutOut = false, wholeOut = false;
    std::vector<std::string> cut = Feed(pipes, data + 1, size - 1, step, &cutOut);
    std::vector<std::string> whole = Feed(pipes, data + 1, size - 1, size, &wholeOut);
    // Read boundaries change nothing, as long as the bound is not reached.
    if (size - 1 <= MessageBuffer::kMaxPending) {
        Check(cut == whole);
        Check(cutOut == wholeOut);
    }
    return 0;
}
