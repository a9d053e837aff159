// Shutdown schedule entries: parsing of the three kinds, their two moments
// and next occurrences across month and year ends and leap days, ordering,
// and bad entries with their log lines. Time is a fake clock in UTC.
#include "comm/server/shutdownevent.h"
#include "foundation/errlogger.h"
#include "foundation/tattribute.h"
#include "foundation/timermgr.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

// A timer manager whose Tick does nothing and returns 0. The fixture keeps one alive in every
// test, and the test that resets it first sees Daily and Monthly entries fail with status 46.
class Timers : public TimerManager {
public:
    Timers() : TimerManager(nullptr) {}
    int Tick(int) override { return 0; }
};

// "m/d/yyyy h:mm:ss" of a moment (years since 1900 shown in full).
std::string Show(const DateTimeObj* t) {
    // A missing moment prints "(none)", so a case expecting a moment shows a readable mismatch
    // instead of dereferencing null.
    if (!t) return "(none)";
    char text[64];
    // The year is stored as years since 1900, so a stored 99 prints as 1999 and 100 as 2000.
    // Minutes and seconds are zero-padded but the hour is not, giving "12/25/1999 8:00:00".
    snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d", t->GetDate()->GetMonth(), t->GetDate()->GetDay(),
             t->GetDate()->GetYear() + 1900, t->GetTime()->GetHour(), t->GetTime()->GetMinute(),
             t->GetTime()->GetSecond());
    return text;
}

// Builds epoch seconds with timegm, which reads the fields as UTC whatever TZ says. tm_mon counts
// from zero, hence month - 1. The zeroed tm leaves seconds at 0, so At(1999, 12, 1, 12, 0) is noon
// on Wednesday 1 December 1999.
time_t At(int year, int month, int day, int hour, int minute) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
}

class ShutdownEventTest : public ProductDirTest {
protected:
    // Sets TZ to UTC and calls tzset so that local-time conversions in the code under test agree
    // with At. The earlier TZ is saved first so TearDown can put it back.
    void SetUp() override {
        const char* tz = getenv("TZ");
        hadTz_ = tz != nullptr;
        if (tz) oldTz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
        logger = std::make_unique<ErrorLogger>();
        timers = std::make_unique<Timers>();
    }
    // Destroys the timers and logger before restoring TZ. If there was no TZ before, it is unset
    // rather than left at UTC.
    void TearDown() override {
        timers.reset();
        logger.reset();
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // The TAttribute is destroyed when this returns, so every test relies on the ShutdownEvent
    // constructor reading the kind and value during construction.
    std::unique_ptr<ShutdownEvent> Entry(const char* kind, const char* value) {
        TAttribute entry(kind, value);
        return std::make_unique<ShutdownEvent>(&entry);
    }
    // Rereads the whole error file on each call. Logged searches for the fixed prefix followed by
    // the value, so an empty value matches any invalid-entry line.
    std::string Log() const { return dir.Read("pelorin.err"); }
    bool Logged(const std::string& value) const {
        return Log().find("Invalid shutdown entry in config file: " + value) != std::string::npos;
    }

    // Member initializers run before SetUp, so the fake clock already stands at 1 December 1999
    // noon. Tests that need another "now" call clock.clock.Set before building their entries.
    ScopedFakeClock clock{At(1999, 12, 1, 12, 0)};
    std::unique_ptr<ErrorLogger> logger;
    std::unique_ptr<Timers> timers;

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(ShutdownEventTest, SpecificGivesItsTwoMoments) {
    struct Case {
        const char* value;
        int status;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"12/24/99,17:30,12/25/99,8:00", 0, "12/24/1999 17:30:00", "12/25/1999 8:00:00"},
        // A wake-up time without seconds keeps the shutdown's.
        {"12/24/99,17:30:15,12/25/99,8:00", 0, "12/24/1999 17:30:15", "12/25/1999 8:00:15"},
        {"2/29/00,1:00,3/1/00,2:00:30", 0, "2/29/2000 1:00:00", "3/1/2000 2:00:30"}, // leap day
        {"1/2/2000,1:00,1/3/2000,2:00", 0, "1/2/2000 1:00:00", "1/3/2000 2:00:00"},  // full years
        {",,12/24/99,,17:30,,12/25/99,8:00,", 0, "12/24/1999 17:30:00", "12/25/1999 8:00:00"},
        // Wake-up before shutdown: taken as written.
        {"12/25/99,8:00,12/24/99,17:30", 0, "12/25/1999 8:00:00", "12/24/1999 17:30:00"},
        {"11/30/99,17:30,12/25/99,8:00", 113, "11/30/1999 17:30:00", "12/25/1999 8:00:00"},
        {"12/24/99,17:30,11/25/99,8:00", 113, "12/24/1999 17:30:00", "11/25/1999 8:00:00"},
    };
    // Beyond the printed moments, this checks that GetStartDate and GetEndTime return the very
    // objects held inside the start and end moments, not copies.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto e = Entry("Specific", c.value);
        EXPECT_EQ(e->GetStatus(), c.status);
        EXPECT_EQ(e->GetKind(), ShutdownEvent::ShutdownSpecific);
        EXPECT_EQ(Show(e->GetStart()), c.start);
        EXPECT_EQ(Show(e->GetEnd()), c.end);
        EXPECT_EQ(e->GetStartDate(), e->GetStart()->GetDate());
        EXPECT_EQ(e->GetEndTime(), e->GetEnd()->GetTime());
    }
    EXPECT_EQ(Log().find("Invalid"), std::string::npos); // 113 is not logged
}

