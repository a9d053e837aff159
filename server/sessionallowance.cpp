#include "server/sessionallowance.h"

#include <algorithm>
#include <iterator>
#include <limits>

long long SessionAllowance::AllowedFrom(unsigned uid) const {
    auto it = whole_.find(uid);
    if (it == whole_.end()) return std::numeric_limits<long long>::min();
    // One more session must fit in the burst: four at once, not five.
    return it->second - (kSessionBurst - 1) * kSessionEveryMs;
}

void SessionAllowance::Spend(unsigned uid, long long now, long long cost) {
    long long& whole = whole_[uid];
    whole = std::max(whole, now) + cost;
    // Users whose credit is whole again need no entry.
    for (auto it = whole_.begin(); it != whole_.end();)
        it = it->second <= now ? whole_.erase(it) : std::next(it);
}
