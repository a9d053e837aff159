// One named pipe used as a Stream. Every message travels with its NUL. The
// pipe is opened for reading and writing at once, so an open never blocks and
// a read never sees end-of-file while this end holds it.
#pragma once

#include "comm/transport/stream.h"

class Fifo : public Stream {
public:
    enum { PathSize = 80 }; // a path of at most 79 characters

    Fifo();
    // Stores both and makes the pipe (Create).
    Fifo(const char* path, int mode);
    // Names the same descriptor, flags, mode and path as the other.
    Fifo(const Fifo& other);
    Fifo& operator=(const Fifo&) = delete;
    // Never closes the descriptor: copies may still use it.
    ~Fifo() override = default;

    // Stores the path and mode and makes the pipe with mkfifo; a pipe that
    // exists already is used as it is. 0; 4 for a null path; 35 for a path
    // that does not fit (nothing is stored: a cut path names another file);
    // 7 when mkfifo failed otherwise (logged "mkfifo failure ").
    virtual int Create(const char* path, int mode);
    virtual int Spare() { return 1; }
    // This end only writes: Open tries a write-only open first, so a pipe
    // whose maker lets others write it but not read it opens too. A pipe
    // that nobody reads yet, or that is missing, opens as any other.
    void SetWriteEnd() { writeEnd_ = 1; }

    int Initialize() override { return 0; }
    // The new descriptor, or a negative number ("fifo open failure "). The
    // path is never followed through a symbolic link, an open never creates
    // a file (a missing pipe is made again with mkfifo first), and anything
    // but a FIFO is refused. Only a pipe this object made itself gets its
    // mode set (fchmod), so another owner's pipe is left alone. Opening an
    // open pipe answers its descriptor.
    int Open() override;
    // One write() of the text and its NUL: 0, or 10 when there is no
    // descriptor or the write failed or was short (the pipe is non-blocking,
    // so a full pipe fails too).
    int Write(const char* text) override;
    // The same write, not logged: 0, or the errno of the failure (EAGAIN
    // for a full pipe, EIO for a short write, EBADF without a descriptor).
    int TryWrite(const char* text);
    // Waits up to timeoutMs for input, then one read() of at most *length
    // bytes: 0 and *length the bytes read (not terminated); 62 time-out;
    // 11 failed wait or read, or no descriptor. *length is -1 on failure.
    int Read(char* buffer, int* length, int timeoutMs) override;
    // close() of the descriptor, which is forgotten; closing a closed pipe
    // answers 0.
    int Close() override;
    int SpareA() override { return 0; }
    int GetFd() override { return fd_; }

    const char* GetPath() const { return path_; }
    int GetMode() const { return mode_; }
    int GetFlags() const { return flags_; }
    // 1 when this object's Create made the pipe (mkfifo succeeded).
    int MadeIt() const { return made_; }

private:
    int fd_ = -1;
    int flags_;
    int mode_ = 0;
    char path_[PathSize];
    int made_ = 0;
    int writeEnd_ = 0;
};
