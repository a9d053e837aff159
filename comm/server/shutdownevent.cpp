#include "comm/server/shutdownevent.h"

#include "foundation/errlogger.h"
#include "foundation/globals.h"
#include "foundation/tattribute.h"
#include "foundation/timermgr.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The fields of a value, split at "," with empty fields skipped.
std::vector<std::string> Fields(const char* value) {
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = value ? value : ""; ; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!field.empty()) fields.push_back(field);
            field.clear();
            if (*p == '\0') break;
        } else {
            field += *p;
        }
    }
    return fields;
}

void LogInvalid(const char* value) {
    std::string text = "Invalid shutdown entry in config file: ";
    text += value ? value : "";
    LogErrorText(text.c_str(), __FILE__, __LINE__, 0);
}

// The fields of an entry: false, the entry logged, when fewer than the four
// of every kind (day or date, time, day or date, time) came.
bool EntryFields(const char* value, std::vector<std::string>& f) {
    f = Fields(value);
    if (f.size() >= 4) return true;
    LogInvalid(value);
    return false;
}

// Years as the entry writes them: two digits (below 70 meaning 2000 and
// later) or years since 1900, as DateObj takes them; a full year such as
// 2027 is taken as that year, not as the year 3927.
int EntryYear(int year) { return year >= 1900 ? year - 1900 : year; }

struct Clock3 {
    int a = 0, b = 0, c = 0;
};

// Up to three numbers separated by sep, read as "%d<sep>%d<sep>%d" reads
// them (a number out of int's range is clamped rather than left to
// sscanf); the count read, -1 for a field with nothing but blanks.
int Read3(const std::string& field, char sep, Clock3& n) {
    int* slots[3] = {&n.a, &n.b, &n.c};
    const char* p = field.c_str();
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*p != sep) break;
            ++p;
        }
        char* end = nullptr;
        errno = 0;
        long v = strtol(p, &end, 10);
        if (end == p) {
            if (i == 0) {
                while (isspace(static_cast<unsigned char>(*p))) ++p;
                return *p ? 0 : -1;
            }
            break;
        }
        *slots[i] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
        ++count;
        p = end;
    }
    return count;
}

bool TwoOrThree(int count) { return count == 2 || count == 3; }

using NextMoment = std::unique_ptr<DateTimeObj> (*)(const WeekObj*, const TimeObj*);

// A daily or monthly entry: "day,time,day,time", each day a weekday and each
// time with or without seconds. Both days and times are checked before the
// next moments are reckoned: one out of range would otherwise be reckoned as
// Sunday or midnight without a word. 0 with start and end set; 33 too few
// fields, 112 a day or time not valid, 46 without a timer manager (whose
// calendar reckons the moments).
int ParseRepeating(const char* value, NextMoment next, std::unique_ptr<DateTimeObj>& start,
                   std::unique_ptr<DateTimeObj>& end) {
    std::vector<std::string> f;
    if (!EntryFields(value, f)) return rc::BadReply;
    Clock3 t1, t2;
    int n2 = Read3(f[1], ':', t1);
    int n4 = Read3(f[3], ':', t2);
    WeekObj day1(f[0].c_str()), day2(f[2].c_str());
    TimeObj time1(t1.a, t1.b, t1.c), time2(t2.a, t2.b, t2.c);
    if (day1.GetStatus() != rc::Ok || day2.GetStatus() != rc::Ok || time1.GetStatus() != rc::Ok ||
        time2.GetStatus() != rc::Ok || !TwoOrThree(n2) || !TwoOrThree(n4)) {
        LogInvalid(value);
        return rc::InvalidValue;
    }
    if (!gTimerManager) return rc::NotAvailable;
    start = next(&day1, &time1);
    end = next(&day2, &time2);
    if (!start || !end) return rc::NotAvailable;
    return rc::Ok;
}

} // namespace

