// New pipe sessions per user: kSessionBurst at once, then one each
// kSessionEveryMs. A user's credit is kept as the moment it is whole again;
// a greeting costs kSessionEveryMs of it, and one left unanswered costs
// kUnansweredCostMs, since its user held up everyone's rendezvous
// meanwhile. So a user who starts sessions faster than its rate waits, and
// the others go first.
#pragma once

#include <cstddef>
#include <map>

class SessionAllowance {
public:
    static constexpr long long kSessionBurst = 4;
    static constexpr long long kSessionEveryMs = 500;
    static constexpr long long kUnansweredCostMs = 2 * kSessionBurst * kSessionEveryMs;

    // Whether the user may start a session now.
    bool Allows(unsigned uid, long long now) const { return AllowedFrom(uid) <= now; }
    // From when the user may start its next session (long ago: at once).
    long long AllowedFrom(unsigned uid) const;
    // A session of the user greeted now.
    void CountGreeting(unsigned uid, long long now) { Spend(uid, now, kSessionEveryMs); }
    // A greeting of the user that was not answered in its time.
    void CountUnanswered(unsigned uid, long long now) { Spend(uid, now, kUnansweredCostMs); }
    // Users whose credit is not whole.
    size_t UsersHeld() const { return whole_.size(); }

private:
    void Spend(unsigned uid, long long now, long long cost);

    // Per user: when its credit is whole again.
    std::map<unsigned, long long> whole_;
};
