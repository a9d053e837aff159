// Failed logins per host: after each failure the host must wait a delay
// that doubles from the first delay up to the longest before its next proof
// is checked (one sent earlier is refused unchecked, with the wait named),
// so guessing passwords costs time while other hosts are served as usual.
// Each failure is logged with the host (the log line carries the time)
// until a few failures have been told in a period; past them, failures are
// counted and told in one line with how many hosts they came from when the
// period ends. The proof itself is never logged. Times come from the clock
// seam.
#pragma once

#include "foundation/ratedlog.h"

#include <map>
#include <string>

class LoginThrottle {
public:
    explicit LoginThrottle(long firstDelayMs = 1000, long longestDelayMs = 30000);

    // Milliseconds until a proof from host may be answered; 0 at once.
    long long WaitMs(const std::string& host) const;
    // A proof from host was wrong: logged, and the host's delay grows.
    void Failed(const std::string& host);
    // A proof from host was right: its failures are forgotten.
    void Succeeded(const std::string& host);
    // Earliest time (clock ms) at which a waiting host may be answered
    // again, or -1 when no host waits.
    long long NextRelease() const;
    int FailuresOf(const std::string& host) const;
    // When the count of failures held back is due (clock ms, -1 none), and
    // telling it: the owner's loop wakes for it, so it never waits for the
    // next failure.
    long long LogDueAt() const { return log_.DueAt(); }
    void TellDue() { log_.TellDue(); }
    size_t HostCount() const { return hosts_.size(); }

    // Hosts remembered at most; a host is forgotten this long after its
    // last failure.
    static constexpr size_t kMaxHosts = 4096;
    static constexpr long long kForgetMs = 15 * 60 * 1000;

private:
    struct Entry {
        int failures = 0;
        long long until = 0; // clock ms before which nothing is answered
        long long last = 0;  // clock ms of the last failure
    };
    void Prune(long long now);

    long firstMs_, longestMs_;
    std::map<std::string, Entry> hosts_;
    // One peer may speak from many addresses.
    RatedLog log_;
};
