/*
 * Passes each serial-layer call straight to the system call it names, with two exceptions. Open
 * refuses a null path with EINVAL, and Wait, NowMs and SleepMs go through the clock functions, so
 * a fake clock can decide them.
 */
#include "comm/transport/serialsys.h"

#include "foundation/clock.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

int RealSerialSystem::Open(const char* path, int flags) { return path ? open(path, flags) : (errno = EINVAL, -1); }

int RealSerialSystem::Close(int fd) { return close(fd); }

int RealSerialSystem::GetAttr(int fd, struct termios* t) { return tcgetattr(fd, t); }

int RealSerialSystem::SetAttr(int fd, int when, const struct termios* t) { return tcsetattr(fd, when, t); }

int RealSerialSystem::GetModemLines(int fd, int* bits) { return ioctl(fd, TIOCMGET, bits); }

// The bits arrive by value and are handed to the ioctl by address.
int RealSerialSystem::SetModemLines(int fd, int bits) { return ioctl(fd, TIOCMSET, &bits); }

int RealSerialSystem::Wait(int fd, short events, long timeoutMs) {
    // Through the clock seam's select(), so a fake clock decides time-outs.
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
    // The error set is always watched and is answered as POLLERR; Wait never reports POLLHUP.
    FD_SET(fd, &errorSet);
    // A negative timeout becomes 0, a plain poll.
    int n = ClockSelect(fd + 1, &readSet, &writeSet, &errorSet, timeoutMs < 0 ? 0 : timeoutMs);
    // A time-out (0) or failure (-1, errno from the select) is passed on unchanged.
    if (n <= 0) return n;
    int came = 0;
    if (FD_ISSET(fd, &readSet)) came |= POLLIN;
    if (FD_ISSET(fd, &writeSet)) came |= POLLOUT;
    if (FD_ISSET(fd, &errorSet)) came |= POLLERR;
    return came;
}

ssize_t RealSerialSystem::Read(int fd, void* buffer, size_t size) { return read(fd, buffer, size); }

ssize_t RealSerialSystem::Write(int fd, const void* buffer, size_t size) { return write(fd, buffer, size); }

int RealSerialSystem::Flush(int fd, int queue) { return tcflush(fd, queue); }

long long RealSerialSystem::NowMs() { return ClockNowMs(); }

void RealSerialSystem::SleepMs(long ms) { ClockSleepMs(ms); }