ShutdownEvent::ShutdownEvent(const TAttribute* entry) {
    if (!entry) {
        SetStatus(rc::NullArgument);
        return;
    }
    const char* word = entry->GetName() ? entry->GetName() : "";
    int result = rc::BadScheduleKind;
    if (strcasecmp(word, "Specific") == 0) {
        kind_ = ShutdownSpecific;
        result = ParseSpecific(entry->GetValue());
    } else if (strcasecmp(word, "Daily") == 0) {
        kind_ = ShutdownDaily;
        result = ParseDaily(entry->GetValue());
    } else if (strcasecmp(word, "Monthly") == 0) {
        kind_ = ShutdownMonthly;
        result = ParseMonthly(entry->GetValue());
    }
    SetStatus(result);
}

int ShutdownEvent::ParseSpecific(const char* value) {
    std::vector<std::string> f;
    if (!EntryFields(value, f)) return rc::BadReply;
    // One set of numbers for both moments: a wake-up time without seconds
    // keeps the shutdown's.
    Clock3 date, time;
    int n1 = Read3(f[0], '/', date);
    int n2 = Read3(f[1], ':', time);
    start_ = std::make_unique<DateTimeObj>(date.a, date.b, EntryYear(date.c), time.a, time.b, time.c);
    int n3 = Read3(f[2], '/', date);
    int n4 = Read3(f[3], ':', time);
    end_ = std::make_unique<DateTimeObj>(date.a, date.b, EntryYear(date.c), time.a, time.b, time.c);
    if (start_->GetStatus() != rc::Ok || end_->GetStatus() != rc::Ok || n1 != 3 || n3 != 3 || !TwoOrThree(n2) ||
        !TwoOrThree(n4)) {
        LogInvalid(value);
        return rc::InvalidValue;
    }
    DateTimeObj now;
    if (start_->IsEarlier(&now) || end_->IsEarlier(&now)) return rc::NotInFuture;
    return rc::Ok;
}

int ShutdownEvent::ParseDaily(const char* value) {
    int result = ParseRepeating(value, &TimerManager::NextWeekly, start_, end_);
    if (result != rc::Ok) return result;
    if (end_->IsEarlier(start_.get())) {
        DateObj* d = end_->GetDate();
        int day = d->GetDay() + 7, month = d->GetMonth(), year = d->GetYear();
        TimerManager::NormalizeDate(d->DaysInThisMonth(), d->GetMonth(), day, month, year);
        d->SetDay(day);
        d->SetMonth(month);
        d->SetYear(year);
    }
    return rc::Ok;
}

int ShutdownEvent::ParseMonthly(const char* value) {
    int result = ParseRepeating(value, &TimerManager::NextMonthly, start_, end_);
    if (result != rc::Ok) return result;
    if (end_->IsEarlier(start_.get())) {
        DateObj* d = end_->GetDate();
        int month = d->GetMonth() + 1, year = d->GetYear();
        if (month > 12) {
            month = 1;
            ++year;
        }
        d->SetMonth(month);
        d->SetYear(year);
        // The first days of a month exist in every month; kept safe all
        // the same.
        int last = d->DaysInMonth(month, year);
        if (d->GetDay() > last) d->SetDay(last);
    }
    return rc::Ok;
}

int ShutdownEvent::Precedes(const ShutdownEvent* other) const {
    if (!other || !GetStartDate() || !GetStartTime()) return 0;
    DateTimeObj now;
    if (!now.IsEarlier(start_.get())) return 0;
    if (kind_ == other->kind_) {
        if (!other->GetStartDate() || !other->GetStartTime()) return 0;
        if (GetStartDate()->IsEarlier(other->GetStartDate())) return 1;
        return GetStartDate()->IsSameDate(other->GetStartDate()) &&
                       GetStartTime()->IsEarlier(other->GetStartTime())
                   ? 1
                   : 0;
    }
    const ShutdownEvent* a = kind_ < other->kind_ ? this : other;
    const ShutdownEvent* b = a == this ? other : this;
    if (!a->GetStartDate() || !a->GetStartTime() || !b->GetEndDate() || !b->GetEndTime()) return 0;
    int r = a->GetStartDate()->IsEarlier(b->GetEndDate()) ||
                    (a->GetStartDate()->IsSameDate(b->GetEndDate()) &&
                     a->GetStartTime()->IsEarlier(b->GetEndTime()))
                ? 1
                : 0;
    return a == this ? r : !r;
}
