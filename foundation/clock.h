// The one seam through which the library reads the clock, sleeps and waits on
// descriptors, so tests can drive schedules and time-outs without real waiting.
#pragma once

#include <poll.h>
#include <sys/select.h>
#include <ctime>

class Clock {
public:
    virtual ~Clock() = default;
    virtual time_t Now() = 0;          // seconds, as time()
    virtual long long NowMs() = 0;     // milliseconds, same epoch as Now()
    virtual void SleepMs(long ms) = 0;
    // select() with a time-out in milliseconds (negative: no limit).
    virtual int Select(int nfds, fd_set* r, fd_set* w, fd_set* e, long timeoutMs) = 0;
    // poll() with a time-out in milliseconds (negative: no limit), for
    // descriptors of any number. This form looks without waiting and, when
    // nothing is ready, lets the time-out pass through SleepMs, so a clock
    // that stands still is moved rather than waited on.
    virtual int Poll(struct pollfd* fds, nfds_t count, long timeoutMs);
};

class RealClock : public Clock {
public:
    time_t Now() override;
    long long NowMs() override;
    void SleepMs(long ms) override;
    int Select(int nfds, fd_set* r, fd_set* w, fd_set* e, long timeoutMs) override;
    int Poll(struct pollfd* fds, nfds_t count, long timeoutMs) override;
};

// The clock in force; never null. Installing null restores the real clock.
Clock& TheClock();
Clock* SetClock(Clock* clock); // returns the previous one

inline time_t ClockNow() { return TheClock().Now(); }
inline long long ClockNowMs() { return TheClock().NowMs(); }
inline void ClockSleepMs(long ms) { TheClock().SleepMs(ms); }
inline int ClockPoll(struct pollfd* fds, nfds_t count, long timeoutMs) { return TheClock().Poll(fds, count, timeoutMs); }
inline int ClockSelect(int nfds, fd_set* r, fd_set* w, fd_set* e, long timeoutMs) {
    return TheClock().Select(nfds, r, w, e, timeoutMs);
}
