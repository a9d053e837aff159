// The system calls of every serial line (linewatchd, the smart-UPS tools and
// the communication library's serial port), behind one small seam: unit
// tests put a scripted port in its place, and the end-to-end runs on a
// pseudo-terminal, which has no modem lines, stand in for those. The clock,
// waits and sleeps of the real layer go through the clock seam, so a fake
// clock governs serial time-outs too.
#pragma once

#include <sys/select.h>
#include <sys/types.h>
#include <termios.h>

struct termio;

class SerialSys {
public:
    virtual ~SerialSys() = default;
    // As open(2): a descriptor, or -1 with errno.
    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual int GetFlags(int fd) = 0;            // fcntl F_GETFL
    virtual int SetFlags(int fd, int flags) = 0; // fcntl F_SETFL
    virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
    virtual ssize_t Write(int fd, const void* data, size_t size) = 0;
    virtual int IsTty(int fd) = 0;                                      // isatty
    virtual int GetAttr(int fd, struct termios* t) = 0;                 // tcgetattr
    virtual int SetAttr(int fd, int when, const struct termios* t) = 0; // tcsetattr
    virtual int GetTermio(int fd, struct termio* t) = 0;                // ioctl TCGETA
    virtual int SetTermio(int fd, const struct termio* t) = 0;          // ioctl TCSETA
    virtual int Flush(int fd, int queue) = 0;                           // tcflush (TCFLSH)
    virtual int Flow(int fd, int action) = 0;                           // tcflow (TCXONC)
    virtual int GetModemLines(int fd, int* bits) = 0;                   // ioctl TIOCMGET
    virtual int SetModemLines(int fd, const int* bits) = 0;             // ioctl TIOCMSET
    // select() with a time-out (null: no limit); the time-out is not changed.
    virtual int Select(int nfds, fd_set* r, fd_set* w, fd_set* e,
                       const struct timeval* timeout) = 0;
    // Waits at most timeoutMs (negative: not at all) for the events (POLLIN,
    // POLLOUT) on fd: the events that came (POLLERR included), 0 on
    // time-out, -1 with errno on failure. Through this layer's Select.
    virtual int Wait(int fd, short events, long timeoutMs);
    // Milliseconds on the clock seam, and a pause.
    virtual long long NowMs();
    virtual void SleepMs(long ms) = 0;
};

class RealSerialSys : public SerialSys {
public:
    int Open(const char* path, int flags) override;
    int Close(int fd) override;
    int GetFlags(int fd) override;
    int SetFlags(int fd, int flags) override;
    ssize_t Read(int fd, void* buffer, size_t size) override;
    ssize_t Write(int fd, const void* data, size_t size) override;
    int IsTty(int fd) override;
    int GetAttr(int fd, struct termios* t) override;
    int SetAttr(int fd, int when, const struct termios* t) override;
    int GetTermio(int fd, struct termio* t) override;
    int SetTermio(int fd, const struct termio* t) override;
    int Flush(int fd, int queue) override;
    int Flow(int fd, int action) override;
    int GetModemLines(int fd, int* bits) override;
    int SetModemLines(int fd, const int* bits) override;
    int Select(int nfds, fd_set* r, fd_set* w, fd_set* e, const struct timeval* timeout) override;
    void SleepMs(long ms) override;
};

// The layer in force; never null. Installing null restores the real one.
SerialSys& TheSerialSys();
SerialSys* SetSerialSys(SerialSys* sys); // returns the previous one
