// A lock file of the pipe rendezvous ("./.init_fifo", "./.fifo_connect"),
// relative to the working directory, which other users may be able to
// write. It is opened without following a link and without truncating,
// made private (0600) when missing, and used only when what was opened is a
// plain file of this process's user: a lock file of another user is neither
// waited on nor held, and a link or other file in its place is not used
// (each said in the log, naming the path).
#pragma once

#include <string>
#include <sys/types.h>

class RendezvousLock {
public:
    explicit RendezvousLock(const char* path);
    // Unlinks the file when it is still the one this lock opened (the
    // rendezvous keeps lock files only while an end holds them).
    ~RendezvousLock();
    RendezvousLock(const RendezvousLock&) = delete;
    RendezvousLock& operator=(const RendezvousLock&) = delete;

    // A plain file of this user's is open.
    bool Usable() const { return fd_ >= 0; }
    // Nothing could be opened or made for a reason of this user's own (no
    // room, a directory it may not write): not a file of someone else's.
    bool Refused() const { return refused_; }
    // A write lock on the whole file, not waiting: 0, or -1.
    int Hold();
    void Release();
    // The process id of another process holding a write lock on it; 0 when
    // none does, or the lock is not usable.
    int HeldBy() const;

private:
    std::string path_;
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool refused_ = false;
};
