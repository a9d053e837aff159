/*
 * Tests UnixTimerManager and EventTimer on top of a OnePass ProcessManager and a ScopedFakeClock,
 * then TimerManager's static calendar helpers. Building the manager adds its loop task to the
 * published scheduler and sets gTimerManager, and destroying it undoes both. Pass drives time one
 * scheduler pass and one second at a time, the loop task fires at most one due timer per second,
 * and Target records each delivered event. The Calendar fixture sets the fake clock to a given UTC
 * time and checks the next date each helper returns.
 */
#include "foundation/datetime.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/timer.h"
#include "foundation/timermgr.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr time_t kWednesday = 1736935200; // Wednesday 15 January 2025, 10:00:00 UTC

// Copies the fields out of each delivered event, so a record keeps no pointer into it.
struct Delivery {
    int code;
    std::string value;
    std::string timerId; // extra 7035, "" when absent
    int sequence;
};

// Records every event it receives; may act on the manager while handling it.
struct Target : UpdateObj {
    int Update(Event* e) override {
        // A missing value or id extra is recorded as "".
        const char* id = e->GetExtra(7035);
        got.push_back({e->GetCode(), e->GetValue() ? e->GetValue() : "", id ? id : "", e->GetSequence()});
        // The delivery is recorded before onUpdate runs, so manager calls made from inside it
        // already see this delivery logged.
        if (onUpdate) onUpdate();
        return 0;
    }
    std::vector<Delivery> got;
    std::function<void()> onUpdate;
};

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        gProcessManager = &pm;
        // pm must be published first: the manager's constructor adds its loop task to
        // gProcessManager, and with none it reports NotAvailable.
        manager = std::make_unique<UnixTimerManager>(nullptr);
    }
    // Resetting the manager here takes its loop task out of pm.
    void TearDown() override { manager.reset(); }
    // One scheduler pass, then the clock moves on a second.
    void Pass() {
        pm.Run();
        fake.clock.Advance(1);
    }
    time_t Now() { return fake.clock.Now(); }

    ScopedFakeClock fake{kWednesday};
    ProcessManager pm{ProcessManager::OnePass};
    std::unique_ptr<UnixTimerManager> manager;
    Target target;
};

TEST_F(Timers, ManagerSetUp) {
    EXPECT_EQ(manager->GetStatus(), 0);
    EXPECT_EQ(gTimerManager, manager.get());
    EXPECT_STREQ(manager->GetName(), "UNIXTIMERMANAGER");
    // Tick returns its argument for both 1000 and 0.
    EXPECT_EQ(manager->Tick(1000), 1000);
    EXPECT_EQ(manager->Tick(0), 0);
    // The one threadable is the manager's loop task.
    ASSERT_EQ(pm.CountThreadables(), 1);
    manager.reset();
    EXPECT_EQ(gTimerManager, nullptr);
    EXPECT_EQ(pm.CountThreadables(), 0) << "the loop task left the scheduler";
    EXPECT_EQ(pm.Run(), rc::NoTasks);

    gProcessManager = nullptr;
    UnixTimerManager orphan(nullptr);
    EXPECT_EQ(orphan.GetStatus(), rc::NotAvailable);
}

// Two timers are due at once, but each pass in a given second fires at most one of them.
TEST_F(Timers, LoopFiresAtMostOneTimerPerSecond) {
    UnixTimerLoop loop(manager.get());
    EXPECT_STREQ(loop.GetName(), "Timer Manager");

    Event e(7008, "x");
    manager->SetTimer(0, &e, &target);
    manager->SetTimer(0, &e, &target);
    pm.Run();
    EXPECT_EQ(target.got.size(), 1u) << "the loop runs on the first pass";
    pm.Run();
    EXPECT_EQ(target.got.size(), 1u) << "and once a second only";
    fake.clock.Advance(1);
    pm.Run();
    EXPECT_EQ(target.got.size(), 2u);
}

