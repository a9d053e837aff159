/*
 * Keeps the process's timers in a sorted queue that the manager owns, hands out event timers by
 * id, and computes the next daily, weekly and monthly moments in local time. UnixTimerManager
 * starts a UnixTimerLoop task on the ProcessManager. On each run the loop takes the earliest timer
 * and, if it is due, detaches it, fires it and deletes it. Lookups walk the queue from the head,
 * so the first timer found with an id wins.
 */
#include "foundation/timermgr.h"

#include "foundation/clock.h"
#include "foundation/datetime.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/timer.h"

namespace {

constexpr int kTimerIdExtra = 7035;

struct tm LocalNow() {
    time_t now = ClockNow();
    struct tm t{};
    localtime_r(&now, &t);
    if (t.tm_sec > 59) t.tm_sec = 59; // a leap second is not a valid TimeObj
    return t;
}

int DaysIn(int month, int year) {
    static const DateObj calendar(1, 1, 100);
    return calendar.DaysInMonth(month, year);
}

std::unique_ptr<DateTimeObj> At(int month, int day, int year, const TimeObj* time) {
    return std::make_unique<DateTimeObj>(month, day, year, time->GetHour(), time->GetMinute(),
                                         time->GetSecond());
}

} // namespace

// ---- TimerManager

TimerManager::TimerManager(Obj* owner) : queue_(std::make_unique<ProtectedSortedList>()), owner_(owner) {
    // The last manager constructed is the one published; the destructor clears the global only
    // when it still points here.
    gTimerManager = this;
}

TimerManager::~TimerManager() {
    if (gTimerManager == this) gTimerManager = nullptr;
    queue_->ClearAndDelete();
}

int TimerManager::AddTimer(Timer* timer) {
    if (!timer) return rc::NullArgument;
    queue_->Add(timer);
    return rc::Ok;
}

Timer* TimerManager::FindTimer(int id) const {
    for (Node* n = queue_->GetHead(); n; n = n->GetNext()) {
        auto* t = static_cast<Timer*>(n->GetData());
        if (t->GetId() == id) return t;
    }
    return nullptr;
}

Timer* TimerManager::FirstTimer() const { return static_cast<Timer*>(queue_->First()); }

Timer* TimerManager::DetachTimer(Timer* timer) {
    for (Node* n = queue_->GetHead(); n; n = n->GetNext()) {
        // Matched by address, not by id or IsEqual.
        if (n->GetData() == timer) {
            queue_->RemoveNode(n);
            return timer;
        }
    }
    return nullptr;
}

int TimerManager::RemoveTimer(Timer* timer) {
    if (!DetachTimer(timer)) return rc::NotFound;
    delete timer;
    return rc::Ok;
}

int TimerManager::CancelTimer(int id) {
    // Returns Ok whether or not a timer had the id.
    if (Timer* t = FindTimer(id)) RemoveTimer(t);
    return rc::Ok;
}

int TimerManager::KillTimer(int id) { return CancelTimer(id); }

int TimerManager::FireTimer(Timer* timer) { return timer ? timer->Fire() : rc::NullArgument; }

time_t TimerManager::GetExpiry(int id) const {
    Timer* t = FindTimer(id);
    return t ? t->GetExpiryTime() : 0;
}

int TimerManager::SetTimer(int seconds, const Event* event, UpdateObj* target) {
    // 0 is never a timer id, since ids start at 1.
    if (!event || !target) return 0;
    auto* copy = new Event(*event);
    auto* timer = new EventTimer(copy, target, seconds);
    AddTimer(timer);
    // The id exists only once the timer is built. The extra goes into the timer's own copy of the
    // event, which the timer owns.
    copy->SetExtra(kTimerIdExtra, timer->GetId());
    return timer->GetId();
}

int TimerManager::SetTimerAt(const DateTimeObj* when, const Event* event, UpdateObj* target) {
    if (!when || !event || !target) return 0;
    auto* timer = new EventTimer(new Event(*event), target, when->SecondsUntil());
    AddTimer(timer);
    return timer->GetId();
}

void TimerManager::NormalizeDate(int daysInMonth, int month, int& day, int& monthOut, int& yearOut) {
    // Example: day 32 of a 31-day December becomes day 1 of January of the next year. A day within
    // the month is left as it is.
    if (daysInMonth <= 0 || day <= daysInMonth) return;
    day %= daysInMonth;
    if (month >= 12) {
        monthOut = 1;
        ++yearOut;
    } else {
        monthOut = month + 1;
    }
}

