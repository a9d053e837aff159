/*
 * Checks the date and time value types against a fake clock held at kStart, with the time zone
 * forced to UTC. DateObj stores years counted from 1900 and adds 100 to years below 70. Invalid
 * dates and times zero every field and set rc::InvalidValue. DateTimeObj pairs a date and a time
 * that it owns, TimeStamp captures the clock at construction, and WeekObj maps day names to
 * numbers with Sunday as 0.
 */
#include "foundation/datetime.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

constexpr time_t kStart = 1736935200; // Wednesday 15 January 2025, 10:00:00 UTC

class DateTime : public ::testing::Test {
protected:
    // Forcing UTC makes kStart's local-time fields come out as 10:00 on 15 January on any machine,
    // and tzset makes the C library pick up the new TZ.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ScopedFakeClock fake{kStart};
};

// Years below 70 gain 100: 0 becomes 100 (2000, a leap year by the 400 rule) and 24 becomes 124.
// Year 200 (2100) is not a leap year, so 2/29 fails. Months must be 1 to 12, and days must not
// exceed the month's length.
TEST_F(DateTime, DateValidity) {
    const struct {
        int month, day, year;
        int status;
        int storedYear; // when valid
    } cases[] = {
        {2, 29, 0, 0, 100},     // 2000: divisible by 400
        {2, 29, 100, 0, 100},   // already counted from 1900
        {2, 29, 99, rc::InvalidValue, 0},
        {2, 29, 0 + 24, 0, 124}, // 2024
        {2, 29, 200, rc::InvalidValue, 0}, // 2100: divisible by 100 only
        {2, 28, 69, 0, 169},    // 69 is 2069
        {1, 1, 70, 0, 70},      // 70 is 1970
        {13, 1, 99, rc::InvalidValue, 0},
        {0, 1, 99, rc::InvalidValue, 0},
        {4, 31, 99, rc::InvalidValue, 0},
        {4, 30, 99, 0, 99},
        {12, 31, 125, 0, 125},
        {1, 0, 125, 0, 125},    // day 0 passes the check
        {-1, 10, 125, rc::InvalidValue, 0},
        {INT_MIN, 10, 125, rc::InvalidValue, 0},
        {3, -1, 125, rc::InvalidValue, 0},
        {3, INT_MIN, 125, rc::InvalidValue, 0},
        {3, 32, 125, rc::InvalidValue, 0},
    };
    for (const auto& c : cases) {
        DateObj d(c.month, c.day, c.year);
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << "/" << c.year);
        EXPECT_EQ(d.GetStatus(), c.status);
        if (c.status == 0) {
            EXPECT_EQ(d.GetMonth(), c.month);
            EXPECT_EQ(d.GetDay(), c.day);
            EXPECT_EQ(d.GetYear(), c.storedYear);
        } else {
            EXPECT_EQ(d.GetMonth(), 0);
            EXPECT_EQ(d.GetDay(), 0);
            EXPECT_EQ(d.GetYear(), 0);
        }
    }
}

// DaysInMonth takes a year counted from 1900: 124 and 100 are leap years and 0 (1900) is not.
// Months outside 1 to 12 give 0. The setters store unchecked values, and DaysInThisMonth then
// reports 0.
TEST_F(DateTime, MonthLengths) {
    DateObj d(1, 1, 125);
    const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(d.DaysInMonth(m, 125), common[m - 1]) << m;
    EXPECT_EQ(d.DaysInMonth(2, 124), 29);
    EXPECT_EQ(d.DaysInMonth(2, 100), 29);
    EXPECT_EQ(d.DaysInMonth(2, 0), 28); // 1900
    for (int m : {0, 13, -1, INT_MAX, INT_MIN}) EXPECT_EQ(d.DaysInMonth(m, 125), 0) << m;
    d.SetMonth(2);
    d.SetYear(124);
    EXPECT_EQ(d.DaysInThisMonth(), 29);
    d.SetMonth(40);
    EXPECT_EQ(d.DaysInThisMonth(), 0);
}

