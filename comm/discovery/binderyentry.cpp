/*
 * Builds and copies discovery entries; each new entry is stamped with the current clock time.
 */
#include "comm/discovery/binderyentry.h"

#include "foundation/clock.h"

BinderyEntry::BinderyEntry(const char* name, const char* hostText) : name_(name), host_(hostText) {
    stamp_ = ClockNow();
}

BinderyEntry::BinderyEntry(const BinderyEntry& other)
    : Obj(other), name_(other.name_), host_(other.host_), stamp_(other.stamp_), source_(other.source_) {}

BinderyEntry::~BinderyEntry() = default;

void BinderyEntry::Touch() {
    time_t now = ClockNow();
    // A clock answer of 0 or less keeps the old stamp, so Age judges by the last good time.
    if (now > 0) stamp_ = now;
}

void BinderyEntry::SetName(const char* name) { name_.Set(name); }

void BinderyEntry::SetAddressText(const char* hostText) { host_.Set(hostText); }