TEST_F(ShutdownEventTest, BadEntriesAreRefusedAndLogged) {
    struct Case {
        const char* kind;
        const char* value;
        int status;
    };
    // Status 33 means too few fields, including an empty value. Status 112 means a field that
    // cannot be parsed: a short day name, a missing minute, an impossible date or time, an
    // overlong number, or a blank field.
    const Case cases[] = {
        {"Specific", "12/24/99,17:30,12/25/99", 33},
        {"Specific", "", 33},
        {"Specific", "12/24,17:30,12/25/99,8:00", 112},
        {"Specific", "12/24/99,17,12/25/99,8:00", 112},
        {"Specific", "2/29/99,17:30,3/1/99,8:00", 112}, // no leap day in 1999
        {"Specific", "12/24/99,24:00,12/25/99,8:00", 112},
        {"Specific", "13/1/99,1:00,12/25/99,8:00", 112},
        {"Specific", "12/24/99,99999999999999999999:30,12/25/99,8:00", 112},
        {"Specific", "12/24/99, ,12/25/99,8:00", 112},
        {"Daily", "FRI,18:00,MONDAY,7:00", 112},
        {"Daily", "FRIDAY,25:00,MONDAY,7:00", 112},
        {"Daily", "FRIDAY,18,MONDAY,7:00", 112},
        {"Daily", "FRIDAY,18:00:00:00,MONDAY,x", 112},
        {"Daily", "FRIDAY,18:00", 33},
        {"Monthly", "FRIDAY,18:00,MONDAY", 33},
        {"Monthly", "FUNDAY,18:00,MONDAY,7:00", 112},
        {"Monthly", "FRIDAY,18:00,MONDAY,7:61", 112},
    };
    // Every refused entry is logged with its value. Only non-Specific kinds are checked for a
    // missing start, since a Specific entry may keep a partly parsed moment.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.value);
        auto e = Entry(c.kind, c.value);
        EXPECT_EQ(e->GetStatus(), c.status);
        EXPECT_TRUE(Logged(c.value));
        if (e->GetKind() != ShutdownEvent::ShutdownSpecific) {
            EXPECT_EQ(e->GetStart(), nullptr);
        }
    }
}

