// Advisory POSIX record lock (fcntl) on a lock file: the system's lock between
// processes. Locks belong to the process, so within one process they never
// conflict: IsWriteLock in the holder answers 0.
#pragma once

#include <string>
#include <sys/types.h>

class RecordLock {
public:
    // Creates (or truncates) the lock file, mode 0666 less the umask, and
    // writes length bytes "a" into it so there is something to lock. On
    // failure the descriptor stays -1 ("Error rlock open failure ").
    RecordLock(const char* path, int length);
    // Wraps a descriptor owned by the caller; it is never closed here.
    explicit RecordLock(int fd);
    // A lock made from a path unlinks its file and closes its descriptor,
    // which ends every lock it held.
    ~RecordLock();
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    // fcntl(cmd) with a lock of that type and range (len 0: to the end of the
    // file); its result, -1 on failure ("fcntl error ") or when a non-waiting
    // lock is held by another process.
    int lock_reg(int cmd, int type, off_t offset, int whence, off_t len);
    // 0 when a lock of that type could be placed, the pid of the process that
    // holds a conflicting one, or -1 when fcntl fails ("fcntl error ").
    int lock_test(int type, off_t offset, int whence, off_t len);

    int Read_Lock(off_t offset, int whence, off_t len);   // F_SETLK, F_RDLCK
    int ReadW_Lock(off_t offset, int whence, off_t len);  // F_SETLKW, F_RDLCK: waits
    int Write_Lock(off_t offset, int whence, off_t len);  // F_SETLK, F_WRLCK
    int WriteW_Lock(off_t offset, int whence, off_t len); // F_SETLKW, F_WRLCK: waits
    int UnLock(off_t offset, int whence, off_t len);      // F_SETLK, F_UNLCK
    int IsReadLock(off_t offset, int whence, off_t len);  // lock_test(F_RDLCK, ...)
    int IsWriteLock(off_t offset, int whence, off_t len); // lock_test(F_WRLCK, ...)
    // Whether the lock file is open: no lock can be placed or tested without it.
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool hasPath_ = false;
    std::string path_;
};
