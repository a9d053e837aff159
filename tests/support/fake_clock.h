// A clock for tests: time stands still until the test (or a sleep or a
// time-out inside the code under test) moves it.
#pragma once

#include "foundation/clock.h"

class FakeClock : public Clock {
public:
    explicit FakeClock(time_t start = 1000000000) : ms_(static_cast<long long>(start) * 1000) {}
    time_t Now() override { return static_cast<time_t>(ms_ / 1000); }
    long long NowMs() override { return ms_; }
    void SleepMs(long ms) override {
        if (ms > 0) ms_ += ms;
        ++sleeps;
    }
    // Polls the descriptors without blocking; when none is ready the whole
    // time-out passes at once.
    int Select(int nfds, fd_set* r, fd_set* w, fd_set* e, long timeoutMs) override;

    void Set(time_t t) { ms_ = static_cast<long long>(t) * 1000; }
    void Advance(long seconds) { ms_ += static_cast<long long>(seconds) * 1000; }
    void AdvanceMs(long long ms) { ms_ += ms; }

    int sleeps = 0;

private:
    long long ms_;
};

// Installs a FakeClock for the lifetime of the object.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(time_t start = 1000000000) : clock(start), old_(SetClock(&clock)) {}
    ~ScopedFakeClock() { SetClock(old_); }
    FakeClock clock;

private:
    Clock* old_;
};