// Hours must be 0 to 23 and minutes and seconds 0 to 59; any negative field fails.
TEST_F(DateTime, TimeValidity) {
    const struct {
        int h, m, s;
        bool valid;
    } cases[] = {
        {24, 0, 0, false}, {23, 60, 0, false}, {23, 59, 60, false}, {23, 59, 59, true},
        {0, 0, 0, true},   {-1, 0, 0, false},  {0, -1, 0, false},   {0, 0, -1, false},
        {INT_MIN, 0, 0, false},
    };
    for (const auto& c : cases) {
        TimeObj t(c.h, c.m, c.s);
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
        EXPECT_EQ(t.GetStatus(), c.valid ? 0 : static_cast<int>(rc::InvalidValue));
        EXPECT_EQ(t.GetHour(), c.valid ? c.h : 0);
        EXPECT_EQ(t.GetMinute(), c.valid ? c.m : 0);
        EXPECT_EQ(t.GetSecond(), c.valid ? c.s : 0);
    }
}

// Texts read as h:mm followed by a word matched without regard to case. 12 AM becomes hour 0, PM
// adds 12 to hours below 12, and leading blanks are skipped. Any other word leaves the hour as
// written. A text with no word or no colon leaves 0:00, and the status stays 0 even then.
TEST_F(DateTime, TwelveHourTexts) {
    const struct {
        const char* text;
        int h, m;
    } cases[] = {
        {"12:15 am", 0, 15}, {"12:15 PM", 12, 15}, {"1:05 pm", 13, 5},  {"10:30", 0, 0},
        {"11:59 PM", 23, 59}, {"12:00 AM", 0, 0},  {"9:45 AM", 9, 45}, {"7:10 xx", 7, 10},
        {"  3:07   Pm", 15, 7}, {"", 0, 0},         {"abc", 0, 0},       {"5 PM", 0, 0},
        {"4:20 PMXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 4, 20}, // the word is cut, then is not "PM"
    };
    for (const auto& c : cases) {
        TimeObj t(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.m);
        EXPECT_EQ(t.GetSecond(), 0);
        EXPECT_EQ(t.GetStatus(), 0);
    }
    TimeObj none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.GetHour(), 0);
}

// IsEarlier compares the hour, then the minute, then the second, and is false for null. IsEqual
// tests identity, so equal fields are not enough.
TEST_F(DateTime, TimeComparison) {
    TimeObj a(10, 0, 0), b(10, 0, 1), c(9, 59, 59), d(10, 1, 0), same(10, 0, 0);
    EXPECT_TRUE(a.IsEarlier(&b));
    EXPECT_FALSE(b.IsEarlier(&a));
    EXPECT_TRUE(c.IsEarlier(&a));
    EXPECT_TRUE(a.IsEarlier(&d));
    EXPECT_FALSE(a.IsEarlier(&same));
    EXPECT_TRUE(a.IsSameTime(&same));
    EXPECT_FALSE(a.IsSameTime(&b));
    EXPECT_FALSE(a.IsEarlier(nullptr));
    EXPECT_FALSE(a.IsEqual(&same)) << "identity";
    a.SetSecond(1);
    EXPECT_TRUE(a.IsSameTime(&b));
}

// Only full day names count, in any case. Abbreviations, empty text and longer words give day 0
// and rc::InvalidValue. The int constructor stores 9 unchecked.
TEST_F(DateTime, WeekDays) {
    const struct {
        const char* text;
        int day;
        int status;
    } cases[] = {
        {"friday", 5, 0},  {"SUNDAY", 0, 0},    {"Saturday", 6, 0},         {"wEdNeSdAy", 3, 0},
        {"FRI", 0, rc::InvalidValue}, {"", 0, rc::InvalidValue}, {"Fridays", 0, rc::InvalidValue},
    };
    for (const auto& c : cases) {
        WeekObj w(c.text);
        EXPECT_EQ(w.GetDay(), c.day) << c.text;
        EXPECT_EQ(w.GetStatus(), c.status) << c.text;
    }
    EXPECT_EQ(WeekObj(static_cast<const char*>(nullptr)).GetStatus(), rc::InvalidValue);
    EXPECT_EQ(WeekObj(9).GetDay(), 9);
    EXPECT_EQ(WeekObj().GetDay(), 3) << "the fake clock's Wednesday";
}

