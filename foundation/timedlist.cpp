/*
 * Builds the ProcessManager's list entries and orders the timed ones by their task's wake time,
 * with a wake time of 0 sorting after every due task.
 */
#include "foundation/timedlist.h"

#include "foundation/threadable.h"

namespace {
unsigned long long nextSerial = 0;

unsigned long WakeOf(const QorSortable* e) {
    auto* element = dynamic_cast<const TimedListElement*>(e);
    Threadable* t = element ? element->GetTask() : nullptr;
    // A foreign element or a missing task counts as wake time 0.
    return t ? static_cast<unsigned long>(t->GetWakeTime()) : 0;
}
} // namespace

// Pre-increment: serials start at 1, and both element kinds draw from this one counter.
TimedListElement::TimedListElement(Threadable* task) : task_(task), serial_(++nextSerial) {}

bool TimedListElement::IsLess(const QorSortable* other) const {
    if (!other) return false;
    unsigned long mine = WakeOf(this);
    return mine != 0 && mine < WakeOf(other);
}

bool TimedListElement::IsGreater(const QorSortable* other) const {
    if (!other) return false;
    unsigned long mine = WakeOf(this);
    return mine == 0 || mine > WakeOf(other);
}

FileListElement::FileListElement(Threadable* handler, int fd) : handler_(handler), fd_(fd), serial_(++nextSerial) {}
