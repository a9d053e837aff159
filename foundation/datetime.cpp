/*
 * Provides time of day, weekday, calendar date and their combination, all read from the
 * replaceable clock through localtime_r so tests control the current moment. Years are kept as
 * years since 1900, as struct tm keeps them, and months run from 1 to 12. Invalid constructor
 * arguments set status InvalidValue and leave the fields as initialized. DateTimeObj turns its
 * parts into a time_t with mktime for countdowns.
 */
#include "foundation/datetime.h"

#include "foundation/clock.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <strings.h>

namespace {

struct tm LocalNow() {
    time_t now = ClockNow();
    struct tm t{};
    localtime_r(&now, &t);
    return t;
}

// Saturates rather than wraps, e.g. 3000000000 becomes INT_MAX.
int ClampToInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Reads an optionally signed decimal number as "%d" would; false when none.
bool ReadInt(const char*& p, int* out) {
    char* end = nullptr;
    // strtol skips leading blanks and accepts a sign, as %d does; values out of int range are
    // clamped.
    long v = strtol(p, &end, 10);
    if (end == p) return false;
    *out = ClampToInt(v);
    p = end;
    return true;
}

// Rounds toward negative infinity, unlike /: FloorDiv(-1, 4) is -1 where -1/4 is 0, which keeps
// the leap count right for negative years.
long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

} // namespace

// ---- TimeObj

TimeObj::TimeObj() {
    struct tm t = LocalNow();
    hour_ = t.tm_hour;
    minute_ = t.tm_min;
    second_ = t.tm_sec;
}

TimeObj::TimeObj(int hour, int minute, int second) {
    // Out-of-range parts set the status and leave the fields as initialized.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        SetStatus(rc::InvalidValue);
        return;
    }
    hour_ = hour;
    minute_ = minute;
    second_ = second;
}

TimeObj::TimeObj(const char* text) {
    if (!text) return;
    // Same reading as "%d:%d %15s": hour, colon, minute, then one word.
    const char* p = text;
    int hour = 0, minute = 0;
    // Any failure before the word returns with the fields untouched, so "7" or "7-30 PM" reads as
    // nothing.
    if (!ReadInt(p, &hour) || *p != ':') return;
    ++p;
    if (!ReadInt(p, &minute)) return;
    while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
    char word[16];
    size_t n = 0;
    // At most 15 characters of the word are kept, as %15s would keep.
    while (p[n] && !isspace(static_cast<unsigned char>(p[n])) && n < sizeof word - 1) {
        word[n] = p[n];
        ++n;
    }
    word[n] = '\0';
    if (n == 0) return; // no word: the time stays 0:00
    // Example: "12:30 PM" stays 12, "1:05 pm" becomes 13 and "12:10 AM" becomes 0; any other word
    // keeps the hour as read.
    if (strcasecmp(word, "PM") == 0 && hour <= 11) hour += 12;
    else if (strcasecmp(word, "AM") == 0 && hour == 12) hour = 0;
    hour_ = hour;
    minute_ = minute;
}

bool TimeObj::IsEarlier(const TimeObj* other) const {
    if (!other) return false;
    if (GetHour() != other->GetHour()) return GetHour() < other->GetHour();
    if (GetMinute() != other->GetMinute()) return GetMinute() < other->GetMinute();
    return GetSecond() < other->GetSecond();
}

bool TimeObj::IsSameTime(const TimeObj* other) const {
    return other && GetHour() == other->GetHour() && GetMinute() == other->GetMinute() &&
           GetSecond() == other->GetSecond();
}

// ---- WeekObj

WeekObj::WeekObj() : day_(LocalNow().tm_wday) {}

WeekObj::WeekObj(const char* name) {
    static const char* const kNames[7] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                          "THURSDAY", "FRIDAY", "SATURDAY"};
    if (name) {
        for (int i = 0; i < 7; ++i) {
            if (strcasecmp(name, kNames[i]) == 0) {
                day_ = i;
                return;
            }
        }
    }
    SetStatus(rc::InvalidValue);
}

// ---- DateObj

DateObj::DateObj() {
    struct tm t = LocalNow();
    month_ = t.tm_mon + 1;
    day_ = t.tm_mday;
    year_ = t.tm_year;
}

DateObj::DateObj(int month, int day, int year) {
    // Years below 70 are taken as the 2000s: 5 becomes 105, i.e. 2005, while 70 to 99 stay in the
    // 1900s. A day of 0 is accepted.
    if (year < 70) year += 100;
    if (month < 1 || month > 12 || day < 0 || day > DaysInMonth(month, year)) {
        SetStatus(rc::InvalidValue);
        return;
    }
    month_ = month;
    day_ = day;
    year_ = year;
}