TEST_F(Timers, IdsAndDeliveredCopy) {
    Event e(7008, "go");
    int first = manager->SetTimer(0, &e, &target);
    int second = manager->SetTimer(60, &e, &target);
    EXPECT_EQ(first, 1) << "the first timer of the process";
    EXPECT_EQ(second, 2);
    manager->CancelTimer(second);
    EXPECT_EQ(manager->SetTimer(60, &e, &target), 3) << "a cancelled id is not reused";
    // The manager queues a copy of the event; only that copy gets extra 7035, which carries the id
    // as text.
    EXPECT_EQ(e.GetExtra(7035), nullptr) << "the caller's event is untouched";

    auto* t = dynamic_cast<EventTimer*>(manager->FindTimer(first));
    ASSERT_NE(t, nullptr);
    // The copy keeps the caller's sequence number but is a separate object.
    EXPECT_EQ(t->GetEventSequence(), e.GetSequence());
    EXPECT_NE(t->GetEvent(), &e);

    Pass();
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_EQ(target.got[0].code, 7008);
    EXPECT_EQ(target.got[0].value, "go");
    EXPECT_EQ(target.got[0].timerId, "1");
    EXPECT_EQ(target.got[0].sequence, e.GetSequence());
    EXPECT_EQ(manager->FindTimer(first), nullptr) << "removed after firing";
}

// Any null argument returns id 0, queues nothing and uses up no id.
TEST_F(Timers, NullArgumentsGiveNoTimer) {
    Event e(1, "x");
    DateTimeObj when;
    EXPECT_EQ(manager->SetTimer(0, nullptr, &target), 0);
    EXPECT_EQ(manager->SetTimer(0, &e, nullptr), 0);
    EXPECT_EQ(manager->SetTimerAt(&when, nullptr, &target), 0);
    EXPECT_EQ(manager->SetTimerAt(&when, &e, nullptr), 0);
    EXPECT_EQ(manager->SetTimerAt(nullptr, &e, &target), 0);
    EXPECT_EQ(manager->FirstTimer(), nullptr);
    EXPECT_EQ(manager->SetTimer(0, &e, &target), 1) << "no id was used up";
}

// Three timers share Now() + 2 and later is due at Now() + 3. The passes at +0 and +1 deliver
// nothing; c, b and a then arrive one per pass at +2, +3 and +4, last set first, which pushes
// later back to +5. The pass at +6 delivers nothing, so the last entry repeats 4.
TEST_F(Timers, SameSecondTimersFireOnConsecutiveRunsLastSetFirst) {
    Event a(1, "a"), b(2, "b"), c(3, "c"), later(4, "later");
    manager->SetTimer(2, &a, &target);
    manager->SetTimer(2, &b, &target);
    manager->SetTimer(2, &c, &target);
    manager->SetTimer(3, &later, &target);
    Pass(); // now + 0
    Pass(); // now + 1
    EXPECT_TRUE(target.got.empty());
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        Pass();
        order.push_back(target.got.empty() ? 0 : target.got.back().code);
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 4, 4}));
    EXPECT_EQ(target.got.size(), 4u);
}

TEST_F(Timers, SetTimerAtHasNoIdExtra) {
    Event e(5, "at");
    // Arguments are month, day, year minus 1900 and then the time, an hour before the start, so
    // the expiry is Now() - 3600 and the timer fires on the next pass.
    DateTimeObj past(1, 15, 125, 9, 0, 0);
    int id = manager->SetTimerAt(&past, &e, &target);
    EXPECT_GT(id, 0);
    EXPECT_EQ(manager->GetExpiry(id), Now() - 3600);
    Pass();
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_EQ(target.got[0].timerId, "");
    EXPECT_EQ(target.got[0].sequence, e.GetSequence());

    DateTimeObj future(1, 15, 125, 10, 0, 5); // 10:00:05; the clock is now 10:00:01
    manager->SetTimerAt(&future, &e, &target);
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(target.got.size(), 1u);
    Pass(); // 10:00:04
    EXPECT_EQ(target.got.size(), 1u);
    Pass(); // 10:00:05
    EXPECT_EQ(target.got.size(), 2u);
}

// Both CancelTimer and KillTimer take a timer out of the queue; unknown ids and repeated calls are
// ignored, and GetExpiry returns 0 for an id it does not know.
TEST_F(Timers, CancelAndKill) {
    Event e(1, "x");
    int a = manager->SetTimer(1, &e, &target);
    int b = manager->SetTimer(1, &e, &target);
    manager->CancelTimer(a);
    manager->KillTimer(b);
    manager->CancelTimer(999);
    manager->KillTimer(a);
    EXPECT_EQ(manager->FindTimer(a), nullptr);
    EXPECT_EQ(manager->GetExpiry(a), 0) << "a defined answer for an unknown id";
    for (int i = 0; i < 4; ++i) Pass();
    EXPECT_TRUE(target.got.empty());
}

