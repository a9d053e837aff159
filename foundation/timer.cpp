/*
 * Gives each new timer a process-wide id and an absolute expiry, and orders timers by expiry for
 * sorted lists. An EventTimer owns an Event, which Fire hands to its target's Update.
 */
#include "foundation/timer.h"

#include "foundation/clock.h"
#include "foundation/event.h"
#include "foundation/updateobj.h"

namespace {
int nextTimerId = 1;

const Timer* AsTimer(const QorSortable* other) { return dynamic_cast<const Timer*>(other); }
} // namespace

Timer::Timer(int seconds) : id_(nextTimerId++), expiry_(ClockNow() + seconds) {}

// The copy keeps the id, so a copied timer and its source answer to the same id.
Timer::Timer(const Timer& other) : QorSortable(other), id_(other.id_), expiry_(other.expiry_) {}

bool Timer::IsEqual(const Obj* other) const {
    const Timer* that = SameKind<Timer>(this, other);
    return that && that->GetId() == GetId() && that->GetExpiryTime() == GetExpiryTime();
}

bool Timer::IsLess(const QorSortable* other) const {
    const Timer* that = AsTimer(other);
    // Anything that is not a Timer is neither less nor greater.
    return that && static_cast<unsigned long>(expiry_) < static_cast<unsigned long>(that->GetSortKey());
}

bool Timer::IsGreater(const QorSortable* other) const {
    const Timer* that = AsTimer(other);
    return that && static_cast<unsigned long>(expiry_) > static_cast<unsigned long>(that->GetSortKey());
}

EventTimer::EventTimer(Event* event, UpdateObj* target, int seconds)
    : Timer(seconds), event_(event), target_(target) {}

EventTimer::EventTimer(const EventTimer& other)
    : Timer(other), event_(other.event_ ? new Event(*other.event_) : nullptr), target_(other.target_) {}

EventTimer::~EventTimer() = default;

int EventTimer::Fire() {
    // Having nothing to deliver counts as success.
    if (!target_ || !event_) return rc::Ok;
    return target_->Update(event_.get());
}

int EventTimer::GetEventSequence() const { return event_ ? event_->GetSequence() : 0; }