// An unknown kind gives status 50 with no moments and no log line. A null attribute gives status
// 4.
TEST_F(ShutdownEventTest, UnknownKindWordsAndMissingEntries) {
    auto weekly = Entry("Weekly", "FRIDAY,18:00,MONDAY,7:00");
    EXPECT_EQ(weekly->GetStatus(), 50);
    EXPECT_EQ(weekly->GetKind(), ShutdownEvent::ShutdownNone);
    EXPECT_EQ(weekly->GetStart(), nullptr);
    EXPECT_EQ(weekly->GetStartDate(), nullptr);
    EXPECT_EQ(weekly->GetEndTime(), nullptr);
    EXPECT_EQ(Log().find("Invalid"), std::string::npos);
    ShutdownEvent none(nullptr);
    EXPECT_EQ(none.GetStatus(), 4);
    // Kind words in any case.
    EXPECT_EQ(Entry("sPECIFIC", "12/24/99,17:30,12/25/99,8:00")->GetStatus(), 0);
    EXPECT_EQ(Entry("DAILY", "friday,18:00,Monday,7:00")->GetKind(), ShutdownEvent::ShutdownDaily);
}

TEST_F(ShutdownEventTest, DailyTakesTheComingDaysAndMovesAnEarlierWakeUpAWeekOn) {
    struct Case {
        time_t now;
        const char* value;
        const char* start;
        const char* end;
    };
    // Trace of the third case: at Wednesday 10:00, a 10:00 shutdown is not yet past, so it falls
    // today. The wake-up at Wednesday 9:59:59 falls before it, so it moves a week on, to 2/3.
    const Case cases[] = {
        // Wednesday 27 January 2027, 10:00.
        {At(2027, 1, 27, 10, 0), "FRIDAY,18:00,MONDAY,7:00", "1/29/2027 18:00:00", "2/1/2027 7:00:00"},
        {At(2027, 1, 27, 10, 0), "MONDAY,18:00,FRIDAY,7:00", "2/1/2027 18:00:00", "2/5/2027 7:00:00"},
        // Today, later on; and today, already past.
        {At(2027, 1, 27, 10, 0), "WEDNESDAY,10:00,WEDNESDAY,9:59:59", "1/27/2027 10:00:00", "2/3/2027 9:59:59"},
        // Thursday 24 February 2028: the week on crosses a leap day.
        {At(2028, 2, 24, 10, 0), "MONDAY,18:00,SATURDAY,7:00", "2/28/2028 18:00:00", "3/4/2028 7:00:00"},
        // Thursday 30 December 1999: into the new year.
        {At(1999, 12, 30, 10, 0), "SATURDAY,18:00,FRIDAY,7:00", "1/1/2000 18:00:00", "1/7/2000 7:00:00"},
    };
    // The clock is set before each entry is built, because the next occurrences are computed from
    // "now" at construction.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        clock.clock.Set(c.now);
        auto e = Entry("Daily", c.value);
        EXPECT_EQ(e->GetStatus(), 0);
        EXPECT_EQ(Show(e->GetStart()), c.start);
        EXPECT_EQ(Show(e->GetEnd()), c.end);
    }
}