TEST_F(Timers, TargetCancellingTimersWhileItHandlesTheEvent) {
    Event e(1, "x");
    int firing = manager->SetTimer(0, &e, &target);
    int other = manager->SetTimer(0, &e, &target);
    int third = manager->SetTimer(5, &e, &target);
    // "other" was set later, so it fires first; its target kills itself and
    // the remaining timers.
    target.onUpdate = [&] {
        manager->KillTimer(other);
        manager->CancelTimer(firing);
        manager->KillTimer(third);
        EXPECT_EQ(manager->FindTimer(other), nullptr) << "out of the queue before it fires";
    };
    // Eight passes cover third's expiry, yet only other's delivery ever arrives.
    for (int i = 0; i < 8; ++i) Pass();
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_EQ(target.got[0].timerId, std::to_string(other));
}

// Each delivery sets one new timer, which fires on a later pass, until three deliveries in all.
TEST_F(Timers, TargetSettingANewTimerWhileHandling) {
    Event e(1, "x");
    manager->SetTimer(0, &e, &target);
    int rounds = 0;
    target.onUpdate = [&] {
        if (++rounds < 3) manager->SetTimer(0, &e, &target);
    };
    for (int i = 0; i < 5; ++i) Pass();
    EXPECT_EQ(target.got.size(), 3u) << "a periodic effect: one new timer per delivery";
}

// FirstTimer is the earliest expiry; FireTimer only delivers, and the timer stays queued until
// RemoveTimer.
TEST_F(Timers, QueueOperations) {
    Event e(1, "x");
    int a = manager->SetTimer(30, &e, &target);
    int b = manager->SetTimer(10, &e, &target);
    EXPECT_EQ(manager->FirstTimer()->GetId(), b);
    EXPECT_EQ(manager->GetExpiry(a), Now() + 30);
    Timer* tb = manager->FindTimer(b);
    EXPECT_EQ(manager->FireTimer(tb), 0);
    EXPECT_EQ(target.got.size(), 1u);
    EXPECT_EQ(manager->FindTimer(b), tb) << "FireTimer leaves it queued";
    EXPECT_EQ(manager->RemoveTimer(tb), rc::Ok);
    EXPECT_EQ(manager->FindTimer(b), nullptr);

    auto* loose = new EventTimer(new Event(2, "y"), &target, 1);
    // A timer that was never queued is refused with NotFound and stays its creator's; AddTimer
    // queues it, DetachTimer unqueues and returns it once, and the test then deletes it.
    EXPECT_EQ(manager->RemoveTimer(loose), rc::NotFound) << "not queued: left to its owner";
    EXPECT_EQ(manager->AddTimer(loose), rc::Ok);
    EXPECT_EQ(manager->FirstTimer(), loose);
    EXPECT_EQ(manager->DetachTimer(loose), loose);
    EXPECT_EQ(manager->DetachTimer(loose), nullptr);
    delete loose;
    EXPECT_EQ(manager->AddTimer(nullptr), rc::NullArgument);
    EXPECT_EQ(manager->Update(&e), 0);
}

// EventTimers order by expiry, which is also the sort key, so the timer at Now() + 1 is less than
// the one at Now() + 5; any comparison with null is false.
TEST_F(Timers, TimerOrderAndEquality) {
    Event e(1, "x");
    EventTimer early(new Event(e), &target, 1), late(new Event(e), &target, 5);
    EXPECT_EQ(early.ClassId(), 35);
    EXPECT_TRUE(early.IsLess(&late));
    EXPECT_FALSE(late.IsLess(&early));
    EXPECT_TRUE(late.IsGreater(&early));
    EXPECT_FALSE(early.IsLess(nullptr));
    EXPECT_FALSE(early.IsGreater(nullptr));
    EXPECT_EQ(late.GetSortKey(), Now() + 5);

    // The copy keeps the id and expiry and compares equal, but it holds its own copy of the event,
    // and firing it delivers once.
    EventTimer copy(early);
    EXPECT_EQ(copy.GetId(), early.GetId());
    EXPECT_EQ(copy.GetExpiryTime(), early.GetExpiryTime());
    EXPECT_TRUE(copy.IsEqual(&early));
    EXPECT_FALSE(late.IsEqual(&early));
    EXPECT_NE(copy.GetEvent(), early.GetEvent()) << "each owns its event";
    EXPECT_EQ(copy.GetEventSequence(), e.GetSequence());
    EXPECT_EQ(copy.Fire(), 0);
    EXPECT_EQ(target.got.size(), 1u);

    // A timer with no event has sequence 0, delivers nothing when fired, and copies as eventless.
    EventTimer empty(nullptr, &target, 0);
    EXPECT_EQ(empty.GetEventSequence(), 0);
    EXPECT_EQ(empty.Fire(), 0);
    EXPECT_EQ(target.got.size(), 1u);
    EventTimer emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetEvent(), nullptr);
}