std::unique_ptr<DateTimeObj> TimerManager::NextWeekly(const WeekObj* week, const TimeObj* time) {
    if (!week || !time) return nullptr;
    struct tm now = LocalNow();
    int wanted = week->GetDay();
    int today = now.tm_wday;
    int add;
    if (wanted > today) {
        add = wanted - today;
    } else if (wanted < today) {
        // Example: on a Tuesday (2), asking for Monday (1) gives 1 - 2 + 7 = 6 days ahead.
        add = wanted - today + 7;
    } else {
        TimeObj current(now.tm_hour, now.tm_min, now.tm_sec);
        // On the same weekday the result is today if the time is still ahead, otherwise a week on.
        add = time->IsEarlier(&current) ? 7 : 0;
    }
    int month = now.tm_mon + 1, day = now.tm_mday + add, year = now.tm_year;
    NormalizeDate(DaysIn(month, year), month, day, month, year);
    return At(month, day, year, time);
}

std::unique_ptr<DateTimeObj> TimerManager::NextMonthly(const WeekObj* week, const TimeObj* time) {
    std::unique_ptr<DateTimeObj> w = NextWeekly(week, time);
    if (!w) return nullptr;
    struct tm now = LocalNow();
    int thisMonth = now.tm_mon + 1;
    int nextMonth = thisMonth == 12 ? 1 : thisMonth + 1;
    int month = w->GetDate()->GetMonth(), day = w->GetDate()->GetDay(), year = w->GetDate()->GetYear();
    // A result already in the next month, or in this month's first seven days, is kept.
    if (month == nextMonth) return w;
    if (day <= 7 && month == thisMonth) return w;
    // Step a week at a time to the first such weekday of the next month
    // (bounded: a month holds at most five of each weekday).
    for (int step = 0; step < 6; ++step) {
        int m = month, y = year;
        day += 7;
        // Example: a Monday on the 15th of a 31-day month steps to 22, then 29, then 36, which
        // becomes the 5th of the next month.
        NormalizeDate(DaysIn(m, y), m, day, m, y);
        if (m != month) return At(m, day, y, time);
    }
    return w;
}

std::unique_ptr<DateTimeObj> TimerManager::NextDaily(const TimeObj* time, int leadSeconds) {
    if (!time) return nullptr;
    struct tm now = LocalNow();
    int month = now.tm_mon + 1, day = now.tm_mday, year = now.tm_year;
    TimeObj current(now.tm_hour, now.tm_min, now.tm_sec);
    if (time->IsEarlier(&current)) {
        ++day;
        NormalizeDate(DaysIn(month, year), month, day, month, year);
    }
    std::unique_ptr<DateTimeObj> result = At(month, day, year, time);
    // Example: now 10:00, time 10:05, lead 600 s. The 300 s left are too few, so the day after is
    // taken.
    if (result->SecondsUntil() < leadSeconds) {
        ++day;
        NormalizeDate(DaysIn(month, year), month, day, month, year);
        result = At(month, day, year, time);
    }
    return result;
}

// ---- UnixTimerManager

UnixTimerManager::UnixTimerManager(Obj* owner) : TimerManager(owner) {
    auto* loop = new UnixTimerLoop(this);
    thread_ = std::make_unique<Thread>(loop);
    // Without a ProcessManager the loop is never started, but thread_ still owns it and later
    // deletes it.
    if (!gProcessManager) {
        SetStatus(rc::NotAvailable);
        return;
    }
    thread_->Start();
    loop->SetInterval(1);
    // A wake time of now makes the loop due on the scheduler's next pass.
    loop->SetWakeTime(ClockNow());
}

UnixTimerManager::~UnixTimerManager() {
    // Leaves the scheduler and deletes the loop before the queue goes.
    thread_.reset();
}

// ---- UnixTimerLoop

UnixTimerLoop::UnixTimerLoop(TimerManager* manager) : manager_(manager) { SetName("Timer Manager"); }

int UnixTimerLoop::Run() {
    time_t now = ClockNow();
    // Wake first: the target may tear down the manager, and this task with
    // it, while it handles the event.
    Wake();
    Timer* timer = manager_ ? manager_->FirstTimer() : nullptr;
    // Timers later than now stay queued. Only the earliest is checked, so at most one fires per
    // run.
    if (!timer || static_cast<unsigned long>(timer->GetExpiryTime()) > static_cast<unsigned long>(now))
        return rc::Ok;
    // Out of the queue before it fires, so a target that cancels or kills
    // timers (this one included) never reaches a freed timer.
    manager_->DetachTimer(timer);
    manager_->FireTimer(timer);
    // The loop owns the detached timer, so it deletes it after the target has handled the event
    // synchronously.
    delete timer;
    return rc::Ok;
}
