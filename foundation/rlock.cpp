/*
 * Opens and fills a lock file, then places, releases and tests fcntl record locks on its
 * descriptor. Every lock and test call goes through lock_reg or lock_test, which build a zeroed
 * flock from type, start, whence and length; the named wrappers only pick the command and the lock
 * type. The descriptor is the one state they share, so after a failed open each call fails in
 * fcntl. Only an object built from a path unlinks and closes at destruction.
 */
#include "foundation/rlock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

RecordLock::RecordLock(const char* path, int length) {
    if (!path) {
        errno = EFAULT;
        perror("Error rlock open failure ");
        return;
    }
    hasPath_ = true;
    path_ = path;
    // Close-on-exec: a started program must not keep the lock file open.
    fd_ = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        perror("Error rlock open failure ");
        return;
    }
    // Length bytes are written in chunks of at most 256: for length 600, writes of 256, 256 and
    // 88. A zero or negative length writes nothing, and a short write loops for the rest.
    char chunk[256];
    memset(chunk, 'a', sizeof chunk);
    for (int left = length; left > 0;) {
        size_t want = left < static_cast<int>(sizeof chunk) ? static_cast<size_t>(left) : sizeof chunk;
        ssize_t n = write(fd_, chunk, want);
        // Interrupted before writing anything: tried again with the same amount.
        if (n < 0 && errno == EINTR) continue;
        // A failed write stops the filling but leaves the descriptor open.
        if (n <= 0) {
            if (n == 0) errno = EIO;
            perror("Error rlock write ");
            break;
        }
        left -= static_cast<int>(n);
    }
}

RecordLock::RecordLock(int fd) : fd_(fd) {}

RecordLock::~RecordLock() {
    // A wrapped descriptor belongs to the caller, so it is neither unlinked nor closed.
    if (!hasPath_) return;
    unlink(path_.c_str());
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

int RecordLock::lock_reg(int cmd, int type, off_t offset, int whence, off_t len) {
    struct flock lock;
    // Zeroed so that l_pid and any other field fcntl reads holds no leftover stack bytes.
    memset(&lock, 0, sizeof lock);
    lock.l_type = static_cast<short>(type);
    lock.l_start = offset;
    lock.l_whence = static_cast<short>(whence);
    lock.l_len = len;
    int result = fcntl(fd_, cmd, &lock);
    if (result < 0) perror("fcntl error ");
    return result;
}

int RecordLock::lock_test(int type, off_t offset, int whence, off_t len) {
    struct flock lock;
    memset(&lock, 0, sizeof lock);
    lock.l_type = static_cast<short>(type);
    lock.l_start = offset;
    lock.l_whence = static_cast<short>(whence);
    lock.l_len = len;
    // F_GETLK overwrites lock with the first conflicting lock, or sets l_type to F_UNLCK when none
    // conflicts.
    if (fcntl(fd_, F_GETLK, &lock) < 0) {
        perror("fcntl error ");
        return -1;
    }
    if (lock.l_type == F_UNLCK) return 0;
    return static_cast<int>(lock.l_pid);
}

int RecordLock::Read_Lock(off_t o, int w, off_t l) { return lock_reg(F_SETLK, F_RDLCK, o, w, l); }
int RecordLock::ReadW_Lock(off_t o, int w, off_t l) { return lock_reg(F_SETLKW, F_RDLCK, o, w, l); }
int RecordLock::Write_Lock(off_t o, int w, off_t l) { return lock_reg(F_SETLK, F_WRLCK, o, w, l); }
int RecordLock::WriteW_Lock(off_t o, int w, off_t l) { return lock_reg(F_SETLKW, F_WRLCK, o, w, l); }
int RecordLock::UnLock(off_t o, int w, off_t l) { return lock_reg(F_SETLK, F_UNLCK, o, w, l); }
int RecordLock::IsReadLock(off_t o, int w, off_t l) { return lock_test(F_RDLCK, o, w, l); }
int RecordLock::IsWriteLock(off_t o, int w, off_t l) { return lock_test(F_WRLCK, o, w, l); }
