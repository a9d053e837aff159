#include "server/loginthrottle.h"

#include "foundation/clock.h"

LoginThrottle::LoginThrottle(long firstDelayMs, long longestDelayMs)
    : firstMs_(firstDelayMs), longestMs_(longestDelayMs) {}

long long LoginThrottle::WaitMs(const std::string& host) const {
    auto it = hosts_.find(host);
    if (it == hosts_.end()) return 0;
    long long left = it->second.until - ClockNowMs();
    return left > 0 ? left : 0;
}

void LoginThrottle::Failed(const std::string& host) {
    long long now = ClockNowMs();
    Prune(now);
    Entry& e = hosts_[host];
    if (e.failures > 0 && now - e.last > kForgetMs) e.failures = 0; // an old story
    if (e.failures < 30) ++e.failures;
    long long delay = firstMs_;
    for (int i = 1; i < e.failures && delay < longestMs_; ++i)
        delay *= 2;
    if (delay > longestMs_) delay = longestMs_;
    e.until = now + delay;
    e.last = now;
    // Each host is rated by its own delay; the log bounds the many hosts
    // one peer may speak from.
    log_.NoteEach("failed login", host, "Server: failed login from " + host);
}

void LoginThrottle::Succeeded(const std::string& host) {
    hosts_.erase(host);
}

long long LoginThrottle::NextRelease() const {
    long long now = ClockNowMs();
    long long next = -1;
    for (const auto& h : hosts_)
        if (h.second.until > now && (next < 0 || h.second.until < next)) next = h.second.until;
    return next;
}

int LoginThrottle::FailuresOf(const std::string& host) const {
    auto it = hosts_.find(host);
    return it == hosts_.end() ? 0 : it->second.failures;
}

void LoginThrottle::Prune(long long now) {
    if (hosts_.size() < kMaxHosts) return;
    for (auto it = hosts_.begin(); it != hosts_.end();)
        it = now - it->second.last > kForgetMs ? hosts_.erase(it) : std::next(it);
    // Still full: the host that waits least is dropped, so the table stays
    // bounded however many addresses try.
    while (hosts_.size() >= kMaxHosts) {
        auto least = hosts_.begin();
        for (auto it = hosts_.begin(); it != hosts_.end(); ++it)
            if (it->second.until < least->second.until) least = it;
        hosts_.erase(least);
    }
}
