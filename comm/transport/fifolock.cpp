/*
 * Implements RendezvousLock as a POSIX fcntl record lock on a lock file. The constructor opens or
 * makes the file and keeps the descriptor only when it is a regular file of the effective uid,
 * recording its device and inode. Hold and Release take and drop a non-blocking write lock on the
 * whole file, and HeldBy asks F_GETLK who else holds one. The destructor unlinks the path only
 * while it still names the recorded file. Every constructor failure leaves fd_ at -1, so Hold then
 * answers -1 and HeldBy 0.
 */
#include "comm/transport/fifolock.h"

#include "foundation/errlogger.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Say(const std::string& text) { LogErrorText(text.c_str(), __FILE__, __LINE__, 0); }

// A zeroed flock has l_start and l_len of 0, which covers the whole file from its start, however
// far it grows.
int Lock(int fd, int cmd, short type) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, cmd, &lock);
}

} // namespace

RendezvousLock::RendezvousLock(const char* path) : path_(path ? path : "") {
    // No O_TRUNC, no link followed; non-blocking so a pipe planted there
    // cannot hold the open.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    0600);
    // errno is saved at once because the lstat and the string building below may change it before
    // it is tested or restored.
    int error = errno;
    struct stat st;
    if (fd < 0) {
        if (error == ELOOP) {
            Say("Lock file " + path_ + " is a link: not used. Run from a directory of your own");
        } else if ((error == EACCES || error == EPERM) && ::lstat(path_.c_str(), &st) == 0 &&
                   st.st_uid != ::geteuid()) {
            Say("Lock file " + path_ + " belongs to another user (uid " + std::to_string(st.st_uid) +
                "): not waited on. Run from a directory of your own");
        } else {
            // Only failures that are not about another user's file or a link end here; errno is
            // put back so the caller can report the cause.
            refused_ = true;
            errno = error;
        }
        return;
    }
    // fstat on the descriptor judges exactly what was opened, not whatever the path names by now.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Say("Lock file " + path_ + " is not a plain file: not used");
        ::close(fd);
        return;
    }
    if (st.st_uid != ::geteuid()) {
        Say("Lock file " + path_ + " belongs to another user (uid " + std::to_string(st.st_uid) +
            "): not waited on. Run from a directory of your own");
        ::close(fd);
        return;
    }
    fd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
}

RendezvousLock::~RendezvousLock() {
    if (fd_ < 0) return;
    struct stat st;
    // Matching device and inode keeps a file made at the path since then by someone else from
    // being unlinked.
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
        ::unlink(path_.c_str());
    ::close(fd_);
}

int RendezvousLock::Hold() { return fd_ >= 0 ? Lock(fd_, F_SETLK, F_WRLCK) : -1; }

void RendezvousLock::Release() {
    if (fd_ >= 0) Lock(fd_, F_SETLK, F_UNLCK);
}

int RendezvousLock::HeldBy() const {
    if (fd_ < 0) return 0;
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_GETLK reports only a conflicting lock, and this process's own lock never conflicts with
    // itself, so holding it here yields 0.
    if (::fcntl(fd_, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return 0;
    return static_cast<int>(lock.l_pid);
}