// Destroying the manager with timers still queued also takes its loop task out of pm.
TEST_F(Timers, ManagerDestroyedWithTimersQueued) {
    Event e(1, "x");
    for (int i = 0; i < 5; ++i) manager->SetTimer(i, &e, &target);
    manager.reset(); // deletes the queued timers; ASan checks the rest
    EXPECT_EQ(pm.CountThreadables(), 0);
}

// The first delivery destroys the manager, so the second timer is never delivered and the next Run
// finds no tasks.
TEST_F(Timers, TargetDestroyingTheManager) {
    Event e(1, "x");
    manager->SetTimer(0, &e, &target);
    manager->SetTimer(0, &e, &target);
    target.onUpdate = [&] { manager.reset(); };
    pm.Run();
    EXPECT_EQ(target.got.size(), 1u);
    EXPECT_EQ(pm.Run(), rc::NoTasks);
}

// ---- calendar operations

class Calendar : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // Parses the text as a UTC time and sets the fake clock to exactly that second.
    void At(const char* when) {
        struct tm t{};
        ASSERT_NE(strptime(when, "%Y-%m-%d %H:%M:%S", &t), nullptr);
        fake.clock.Set(timegm(&t));
    }
    // Years are stored as offsets from 1900, hence the addition; a null result prints "null".
    static std::string Text(const std::unique_ptr<DateTimeObj>& d) {
        if (!d) return "null";
        char buf[64];
        snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", 1900 + d->GetDate()->GetYear(),
                 d->GetDate()->GetMonth(), d->GetDate()->GetDay(), d->GetTime()->GetHour(),
                 d->GetTime()->GetMinute(), d->GetTime()->GetSecond());
        return buf;
    }
    ScopedFakeClock fake{kWednesday};
};

// With month length dim, a day past the end rolls into the next month, and past December into the
// next year: day 37 of a 31-day December gives day 6 of month 1 in year 126. A dim of 0 leaves
// everything unchanged.
TEST_F(Calendar, NormalizeDate) {
    const struct {
        int dim, month, day, year;
        int outDay, outMonth, outYear;
    } cases[] = {
        {31, 12, 37, 125, 6, 1, 126},  // 30 December + 7
        {31, 12, 31, 125, 31, 12, 125},
        {30, 4, 31, 125, 1, 5, 125},
        {28, 2, 35, 125, 7, 3, 125},
        {29, 2, 29, 124, 29, 2, 124},
        {0, 13, 40, 125, 40, 13, 125}, // no month length: nothing to do
    };
    for (const auto& c : cases) {
        int day = c.day, month = c.month, year = c.year;
        TimerManager::NormalizeDate(c.dim, c.month, day, month, year);
        EXPECT_EQ(day, c.outDay) << c.month << "/" << c.day;
        EXPECT_EQ(month, c.outMonth) << c.month << "/" << c.day;
        EXPECT_EQ(year, c.outYear) << c.month << "/" << c.day;
    }
}

