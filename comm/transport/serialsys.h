// The calls a serial line makes on the system, gathered in one small layer:
// opening and closing the port, its terminal settings and modem lines,
// waiting, reading, writing and flushing, and the clock its time-outs are
// measured with. The serial port works through it only, so tests run it
// against a scripted fake, or against a pseudo-terminal with the modem-line
// calls (which a pseudo-terminal refuses) replaced.
#pragma once

#include <sys/types.h>
#include <termios.h>

class SerialSystem {
public:
    virtual ~SerialSystem() = default;

    // As open(2): a descriptor, or -1 with errno.
    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int fd) = 0;
    // As tcgetattr(3) and tcsetattr(3).
    virtual int GetAttr(int fd, struct termios* t) = 0;
    virtual int SetAttr(int fd, int when, const struct termios* t) = 0;
    // The modem lines (TIOCM_* bits), as the TIOCMGET and TIOCMSET ioctls.
    virtual int GetModemLines(int fd, int* bits) = 0;
    virtual int SetModemLines(int fd, int bits) = 0;
    // Waits at most timeoutMs for the events (POLLIN, POLLOUT) on fd: the
    // events that came (POLLHUP and POLLERR included), 0 on time-out, -1
    // with errno on failure.
    virtual int Wait(int fd, short events, long timeoutMs) = 0;
    // As read(2), write(2) and tcflush(3).
    virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
    virtual ssize_t Write(int fd, const void* buffer, size_t size) = 0;
    virtual int Flush(int fd, int queue) = 0;
    // Milliseconds on a clock that only moves forward, and a pause.
    virtual long long NowMs() = 0;
    virtual void SleepMs(long ms) = 0;
};

// The system itself. Its clock, pause and wait go through the library's
// clock seam, so a fake clock governs serial time-outs too.
class RealSerialSystem : public SerialSystem {
public:
    int Open(const char* path, int flags) override;
    int Close(int fd) override;
    int GetAttr(int fd, struct termios* t) override;
    int SetAttr(int fd, int when, const struct termios* t) override;
    int GetModemLines(int fd, int* bits) override;
    int SetModemLines(int fd, int bits) override;
    int Wait(int fd, short events, long timeoutMs) override;
    ssize_t Read(int fd, void* buffer, size_t size) override;
    ssize_t Write(int fd, const void* buffer, size_t size) override;
    int Flush(int fd, int queue) override;
    long long NowMs() override;
    void SleepMs(long ms) override;
};
