// A scripted stand-in for the serial system layer: the line leads to a
// SimUps, time is the fake's own (a wait with nothing to read lets its whole
// time-out pass), and each call can be made to fail. The test keeps the
// shared FakeLine to script and inspect it after the port took the layer.
#pragma once

#include "foundation/serialsys.h"
#include "tests/comm/simups.h"

#include <cerrno>
#include <deque>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <utility>
#include <vector>

struct FakeLine {
    SimUps ups = SimUps::Standard();
    long long nowMs = 1000000;
    bool open = false;
    std::string openedPath;
    int openFlags = 0;
    int opens = 0, closes = 0;
    int openErrno = 0;          // open fails with it
    bool getAttrFails = false, setAttrFails = false, modemFails = false;
    int readErrno = 0;          // a read with input fails with it (EIO: hung up)
    int writeErrno = 0;         // every write fails with it
    bool writeStalls = false;   // the line never takes a byte
    int modemLines = TIOCM_RTS; // as the line has them
    struct termios applied {};  // last settings applied
    int setAttrs = 0;
    int flushes = 0;
    std::string written;        // every byte the port wrote
    std::vector<long long> writtenAt;
    std::vector<long long> sleeps;
    // Bytes still on their way, each with the time it arrives; what the UPS
    // says meanwhile comes behind them, as on a real line. A flush of the
    // input does not reach them.
    std::deque<std::pair<long long, char>> wire;
    // Bytes that follow the UPS's next answer: the first tailDelayMs after
    // it, then one every tailEveryMs.
    std::string tail;
    long long tailDelayMs = 0, tailEveryMs = 0;

    // Moves what has arrived by now from the wire to the UPS's output.
    void Deliver() {
        while (!wire.empty() && wire.front().first <= nowMs) {
            ups.out += wire.front().second;
            wire.pop_front();
        }
    }
};

class FakeSerialSystem : public SerialSys {
public:
    explicit FakeSerialSystem(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}

    int Open(const char* path, int flags) override {
        ++line_->opens;
        line_->openedPath = path ? path : "";
        line_->openFlags = flags;
        if (line_->openErrno) {
            errno = line_->openErrno;
            return -1;
        }
        line_->open = true;
        return kFd;
    }
    int Close(int fd) override {
        if (!Mine(fd)) return -1;
        ++line_->closes;
        line_->open = false;
        return 0;
    }
    int GetAttr(int fd, struct termios* t) override {
        if (!Mine(fd) || line_->getAttrFails) return Fail(EIO);
        *t = line_->applied;
        return 0;
    }
    int SetAttr(int fd, int, const struct termios* t) override {
        if (!Mine(fd) || line_->setAttrFails) return Fail(EIO);
        line_->applied = *t;
        ++line_->setAttrs;
        return 0;
    }
    int GetModemLines(int fd, int* bits) override {
        if (!Mine(fd) || line_->modemFails) return Fail(ENOTTY);
        *bits = line_->modemLines;
        return 0;
    }
    int SetModemLines(int fd, const int* bits) override {
        if (!Mine(fd) || line_->modemFails) return Fail(ENOTTY);
        line_->modemLines = *bits;
        return 0;
    }
    int Wait(int fd, short events, long timeoutMs) override {
        if (!Mine(fd)) return Fail(EBADF);
        line_->Deliver();
        int came = 0;
        if ((events & POLLIN) && (!line_->ups.out.empty() || line_->readErrno)) came |= POLLIN;
        if ((events & POLLOUT) && !line_->writeStalls) came |= POLLOUT;
        if (came) return came;
        if (timeoutMs <= 0) return 0;
        auto& wire = line_->wire;
        if ((events & POLLIN) && !wire.empty() && wire.front().first <= line_->nowMs + timeoutMs) {
            line_->nowMs = wire.front().first;
            line_->Deliver();
            return POLLIN;
        }
        line_->nowMs += timeoutMs;
        return 0;
    }
    ssize_t Read(int fd, void* buffer, size_t size) override {
        if (!Mine(fd)) return Fail(EBADF);
        line_->Deliver();
        if (line_->readErrno) return Fail(line_->readErrno);
        if (line_->ups.out.empty()) return Fail(EAGAIN);
        size_t n = std::min(size, line_->ups.out.size());
        line_->ups.out.copy(static_cast<char*>(buffer), n);
        line_->ups.out.erase(0, n);
        return static_cast<ssize_t>(n);
    }
    ssize_t Write(int fd, const void* buffer, size_t size) override {
        if (!Mine(fd)) return Fail(EBADF);
        if (line_->writeErrno) return Fail(line_->writeErrno);
        if (line_->writeStalls) return Fail(EAGAIN);
        const char* bytes = static_cast<const char*>(buffer);
        for (size_t i = 0; i < size; ++i) {
            line_->written += bytes[i];
            line_->writtenAt.push_back(line_->nowMs);
            size_t before = line_->ups.out.size();
            line_->ups.Take(bytes[i], line_->nowMs);
            Queue(before);
        }
        return static_cast<ssize_t>(size);
    }
    int Flush(int fd, int) override {
        if (!Mine(fd)) return Fail(EBADF);
        ++line_->flushes;
        line_->ups.out.clear();
        return 0;
    }
    long long NowMs() override { return line_->nowMs; }
    // Calls the serial port never makes: refused, so a port that started
    // making them would show.
    int GetFlags(int) override { return Fail(ENOSYS); }
    int SetFlags(int, int) override { return Fail(ENOSYS); }
    int IsTty(int) override { return 0; }
    int GetTermio(int, struct termio*) override { return Fail(ENOSYS); }
    int SetTermio(int, const struct termio*) override { return Fail(ENOSYS); }
    int Flow(int, int) override { return Fail(ENOSYS); }
    int Select(int, fd_set*, fd_set*, fd_set*, const struct timeval*) override {
        return Fail(ENOSYS);
    }
    void SleepMs(long ms) override {
        line_->sleeps.push_back(ms);
        if (ms > 0) line_->nowMs += ms;
    }

    static constexpr int kFd = 7;

private:
    bool Mine(int fd) const { return fd == kFd && line_->open; }
    // What the UPS just said (its output from `from` on) waits behind the
    // bytes still on the wire; the tail follows it.
    void Queue(size_t from) {
        FakeLine& l = *line_;
        if (l.ups.out.size() <= from) return;
        if (!l.wire.empty()) {
            long long at = l.wire.back().first;
            for (size_t i = from; i < l.ups.out.size(); ++i)
                l.wire.emplace_back(++at, l.ups.out[i]);
            l.ups.out.erase(from);
        }
        long long at = l.wire.empty() ? l.nowMs : l.wire.back().first;
        for (size_t i = 0; i < l.tail.size(); ++i)
            l.wire.emplace_back(at + l.tailDelayMs + static_cast<long long>(i) * l.tailEveryMs,
                                l.tail[i]);
        l.tail.clear();
    }
    static int Fail(int e) {
        errno = e;
        return -1;
    }

    std::shared_ptr<FakeLine> line_;
};