TEST_F(ShutdownEventTest, MonthlyTakesTheFirstSuchDayOfAMonth) {
    struct Case {
        time_t now;
        const char* value;
        const char* start;
        const char* end;
    };
    // The shutdown falls on the first such weekday of the coming month. The wake-up falls on the
    // first such weekday of a month that comes after the shutdown, which is why a first Monday
    // before the 7th pushes it into March.
    const Case cases[] = {
        // Wednesday 27 January 2027: the coming Sunday, the 31st, is no
        // first Sunday; the 7th of February is. February's first Monday,
        // the 1st, comes before it: the wake-up is the 1st of March.
        {At(2027, 1, 27, 10, 0), "SUNDAY,18:00,MONDAY,7:00", "2/7/2027 18:00:00", "3/1/2027 7:00:00"},
        {At(2027, 1, 27, 10, 0), "MONDAY,18:00,SUNDAY,7:00", "2/1/2027 18:00:00", "2/7/2027 7:00:00"},
        // Saturday 20 November 2027: December's first Friday is the 3rd, its
        // first Wednesday the 1st; the wake-up moves to January.
        {At(2027, 11, 20, 10, 0), "FRIDAY,18:00,WEDNESDAY,7:00", "12/3/2027 18:00:00", "1/1/2028 7:00:00"},
        // Saturday 1 January 2028 10:00: today is the first Saturday.
        {At(2028, 1, 1, 10, 0), "SATURDAY,11:00,SUNDAY,7:00", "1/1/2028 11:00:00", "1/2/2028 7:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        clock.clock.Set(c.now);
        auto e = Entry("Monthly", c.value);
        EXPECT_EQ(e->GetStatus(), 0);
        EXPECT_EQ(Show(e->GetStart()), c.start);
        EXPECT_EQ(Show(e->GetEnd()), c.end);
    }
}

// With the timer manager gone, both day-name kinds give status 46 and build no start. A Specific
// entry still parses with status 0.
TEST_F(ShutdownEventTest, WeeklyAndMonthlyNeedTheTimerManager) {
    timers.reset();
    for (const char* kind : {"Daily", "Monthly"}) {
        auto e = Entry(kind, "FRIDAY,18:00,MONDAY,7:00");
        EXPECT_EQ(e->GetStatus(), 46) << kind;
        EXPECT_EQ(e->GetStart(), nullptr);
    }
    EXPECT_EQ(Entry("Specific", "12/24/99,17:30,12/25/99,8:00")->GetStatus(), 0);
}

TEST_F(ShutdownEventTest, OrderingOfEntries) {
    clock.clock.Set(At(1999, 12, 1, 12, 0)); // a Wednesday
    auto early = Entry("Specific", "12/24/99,17:30,12/25/99,8:00");
    auto sameDayLater = Entry("Specific", "12/24/99,18:00,12/25/99,8:00");
    auto later = Entry("Specific", "12/28/99,8:00,12/29/99,8:00");
    // Precedes answers 1 only when the first entry's shutdown comes strictly before the other
    // entry's moment. An entry never precedes itself.
    EXPECT_EQ(early->Precedes(later.get()), 1);
    EXPECT_EQ(later->Precedes(early.get()), 0);
    EXPECT_EQ(early->Precedes(sameDayLater.get()), 1);
    EXPECT_EQ(sameDayLater->Precedes(early.get()), 0);
    EXPECT_EQ(early->Precedes(early.get()), 0);

    // Different kinds: the specific shutdown against the weekly wake-up.
    auto daily = Entry("Daily", "FRIDAY,18:00,MONDAY,7:00"); // 12/3 18:00 to 12/6 7:00
    EXPECT_EQ(Show(daily->GetEnd()), "12/6/1999 7:00:00");
    auto beforeWake = Entry("Specific", "12/6/99,6:00,12/7/99,8:00");
    auto afterWake = Entry("Specific", "12/6/99,8:00,12/7/99,8:00");
    EXPECT_EQ(beforeWake->Precedes(daily.get()), 1);
    EXPECT_EQ(daily->Precedes(beforeWake.get()), 0);
    EXPECT_EQ(afterWake->Precedes(daily.get()), 0);
    EXPECT_EQ(daily->Precedes(afterWake.get()), 1);

    // Once a shutdown is past, it precedes nothing.
    clock.clock.Set(At(1999, 12, 24, 18, 0));
    EXPECT_EQ(early->Precedes(later.get()), 0);
    EXPECT_EQ(sameDayLater->Precedes(later.get()), 0);
    clock.clock.Set(At(1999, 12, 24, 17, 59));
    EXPECT_EQ(sameDayLater->Precedes(later.get()), 1);
}

// An entry without moments, whether from an unknown kind or a bad daily value, and a null entry
// all give 0 in both directions.
TEST_F(ShutdownEventTest, OrderingWithAnEntryWithoutMomentsAnswersNo) {
    auto good = Entry("Specific", "12/24/99,17:30,12/25/99,8:00");
    auto badKind = Entry("Weekly", "x");
    auto badDaily = Entry("Daily", "FRI,18:00,MONDAY,7:00");
    for (const ShutdownEvent* bad : {badKind.get(), badDaily.get()}) {
        EXPECT_EQ(good->Precedes(bad), 0);
        EXPECT_EQ(bad->Precedes(good.get()), 0);
    }
    EXPECT_EQ(good->Precedes(nullptr), 0);
}

} // namespace
