/*
 * Implements the serial layer. RealSerialSys passes each call straight to the matching system call
 * or ioctl, while the base class's Wait and NowMs build on the layer's own virtual Select and on
 * the clock seam, so a replacement that overrides Select also governs Wait. TheSerialSys hands out
 * the installed layer or the real one, and SetSerialSys swaps the installed pointer, the one state
 * they share.
 */
#include "foundation/serialsys.h"

#include "foundation/clock.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termio.h>
#include <unistd.h>

int SerialSys::Wait(int fd, short events, long timeoutMs) {
    // FD_SET on a descriptor at or above FD_SETSIZE would write past the fd_set, so such
    // descriptors fail with EBADF before any set is touched.
    if (fd < 0 || fd >= FD_SETSIZE) {
        errno = EBADF;
        return -1;
    }
    fd_set readSet, writeSet, errorSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    if (events & POLLIN) FD_SET(fd, &readSet);
    if (events & POLLOUT) FD_SET(fd, &writeSet);
    // The error set is watched whatever events were asked for, so an exceptional condition comes
    // back as POLLERR.
    FD_SET(fd, &errorSet);
    // A negative time-out becomes zero, a check that returns at once; 2500 ms becomes 2 s and
    // 500000 µs.
    long ms = timeoutMs < 0 ? 0 : timeoutMs;
    struct timeval limit {};
    limit.tv_sec = ms / 1000;
    limit.tv_usec = (ms % 1000) * 1000;
    int n = Select(fd + 1, &readSet, &writeSet, &errorSet, &limit);
    // 0 on time-out, -1 with errno from Select; the sets are read only when something came.
    if (n <= 0) return n;
    int came = 0;
    if (FD_ISSET(fd, &readSet)) came |= POLLIN;
    if (FD_ISSET(fd, &writeSet)) came |= POLLOUT;
    if (FD_ISSET(fd, &errorSet)) came |= POLLERR;
    return came;
}

long long SerialSys::NowMs() {
    return ClockNowMs();
}

int RealSerialSys::Open(const char* path, int flags) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    return open(path, flags);
}
int RealSerialSys::Close(int fd) {
    return close(fd);
}
int RealSerialSys::GetFlags(int fd) {
    return fcntl(fd, F_GETFL);
}
int RealSerialSys::SetFlags(int fd, int flags) {
    return fcntl(fd, F_SETFL, flags);
}
ssize_t RealSerialSys::Read(int fd, void* buffer, size_t size) {
    return read(fd, buffer, size);
}
ssize_t RealSerialSys::Write(int fd, const void* data, size_t size) {
    return write(fd, data, size);
}
int RealSerialSys::IsTty(int fd) {
    return isatty(fd);
}
int RealSerialSys::GetAttr(int fd, struct termios* t) {
    return tcgetattr(fd, t);
}
int RealSerialSys::SetAttr(int fd, int when, const struct termios* t) {
    return tcsetattr(fd, when, t);
}
int RealSerialSys::GetTermio(int fd, struct termio* t) {
    return ioctl(fd, TCGETA, t);
}
int RealSerialSys::SetTermio(int fd, const struct termio* t) {
    return ioctl(fd, TCSETA, t);
}
int RealSerialSys::Flush(int fd, int queue) {
    return tcflush(fd, queue);
}
int RealSerialSys::Flow(int fd, int action) {
    return tcflow(fd, action);
}
int RealSerialSys::GetModemLines(int fd, int* bits) {
    return ioctl(fd, TIOCMGET, bits);
}
int RealSerialSys::SetModemLines(int fd, const int* bits) {
    return ioctl(fd, TIOCMSET, bits);
}

int RealSerialSys::Select(int nfds, fd_set* r, fd_set* w, fd_set* e,
                          const struct timeval* timeout) {
    // -1 stands for no limit when timeout is null.
    long ms = -1;
    // 1 s and 1 µs gives 1000 + (1 + 999) / 1000 = 1001 ms.
    if (timeout) {
        // Rounded up, so a wait of a few microseconds still waits.
        ms = static_cast<long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    }
    return ClockSelect(nfds, r, w, e, ms);
}

void RealSerialSys::SleepMs(long ms) {
    ClockSleepMs(ms);
}

namespace {
RealSerialSys realSys;
// Constant-initialised, so a layer installed from another unit's static
// initialiser is never overwritten.
SerialSys* current = nullptr;
} // namespace

SerialSys& TheSerialSys() {
    // A null pointer means nothing is installed, so callers always get a layer.
    return current ? *current : realSys;
}

SerialSys* SetSerialSys(SerialSys* sys) {
    // With nothing installed the real layer is returned as the previous one, so passing the result
    // back later restores the same behaviour.
    SerialSys* old = current ? current : &realSys;
    current = sys;
    return old;
}
