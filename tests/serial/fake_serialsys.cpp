/*
 * A scripted serial layer: the constructor installs this object through SetSerialSys and keeps the
 * layer it replaces, which the destructor puts back. Each layer call records its arguments in the
 * public record fields and answers from the script fields; every descriptor argument is ignored,
 * as there is only the one port kFd. Fails decides per call name, with a count per name in
 * counts_, whether a call is scripted to fail. Write can push a reply onto input, which later Read
 * and Select calls see.
 */
#include "tests/serial/fake_serialsys.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

FakeSerialSys::FakeSerialSys() : previous_(SetSerialSys(this)) {}

FakeSerialSys::~FakeSerialSys() {
    SetSerialSys(previous_);
}

// Only calls named failCall are counted. With failAfter 2 the first call stores a count of 1 and
// succeeds, the second finds 1 < 2 and succeeds, and the third finds 2 and fails, as does every
// later one; with failAfter 0 the first call fails already.
bool FakeSerialSys::Fails(const char* call) {
    if (failCall != call) return false;
    for (auto& c : counts_) {
        if (c.first == call) {
            if (c.second++ < failAfter) return false;
            errno = failErrno;
            return true;
        }
    }
    counts_.emplace_back(call, 1);
    if (failAfter > 0) return false;
    errno = failErrno;
    return true;
}

int FakeSerialSys::Open(const char* path, int flags) {
    // The flags are recorded even for an open that then fails.
    openFlags.push_back(flags);
    if (Fails("Open")) return -1;
    if (std::find(ports.begin(), ports.end(), path) == ports.end()) {
        errno = ENOENT;
        return -1;
    }
    ++opens;
    fileFlags = flags;
    return kFd;
}

int FakeSerialSys::GetFlags(int) {
    return fileFlags;
}

int FakeSerialSys::SetFlags(int, int flags) {
    fileFlags = flags;
    return 0;
}

int FakeSerialSys::Close(int fd) {
    ++closes;
    closedFd = fd;
    return 0;
}

// A read never spans two chunks: with "abcdef" queued and size 4 it returns "abcd" and leaves
// "ef". An empty chunk is popped and returns 0, as end of file; an empty queue answers EAGAIN.
ssize_t FakeSerialSys::Read(int, void* buffer, size_t size) {
    if (Fails("Read")) return -1;
    if (input.empty()) {
        errno = EAGAIN;
        return -1;
    }
    std::string& chunk = input.front();
    size_t n = std::min(size, chunk.size());
    memcpy(buffer, chunk.data(), n);
    chunk.erase(0, n);
    if (chunk.empty()) input.pop_front();
    return static_cast<ssize_t>(n);
}

// The whole text is recorded whatever writeResult makes the call return; an empty reply queues
// nothing.
ssize_t FakeSerialSys::Write(int, const void* data, size_t size) {
    if (Fails("Write")) return -1;
    std::string text(static_cast<const char*>(data), size);
    written += text;
    writes.push_back(text);
    if (reply) {
        std::string answer = reply(text);
        if (!answer.empty()) input.push_back(answer);
    }
    return writeResult >= 0 ? writeResult : static_cast<ssize_t>(size);
}

int FakeSerialSys::IsTty(int) {
    return tty ? 1 : 0;
}

int FakeSerialSys::GetAttr(int, struct termios* t) {
    if (Fails("GetAttr")) return -1;
    *t = attr;
    return 0;
}

int FakeSerialSys::SetAttr(int, int, const struct termios* t) {
    if (Fails("SetAttr")) return -1;
    attr = *t;
    return 0;
}

int FakeSerialSys::GetTermio(int, struct termio* t) {
    if (Fails("GetTermio")) return -1;
    *t = oldAttr;
    return 0;
}

int FakeSerialSys::SetTermio(int, const struct termio* t) {
    if (Fails("SetTermio")) return -1;
    oldAttr = *t;
    return 0;
}

int FakeSerialSys::Flush(int, int queue) {
    if (Fails("Flush")) return -1;
    flushes.push_back(queue);
    return 0;
}

int FakeSerialSys::Flow(int, int) {
    return Fails("Flow") ? -1 : 0;
}

int FakeSerialSys::GetModemLines(int, int* bits) {
    if (Fails("GetModemLines")) return -1;
    *bits = modemLines;
    return 0;
}

int FakeSerialSys::SetModemLines(int, const int* bits) {
    if (Fails("SetModemLines")) return -1;
    modemLines = *bits;
    modemSets.push_back(*bits);
    return 0;
}

int FakeSerialSys::Select(int, fd_set* r, fd_set* w, fd_set* e, const struct timeval* timeout) {
    // The wait is recorded before any scripted failure, in milliseconds (1 s 500000 us gives
    // 1500), with -1 for no timeout.
    selectWaitsMs.push_back(
        timeout ? static_cast<long>(timeout->tv_sec * 1000 + timeout->tv_usec / 1000) : -1);
    if (selectError) {
        errno = selectError;
        return -1;
    }
    int ready = 0;
    // Only kFd is looked at: readable while input is queued, writable while writable is set; the
    // exception set is always emptied.
    if (r && FD_ISSET(kFd, r)) {
        if (input.empty())
            FD_CLR(kFd, r);
        else
            ++ready;
    }
    if (w && FD_ISSET(kFd, w)) {
        if (!writable)
            FD_CLR(kFd, w);
        else
            ++ready;
    }
    if (e) FD_ZERO(e);
    return ready;
}

// Nothing really sleeps; onSleep lets a test change the script at the moment the code under test
// waits.
void FakeSerialSys::SleepMs(long ms) {
    sleepsMs.push_back(ms);
    if (onSleep) onSleep(ms);
}
