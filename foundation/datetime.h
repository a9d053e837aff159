// Calendar value objects: a time of day, a day of the week, a date, their
// combination and a time-stamp. Constructors never fail: invalid input sets
// the status word to 112 and leaves the fields at 0. All times are local.
#pragma once

#include "foundation/obj.h"

#include <ctime>
#include <memory>
#include <string>

class TimeObj : public Obj {
public:
    TimeObj(); // the current local time
    // Status 112 (fields 0) unless 0-23, 0-59, 0-59.
    TimeObj(int hour, int minute, int second);
    // "h:mm AM|PM" as the time fields show it; no range check. Without the
    // word (or for null) the time is 0:00. The second is always 0.
    explicit TimeObj(const char* text);

    virtual int GetHour() const { return hour_; }
    virtual int GetMinute() const { return minute_; }
    virtual int GetSecond() const { return second_; }
    // Hour, then minute, then second; false for null.
    virtual bool IsEarlier(const TimeObj* other) const;

    void SetHour(int hour) { hour_ = hour; }
    void SetMinute(int minute) { minute_ = minute; }
    void SetSecond(int second) { second_ = second; }
    bool IsSameTime(const TimeObj* other) const;

private:
    int hour_ = 0;
    int minute_ = 0;
    int second_ = 0;
};

class WeekObj : public Obj {
public:
    WeekObj(); // today's day of the week
    // "SUNDAY" .. "SATURDAY" in any case; anything else is day 0, status 112.
    explicit WeekObj(const char* name);
    explicit WeekObj(int day) : day_(day) {} // no check

    int GetDay() const { return day_; }

private:
    int day_ = 0;
};

class DateObj : public Obj {
public:
    DateObj(); // today
    // year: years since 1900, or two digits (00-69 mean 2000-2069). Status 112
    // (fields 0) for a month outside 1-12 or a day outside 0 to the month's
    // length; day 0 is accepted.
    DateObj(int month, int day, int year);

    virtual int GetMonth() const { return month_; }
    virtual int GetDay() const { return day_; }
    virtual int GetYear() const { return year_; }
    virtual int DaysInThisMonth() const;
    // 0 for a month outside 1-12.
    virtual int DaysInMonth(int month, int year) const;
    virtual bool IsSameDate(const DateObj* other) const;
    virtual bool IsEarlier(const DateObj* other) const;
    // Days from other to this date; negative when this date is earlier.
    virtual int DaysFrom(const DateObj* other) const;

    void SetMonth(int month) { month_ = month; }
    void SetDay(int day) { day_ = day; }
    void SetYear(int year) { year_ = year; }

    static bool IsLeapYear(int year); // years since 1900

private:
    int month_ = 0;
    int day_ = 0;
    int year_ = 0;
};

class DateTimeObj : public Obj {
public:
    DateTimeObj(); // now
    // Status 112 when the date or the time is invalid.
    DateTimeObj(int month, int day, int year, int hour, int minute, int second);
    DateTimeObj(const DateTimeObj& other); // keeps the other's status
    DateTimeObj& operator=(const DateTimeObj&) = delete;

    virtual bool IsEarlier(const DateTimeObj* other) const;
    // Milliseconds until this moment, 0 once it is past.
    virtual long long MillisUntil() const;
    // Seconds until this moment (negative when past), clamped to int.
    virtual int SecondsUntil() const;

    DateObj* GetDate() const { return date_.get(); }
    TimeObj* GetTime() const { return time_.get(); }

private:
    time_t ToTime() const;

    std::unique_ptr<DateObj> date_;
    std::unique_ptr<TimeObj> time_;
};

class TimeStamp : public Obj {
public:
    TimeStamp(); // now
    int ClassId() const override { return classid::TimeStamp; }
    bool IsEqual(const Obj* other) const override; // same time

    time_t GetTime() const { return time_; }
    // The local time as "%d%b%y %H:%M:%S" (at most 18 characters).
    std::string ToString() const;

private:
    time_t time_;
};