// Returns the first time that falls on the given weekday at the given time and is not earlier than
// now: the same day counts when the time is equal or later, and otherwise the answer is seven days
// on. Any null argument gives null.
TEST_F(Calendar, NextWeekly) {
    const struct {
        const char* now;
        int weekday;
        int h, m, s;
        const char* expected;
    } cases[] = {
        {"2025-01-15 10:00:00", 3, 9, 59, 59, "2025-01-22 09:59:59"}, // Wednesday, time passed
        {"2025-01-15 10:00:00", 3, 10, 0, 0, "2025-01-15 10:00:00"},  // not earlier: today
        {"2025-01-15 10:00:00", 1, 8, 0, 0, "2025-01-20 08:00:00"},   // Monday: the coming one
        {"2025-01-15 10:00:00", 5, 23, 0, 0, "2025-01-17 23:00:00"},  // Friday, this week
        {"2025-01-29 10:00:00", 1, 8, 0, 0, "2025-02-03 08:00:00"},   // into the next month
        {"2025-12-30 10:00:00", 2, 9, 0, 0, "2026-01-06 09:00:00"},   // Tuesday 30 Dec + 7
        {"2025-12-30 10:00:00", 5, 9, 0, 0, "2026-01-02 09:00:00"},
        {"2024-02-26 12:00:00", 4, 0, 0, 0, "2024-02-29 00:00:00"},   // leap day
    };
    for (const auto& c : cases) {
        At(c.now);
        WeekObj day(c.weekday);
        TimeObj time(c.h, c.m, c.s);
        auto next = TimerManager::NextWeekly(&day, &time);
        EXPECT_EQ(Text(next), c.expected) << c.now << " day " << c.weekday;
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetStatus(), 0);
    }
    WeekObj day(1);
    TimeObj time(1, 0, 0);
    EXPECT_EQ(TimerManager::NextWeekly(nullptr, &time), nullptr);
    EXPECT_EQ(TimerManager::NextWeekly(&day, nullptr), nullptr);
}

// Returns the first occurrence of the weekday in a month at the given time: this month's if it is
// still ahead, otherwise next month's, crossing into the next year after December.
TEST_F(Calendar, NextMonthly) {
    const struct {
        const char* now;
        int weekday;
        const char* expected;
    } cases[] = {
        {"2025-03-20 10:00:00", 1, "2025-04-07 06:00:00"}, // next Monday is the 24th
        {"2025-01-15 10:00:00", 5, "2025-02-07 06:00:00"}, // Friday the 17th: too late
        {"2025-01-02 10:00:00", 5, "2025-01-03 06:00:00"}, // first Friday still ahead
        {"2025-01-29 10:00:00", 1, "2025-02-03 06:00:00"}, // already in the next month
        {"2025-12-30 10:00:00", 5, "2026-01-02 06:00:00"}, // December, then January
        {"2025-12-20 10:00:00", 1, "2026-01-05 06:00:00"}, // steps across the year
        {"2025-01-01 10:00:00", 3, "2025-02-05 06:00:00"}, // today's time passed: +7 is the 8th
    };
    TimeObj time(6, 0, 0);
    for (const auto& c : cases) {
        At(c.now);
        WeekObj day(c.weekday);
        EXPECT_EQ(Text(TimerManager::NextMonthly(&day, &time)), c.expected) << c.now << " day " << c.weekday;
    }
}

// Returns today at the given time unless that is less than lead seconds from now, and otherwise
// the same time tomorrow: 10:30 against 10:00 with a lead of 3600 is only 1800 seconds ahead, so
// the answer moves a day. An equal time with no lead counts as today.
TEST_F(Calendar, NextDaily) {
    const struct {
        const char* now;
        int h, m, s;
        int lead;
        const char* expected;
    } cases[] = {
        {"2025-01-15 10:00:00", 11, 0, 0, 0, "2025-01-15 11:00:00"},
        {"2025-01-15 10:00:00", 10, 0, 0, 0, "2025-01-15 10:00:00"},
        {"2025-01-15 10:00:00", 9, 0, 0, 0, "2025-01-16 09:00:00"},
        {"2025-01-15 10:00:00", 10, 30, 0, 3600, "2025-01-16 10:30:00"}, // under the lead
        {"2025-01-31 23:00:00", 22, 0, 0, 0, "2025-02-01 22:00:00"},
        {"2025-12-31 23:30:00", 23, 45, 0, 3600, "2026-01-01 23:45:00"},
    };
    for (const auto& c : cases) {
        At(c.now);
        TimeObj time(c.h, c.m, c.s);
        EXPECT_EQ(Text(TimerManager::NextDaily(&time, c.lead)), c.expected) << c.now;
    }
    EXPECT_EQ(TimerManager::NextDaily(nullptr, 0), nullptr);
}

} // namespace