bool DateObj::IsLeapYear(int year) {
    // The stored year counts from 1900, so 100 is tested as 2000, a leap year, and 200 as 2100,
    // which is not.
    long long y = 1900LL + year;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DateObj::DaysInMonth(int month, int year) const {
    if (month < 1 || month > 12) return 0;
    if (month == 2 && IsLeapYear(year)) return 29;
    return kMonthDays[month - 1];
}

int DateObj::DaysInThisMonth() const { return DaysInMonth(GetMonth(), GetYear()); }

bool DateObj::IsSameDate(const DateObj* other) const {
    return other && GetYear() == other->GetYear() && GetMonth() == other->GetMonth() &&
           GetDay() == other->GetDay();
}

bool DateObj::IsEarlier(const DateObj* other) const {
    if (!other) return false;
    // Comparing as unsigned puts negative fields after every non-negative one.
    auto u = [](int v) { return static_cast<unsigned>(v); };
    if (GetYear() != other->GetYear()) return u(GetYear()) < u(other->GetYear());
    if (GetMonth() != other->GetMonth()) return u(GetMonth()) < u(other->GetMonth());
    return u(GetDay()) < u(other->GetDay());
}

int DateObj::DaysFrom(const DateObj* other) const {
    if (!other) return 0;
    // The month-by-month count (rest of the other's month and year, whole
    // years between, this year's months before this one, this day) is the
    // difference of the two day numbers; counted in closed form so a far year
    // costs nothing, and with month lengths bounded for unchecked fields.
    auto ordinal = [this](const DateObj* d) {
        // Counts the days before 1 January of the date's year, with y the whole years before it;
        // for year 101 (2001), y is 2000 and days is 730485.
        long long y = 1900LL + d->GetYear() - 1;
        long long days = 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
        int month = d->GetMonth();
        // The m <= 12 bound keeps the loop to one year's months for month fields out of range.
        for (int m = 1; m < month && m <= 12; ++m) days += DaysInMonth(m, d->GetYear());
        return days + d->GetDay();
    };
    // Example: March 1 minus February 28 of year 100 gives 2, counting February 29.
    return ClampToInt(ordinal(this) - ordinal(other));
}

// ---- DateTimeObj

DateTimeObj::DateTimeObj() {
    // One reading of the clock, so date and time never straddle midnight.
    struct tm t = LocalNow();
    date_ = std::make_unique<DateObj>(t.tm_mon + 1, t.tm_mday, t.tm_year);
    // tm_sec can reach 60 in a leap second, which TimeObj would reject, so it is held to 59.
    time_ = std::make_unique<TimeObj>(t.tm_hour, t.tm_min, t.tm_sec > 59 ? 59 : t.tm_sec);
}

DateTimeObj::DateTimeObj(int month, int day, int year, int hour, int minute, int second)
    : date_(std::make_unique<DateObj>(month, day, year)),
      time_(std::make_unique<TimeObj>(hour, minute, second)) {
    // A failure in either part marks the whole object, while each part keeps its own status.
    if (date_->GetStatus() != 0 || time_->GetStatus() != 0) SetStatus(rc::InvalidValue);
}

// The parts are rebuilt from their values, so their statuses are recomputed rather than copied.
DateTimeObj::DateTimeObj(const DateTimeObj& other)
    : Obj(other),
      date_(std::make_unique<DateObj>(other.date_->GetMonth(), other.date_->GetDay(),
                                      other.date_->GetYear())),
      time_(std::make_unique<TimeObj>(other.time_->GetHour(), other.time_->GetMinute(),
                                      other.time_->GetSecond())) {}

bool DateTimeObj::IsEarlier(const DateTimeObj* other) const {
    if (!other) return false;
    if (date_->IsEarlier(other->date_.get())) return true;
    if (!date_->IsSameDate(other->date_.get())) return false;
    return time_->IsEarlier(other->time_.get());
}

time_t DateTimeObj::ToTime() const {
    struct tm t{};
    t.tm_mon = date_->GetMonth() - 1;
    t.tm_mday = date_->GetDay();
    t.tm_year = date_->GetYear();
    t.tm_hour = time_->GetHour();
    t.tm_min = time_->GetMinute();
    t.tm_sec = time_->GetSecond();
    // tm_isdst of -1 lets mktime decide daylight saving; the year is already counted from 1900, as
    // mktime expects.
    t.tm_isdst = -1;
    return mktime(&t);
}

int DateTimeObj::SecondsUntil() const {
    return ClampToInt(static_cast<long long>(ToTime()) - static_cast<long long>(ClockNow()));
}

long long DateTimeObj::MillisUntil() const {
    long long seconds = static_cast<long long>(ToTime()) - static_cast<long long>(ClockNow());
    // A moment now or in the past gives 0, never a negative wait, whereas SecondsUntil can go
    // negative.
    return seconds > 0 ? seconds * 1000 : 0;
}

// ---- TimeStamp

TimeStamp::TimeStamp() : time_(ClockNow()) {}

bool TimeStamp::IsEqual(const Obj* other) const {
    const TimeStamp* that = SameKind<TimeStamp>(this, other);
    return that && that->time_ == time_;
}

std::string TimeStamp::ToString() const {
    struct tm t{};
    localtime_r(&time_, &t);
    char buf[19];
    // With English month names the text is two-digit day, three-letter month, two-digit year and
    // then hh:mm:ss, which is 16 characters plus the NUL. When strftime runs out of room the text
    // is empty.
    if (strftime(buf, sizeof buf, "%d%b%y %H:%M:%S", &t) == 0) buf[0] = '\0';
    return buf;
}
