// The process's one-shot timers, kept in expiry order, and the calendar
// steps of the shutdown schedule. UnixTimerManager fires them from its own
// cooperative task, UnixTimerLoop, once a second.
#pragma once

#include "foundation/sortlist.h"
#include "foundation/threadable.h"
#include "foundation/updateobj.h"

#include <ctime>
#include <memory>

class DateTimeObj;
class Event;
class Thread;
class TimeObj;
class Timer;
class WeekObj;

class TimerManager : public UpdateObj {
public:
    // Publishes itself in gTimerManager; the destructor clears it again.
    explicit TimerManager(Obj* owner);
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;
    ~TimerManager() override; // deletes every queued timer

    virtual int AddTimer(Timer* timer); // the manager owns it from now on
    virtual int CancelTimer(int id);    // unknown ids are ignored
    // Takes a queued timer out and deletes it; 5 (nothing done) when it is
    // not queued.
    virtual int RemoveTimer(Timer* timer);
    virtual int FireTimer(Timer* timer);
    virtual Timer* FindTimer(int id) const;
    virtual int KillTimer(int id); // as CancelTimer
    // Delivers a copy of event to target at the given moment (at once when it
    // is past). Returns the timer id, 0 (no timer) for a null argument.
    virtual int SetTimerAt(const DateTimeObj* when, const Event* event, UpdateObj* target);
    // Delivers a copy of event, with the timer id as extra 7035, to target
    // after seconds. Returns the id, 0 (no timer) for a null argument.
    virtual int SetTimer(int seconds, const Event* event, UpdateObj* target);
    virtual int Tick(int ms) = 0;

    time_t GetExpiry(int id) const; // 0 for an id that is not queued

    // The queued timer due first, or null.
    Timer* FirstTimer() const;
    // Takes the timer out of the queue without deleting it: the caller owns
    // it again. Null when it was not queued.
    Timer* DetachTimer(Timer* timer);

    // Calendar steps in local time: months 1-12, years since 1900, days of
    // the week 0 (Sunday) to 6. Null when an argument is null.
    static std::unique_ptr<DateTimeObj> NextDaily(const TimeObj* time, int leadSeconds);
    static std::unique_ptr<DateTimeObj> NextWeekly(const WeekObj* day, const TimeObj* time);
    static std::unique_ptr<DateTimeObj> NextMonthly(const WeekObj* day, const TimeObj* time);
    // One month overflow: a day past daysInMonth becomes day modulo
    // daysInMonth in the next month (December to January of the next year).
    static void NormalizeDate(int daysInMonth, int month, int& day, int& monthOut, int& yearOut);

    Obj* GetOwner() const { return owner_; }

private:
    std::unique_ptr<ProtectedSortedList> queue_;
    Obj* owner_;
};

class UnixTimerManager : public TimerManager {
public:
    // Starts its loop task on gProcessManager (status 46 when there is none):
    // interval 1 s, first run on the next pass.
    explicit UnixTimerManager(Obj* owner);
    ~UnixTimerManager() override;

    int Tick(int ms) override { return ms; } // firing happens in the loop task
    const char* GetName() const { return "UNIXTIMERMANAGER"; }

private:
    std::unique_ptr<Thread> thread_;
};

// Fires at most one due timer per run.
class UnixTimerLoop : public Threadable {
public:
    explicit UnixTimerLoop(TimerManager* manager);
    int Run() override;

private:
    TimerManager* manager_; // not owned
};
