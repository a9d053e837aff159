// A scripted serial port for unit tests: installed as the serial system layer
// for its lifetime. Reads take the queued input one chunk at a time, writes
// are recorded and may queue a reply, and each kind of call can be made to
// fail.
#pragma once

#include "foundation/serialsys.h"

#include <deque>
#include <functional>
#include <string>
#include <termio.h>
#include <vector>

class FakeSerialSys : public SerialSys {
public:
    static constexpr int kFd = 7;

    FakeSerialSys();
    ~FakeSerialSys() override;
    FakeSerialSys(const FakeSerialSys&) = delete;
    FakeSerialSys& operator=(const FakeSerialSys&) = delete;

    // Script --------------------------------------------------------------
    std::vector<std::string> ports{"/dev/ttyFAKE"}; // paths that open
    bool tty = true;
    bool writable = true;                                 // the port takes output
    int selectError = 0;                                  // non-zero: select fails with it
    std::deque<std::string> input;                        // one chunk per read; "" reads 0 bytes
    std::function<std::string(const std::string&)> reply; // queued after each write
    std::function<void(long)> onSleep;                    // called by every sleep
    int writeResult = -1;                                 // >= 0: what write returns instead
    // A call of this name ("Open", "GetAttr", "SetAttr", "GetTermio", "SetTermio",
    // "Flush", "Flow", "GetModemLines", "SetModemLines", "Read", "Write")
    // fails with failErrno; failAfter calls of it succeed first.
    std::string failCall;
    int failAfter = 0;
    int failErrno = EIO;
    int modemLines = 0;
    struct termios attr {};
    struct termio oldAttr {};

    // Record --------------------------------------------------------------
    std::string written;
    std::vector<std::string> writes;
    std::vector<int> openFlags;
    int fileFlags = 0; // as F_GETFL answers: the last open's flags, then SetFlags
    std::vector<int> flushes;
    std::vector<int> modemSets;
    std::vector<long> selectWaitsMs;
    std::vector<long> sleepsMs;
    int opens = 0;
    int closes = 0;
    int closedFd = -1;

    // Layer -----------------------------------------------------------------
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

private:
    bool Fails(const char* call);
    std::vector<std::pair<std::string, int>> counts_;
    SerialSys* previous_;
};
