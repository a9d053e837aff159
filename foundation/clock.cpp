/*
 * Implements the real clock over time, gettimeofday, select and poll, and keeps one process-wide
 * pointer to the clock in force. SetClock swaps that pointer and TheClock reads it, and every
 * ClockX helper in the header goes through it.
 */
#include "foundation/clock.h"

#include <cerrno>
#include <climits>
#include <sys/time.h>

time_t RealClock::Now() { return time(nullptr); }

long long RealClock::NowMs() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

void RealClock::SleepMs(long ms) {
    if (ms <= 0) return;
    // Sleeps to a fixed end time, so a select cut short by a signal (EINTR) resumes with only the
    // time left; any other error ends the sleep early.
    long long end = NowMs() + ms;
    for (;;) {
        long long left = end - NowMs();
        if (left <= 0) return;
        struct timeval tv{static_cast<time_t>(left / 1000), static_cast<suseconds_t>((left % 1000) * 1000)};
        if (select(0, nullptr, nullptr, nullptr, &tv) == 0) return;
        if (errno != EINTR) return;
    }
}

int RealClock::Select(int nfds, fd_set* r, fd_set* w, fd_set* e, long timeoutMs) {
    if (timeoutMs < 0) return select(nfds, r, w, e, nullptr);
    struct timeval tv{static_cast<time_t>(timeoutMs / 1000),
                      static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
    return select(nfds, r, w, e, &tv);
}

int Clock::Poll(struct pollfd* fds, nfds_t count, long timeoutMs) {
    int n = ::poll(fds, count, 0);
    if (n == 0 && timeoutMs > 0) SleepMs(timeoutMs);
    return n;
}

int RealClock::Poll(struct pollfd* fds, nfds_t count, long timeoutMs) {
    // poll takes an int time-out, so longer waits are capped at INT_MAX milliseconds (about 24
    // days), and a negative time-out becomes -1, meaning no limit.
    if (timeoutMs > INT_MAX) timeoutMs = INT_MAX;
    return ::poll(fds, count, timeoutMs < 0 ? -1 : static_cast<int>(timeoutMs));
}

namespace {
RealClock realClock;
Clock* current = &realClock;
} // namespace

Clock& TheClock() { return *current; }

Clock* SetClock(Clock* clock) {
    Clock* old = current;
    current = clock ? clock : &realClock;
    return old;
}