// 3723500 ms is 1 h 2 min 3.5 s, so the clock reads 11:02:03 with the half second dropped. A
// DateTimeObj built with no arguments takes the current moment, so it is 0 seconds away.
TEST_F(DateTime, NowFromTheClock) {
    DateObj today;
    EXPECT_EQ(today.GetMonth(), 1);
    EXPECT_EQ(today.GetDay(), 15);
    EXPECT_EQ(today.GetYear(), 125);
    TimeObj now;
    EXPECT_EQ(now.GetHour(), 10);
    fake.clock.AdvanceMs(3723500);
    TimeObj later;
    EXPECT_EQ(later.GetHour(), 11);
    EXPECT_EQ(later.GetMinute(), 2);
    EXPECT_EQ(later.GetSecond(), 3);
    DateTimeObj both;
    EXPECT_EQ(both.GetDate()->GetDay(), 15);
    EXPECT_EQ(both.GetTime()->GetMinute(), 2);
    EXPECT_EQ(both.SecondsUntil(), 0);
}

// DaysFrom counts days from the argument to the receiver and is negative when the argument is
// later. From 12/30/99 to 1/2/0 is 3 (Dec 31, Jan 1, Jan 2), since 0 and 100 both mean 2000. 1461
// is three common years plus 2024, and 17897 is 49 times 365 plus the 12 leap days from 1980 to
// 2024.
TEST_F(DateTime, DateComparisonAndDaysFrom) {
    DateObj dec30(12, 30, 99), jan2(1, 2, 0), other(1, 2, 100);
    EXPECT_EQ(jan2.DaysFrom(&dec30), 3);
    EXPECT_EQ(dec30.DaysFrom(&jan2), -3);
    EXPECT_TRUE(dec30.IsEarlier(&jan2));
    EXPECT_FALSE(jan2.IsEarlier(&dec30));
    EXPECT_TRUE(jan2.IsSameDate(&other));
    EXPECT_FALSE(jan2.IsEarlier(&other));
    EXPECT_EQ(jan2.DaysFrom(&other), 0);

    const struct {
        int m1, d1, y1, m2, d2, y2;
        int days; // from the second to the first
    } cases[] = {
        {3, 20, 125, 3, 5, 125, 15},     // same month
        {3, 1, 124, 2, 1, 124, 29},      // leap February
        {3, 1, 125, 2, 1, 125, 28},
        {12, 31, 124, 1, 1, 124, 365},   // within a leap year
        {1, 1, 126, 1, 1, 125, 365},
        {1, 1, 125, 1, 1, 121, 1461},    // 2021-2025 spans 2024
        {3, 1, 101, 2, 28, 100, 367},    // 2000-02-28 to 2001-03-01
        {7, 4, 125, 7, 4, 76, 17897},    // 1976-07-04 to 2025-07-04
        {1, 0, 125, 12, 31, 124, 0},     // day 0 is the last of the month before
    };
    for (const auto& c : cases) {
        DateObj a(c.m1, c.d1, c.y1), b(c.m2, c.d2, c.y2);
        SCOPED_TRACE(testing::Message() << c.m2 << "/" << c.d2 << "/" << c.y2 << " to " << c.m1 << "/" << c.d1
                                        << "/" << c.y1);
        ASSERT_EQ(a.GetStatus(), 0);
        ASSERT_EQ(b.GetStatus(), 0);
        EXPECT_EQ(a.DaysFrom(&b), c.days);
        EXPECT_EQ(b.DaysFrom(&a), -c.days);
    }
    EXPECT_EQ(jan2.DaysFrom(nullptr), 0);
    EXPECT_FALSE(jan2.IsEarlier(nullptr));

    // Unchecked fields never index past the month table or loop for long.
    DateObj wild(1, 1, 125);
    wild.SetMonth(INT_MAX);
    wild.SetYear(INT_MAX);
    wild.SetDay(INT_MIN);
    (void)wild.DaysFrom(&jan2);
    (void)jan2.DaysFrom(&wild);
}

