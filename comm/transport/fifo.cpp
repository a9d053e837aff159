/*
 * Runs a named pipe as a Stream. Create stores the path and makes the pipe, Open opens it
 * non-blocking and checks that it really is a FIFO, and Write and Read move NUL-terminated
 * messages through the descriptor. Writes go through WriteQuietly, so a pipe whose reader is gone
 * fails with EPIPE instead of raising SIGPIPE. Copies share one descriptor, which only Close
 * releases. Each Fifo records whether it made the pipe, so only such a pipe gets its mode set.
 */
#include "comm/transport/fifo.h"

#include "foundation/clock.h"
#include "foundation/errlogger.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No O_CREAT: an open must never leave a regular file where a pipe belongs.
const int kOpenFlags = O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// A write-only end whose reader has gone raises SIGPIPE: held back here, so
// the write just fails as any other.
ssize_t WriteQuietly(int fd, const char* text, size_t size) {
    // Whether SIGPIPE was already pending is recorded before it is blocked, so the drain below
    // takes only the signal this write raised, never one that was already waiting.
    sigset_t pipeSignal, old, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    bool wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    ssize_t n;
    do {
        n = ::write(fd, text, size);
    } while (n < 0 && errno == EINTR);
    // With the signal blocked, EPIPE leaves a SIGPIPE pending. A sigtimedwait with a zero time-out
    // removes it before the old mask comes back; without it the signal would be delivered at that
    // point. errno is saved around the drain so the caller still sees EPIPE.
    if (n < 0 && errno == EPIPE && !wasPending) {
        int error = errno;
        struct timespec none = {0, 0};
        while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
        errno = error;
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return n;
}

} // namespace

Fifo::Fifo() : flags_(kOpenFlags) { path_[0] = '\0'; }

Fifo::Fifo(const char* path, int mode) : Fifo() {
    int result = Create(path, mode);
    if (result != 0) SetStatus(result);
}

Fifo::Fifo(const Fifo& other)
    : Stream(), fd_(other.fd_), flags_(other.flags_), mode_(other.mode_), made_(other.made_),
      writeEnd_(other.writeEnd_) {
    std::memcpy(path_, other.path_, sizeof path_);
    // The copy starts open or closed just as the original is, and both then use one descriptor.
    SetClosed(other.IsClosed());
}

int Fifo::Create(const char* path, int mode) {
    mode_ = mode;
    if (!path) return rc::NullArgument;
    size_t length = std::strlen(path);
    // An empty path, or one of 80 characters or more, is refused before anything is stored.
    if (length == 0 || length >= sizeof path_) {
        LogErrorText("fifo path too long", __FILE__, __LINE__, 0);
        return rc::NullName;
    }
    std::memcpy(path_, path, length + 1);
    errno = 0;
    if (::mkfifo(path_, static_cast<mode_t>(mode)) == 0) {
        made_ = 1;
        return 0;
    }
    // An existing name counts as success here; Open later checks that it is a FIFO.
    if (errno == EEXIST) return 0;
    LogErrorText("mkfifo failure ", __FILE__, __LINE__, 1);
    return rc::OpenFailed;
}

int Fifo::Open() {
    if (fd_ >= 0) return fd_;
    if (path_[0] == '\0') {
        LogErrorText("fifo open failure", __FILE__, __LINE__, 0);
        return -1;
    }
    int fd = -1;
    // The access-mode bits are replaced by O_WRONLY. If that open fails, for example with ENXIO
    // because no reader has the pipe open yet under O_NONBLOCK, the read-write open is tried
    // instead.
    if (writeEnd_) fd = ::open(path_, (flags_ & ~O_ACCMODE) | O_WRONLY);
    if (fd < 0) fd = ::open(path_, flags_);
    if (fd < 0 && errno == ENOENT) {
        // Someone removed the pipe since it was made: make it again rather
        // than let an open create a plain file in its place.
        if (::mkfifo(path_, static_cast<mode_t>(mode_)) == 0) made_ = 1;
        fd = ::open(path_, flags_);
    }
    if (fd < 0) {
        LogErrorText("fifo open failure", __FILE__, __LINE__, 1);
        return fd;
    }
    struct stat st;
    // The check is made on the open descriptor, so the file cannot be swapped between the check
    // and its use.
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        LogErrorText("fifo open failure: not a fifo", __FILE__, __LINE__, 0);
        return -1;
    }
    // mkfifo's mode went through the umask; the other end may run as another
    // user, so a pipe made here gets its full mode, on the descriptor itself.
    if (made_ && ::fchmod(fd, static_cast<mode_t>(mode_)) != 0)
        LogErrorText("fifo chmod failure", __FILE__, __LINE__, 1);
    fd_ = fd;
    SetClosed(0);
    return fd_;
}

int Fifo::TryWrite(const char* text) {
    if (fd_ < 0 || !text) return EBADF;
    // The NUL is sent too, so "ab" writes 3 bytes.
    size_t size = std::strlen(text) + 1;
    ssize_t n = WriteQuietly(fd_, text, size);
    if (n < 0) return errno;
    // A partial write counts as a failure and reports EIO.
    return static_cast<size_t>(n) == size ? 0 : EIO;
}

int Fifo::Write(const char* text) {
    if (fd_ < 0 || !text) return rc::WriteFailed;
    int error = TryWrite(text);
    if (error != 0) {
        errno = error;
        LogErrorText("fifo write failure", __FILE__, __LINE__, error == EIO ? 0 : 1);
        return rc::WriteFailed;
    }
    return 0;
}

int Fifo::Read(char* buffer, int* length, int timeoutMs) {
    if (!length) return rc::ReadFailed;
    int room = *length;
    *length = -1;
    // FD_SET needs fd_ below FD_SETSIZE. room is the caller's buffer size, taken from *length
    // before *length is set to -1.
    if (fd_ < 0 || fd_ >= FD_SETSIZE || !buffer || room <= 0) return rc::ReadFailed;
    long long deadline = ClockNowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd_, &readable);
        long left = static_cast<long>(deadline - ClockNowMs());
        if (left < 0) left = 0;
        int ready = ClockSelect(fd_ + 1, &readable, nullptr, nullptr, left);
        if (ready < 0) {
            if (errno == EINTR) continue;
            LogErrorText("fifo read select failure", __FILE__, __LINE__, 1);
            return rc::ReadFailed;
        }
        if (ready == 0 || !FD_ISSET(fd_, &readable)) return rc::NothingReceived;
        ssize_t n = ::read(fd_, buffer, static_cast<size_t>(room));
        if (n < 0) {
            // Another reader of a shared pipe may have taken the input first.
            if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && ClockNowMs() < deadline) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return rc::NothingReceived;
            LogErrorText("fifo read failure", __FILE__, __LINE__, 1);
            return rc::ReadFailed;
        }
        *length = static_cast<int>(n);
        return 0;
    }
}

int Fifo::Close() {
    SetClosed(1);
    if (fd_ < 0) return 0;
    int result = ::close(fd_);
    // The descriptor is forgotten whatever close() returned, and close()'s own result (0 or -1) is
    // passed on.
    fd_ = -1;
    return result;
}
