// One entry of a server's shutdown schedule: when the host is shut down and
// when it is woken again, once ("Specific"), every week on given days
// ("Daily") or every month on the first given day of the week ("Monthly").
// The entry is a name (the kind word, any case) and four fields separated by
// ",": shutdown date or day, shutdown time, wake-up date or day, wake-up
// time. Dates are month/day/year, times hour:minute[:second].
#pragma once

#include "foundation/datetime.h"
#include "foundation/obj.h"

#include <memory>

class TAttribute;

class ShutdownEvent : public Obj {
public:
    enum Kind : int { ShutdownNone = 0, ShutdownSpecific = 1, ShutdownDaily = 2, ShutdownMonthly = 3 };

    // Parses the entry; the result is the status word: 0; 4 no entry; 33
    // fewer than four fields; 50 a kind word other than the three; 112 an
    // invalid date, time or day (33 and 112 are logged with the entry's
    // value); 113 a "Specific" moment already past; 46 a weekly or monthly
    // entry without the process's timer manager to reckon it. Whatever
    // moments were made before a failure stay.
    explicit ShutdownEvent(const TAttribute* entry);
    ~ShutdownEvent() override = default;

    // 1 when this entry's shutdown comes before the other's: the same kinds
    // by their shutdown moments, different kinds by the earlier kind's
    // shutdown against the later kind's wake-up. 0 when this shutdown is not
    // ahead of now, and when either entry lacks a moment the order needs.
    virtual int Precedes(const ShutdownEvent* other) const;

    int GetKind() const { return kind_; }
    DateTimeObj* GetStart() const { return start_.get(); }
    DateTimeObj* GetEnd() const { return end_.get(); }
    DateObj* GetStartDate() const { return start_ ? start_->GetDate() : nullptr; }
    TimeObj* GetStartTime() const { return start_ ? start_->GetTime() : nullptr; }
    DateObj* GetEndDate() const { return end_ ? end_->GetDate() : nullptr; }
    TimeObj* GetEndTime() const { return end_ ? end_->GetTime() : nullptr; }

private:
    int ParseSpecific(const char* value);
    int ParseDaily(const char* value);
    int ParseMonthly(const char* value);

    std::unique_ptr<DateTimeObj> start_;
    std::unique_ptr<DateTimeObj> end_;
    int kind_ = ShutdownNone;
};