// Against kStart, 10:00:30 on the same day is 30 s or 30000 ms ahead. If either part is invalid
// the whole object is rc::InvalidValue, and a bad time is zeroed. A copy gets its own date and
// time objects. IsEarlier compares the date first and then the time.
TEST_F(DateTime, DateTimeParts) {
    DateTimeObj good(1, 15, 125, 10, 0, 30);
    EXPECT_EQ(good.GetStatus(), 0);
    EXPECT_EQ(good.SecondsUntil(), 30);
    EXPECT_EQ(good.MillisUntil(), 30000);

    DateTimeObj badDate(2, 30, 125, 10, 0, 0), badTime(1, 15, 125, 24, 0, 0);
    EXPECT_EQ(badDate.GetStatus(), rc::InvalidValue);
    EXPECT_EQ(badTime.GetStatus(), rc::InvalidValue);
    EXPECT_EQ(badTime.GetTime()->GetHour(), 0);

    DateTimeObj copy(good), badCopy(badDate);
    EXPECT_NE(copy.GetDate(), good.GetDate()) << "own parts";
    EXPECT_TRUE(copy.GetDate()->IsSameDate(good.GetDate()));
    EXPECT_TRUE(copy.GetTime()->IsSameTime(good.GetTime()));
    EXPECT_EQ(badCopy.GetStatus(), rc::InvalidValue);

    DateTimeObj earlierDay(1, 14, 125, 23, 0, 0), sameDayLater(1, 15, 125, 10, 0, 31);
    EXPECT_TRUE(earlierDay.IsEarlier(&good));
    EXPECT_FALSE(good.IsEarlier(&earlierDay));
    EXPECT_TRUE(good.IsEarlier(&sameDayLater));
    EXPECT_FALSE(sameDayLater.IsEarlier(&good));
    EXPECT_FALSE(good.IsEarlier(&copy));
    EXPECT_FALSE(good.IsEarlier(nullptr));
}

TEST_F(DateTime, PastAndFarMoments) {
    // A moment in the past gives negative seconds, but its milliseconds stop at 0.
    DateTimeObj past(1, 15, 125, 9, 59, 0);
    EXPECT_EQ(past.SecondsUntil(), -60);
    EXPECT_EQ(past.MillisUntil(), 0);

    // 40 days ahead overflows 32-bit milliseconds.
    DateTimeObj far(2, 24, 125, 10, 0, 0);
    EXPECT_EQ(far.SecondsUntil(), 40 * 86400);
    EXPECT_EQ(far.MillisUntil(), 40LL * 86400 * 1000);

    // Beyond the range of an int of seconds: clamped, not wrapped.
    DateTimeObj distant(1, 1, 200, 0, 0, 0); // 2100
    EXPECT_EQ(distant.SecondsUntil(), INT_MAX);
    EXPECT_GT(distant.MillisUntil(), static_cast<long long>(INT_MAX) * 1000);
}

// A TimeStamp holds the clock's second at construction and prints as day, month abbreviation,
// two-digit year and time. Two stamps taken in the same second are equal, while other classes and
// null are not.
TEST_F(DateTime, TimeStamps) {
    TimeStamp a;
    EXPECT_EQ(a.GetTime(), kStart);
    EXPECT_EQ(a.ClassId(), 96);
    EXPECT_EQ(a.ToString(), "15Jan25 10:00:00");
    TimeStamp b;
    EXPECT_TRUE(a.IsEqual(&b));
    fake.clock.Advance(1);
    TimeStamp c;
    EXPECT_FALSE(a.IsEqual(&c));
    EXPECT_EQ(c.ToString(), "15Jan25 10:00:01");
    Obj plain;
    EXPECT_FALSE(a.IsEqual(&plain));
    EXPECT_FALSE(a.IsEqual(nullptr));
}

} // namespace
