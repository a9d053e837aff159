// One-shot timers, ordered by expiry time; an EventTimer delivers its own
// copy of an Event to a target when it fires.
#pragma once

#include "foundation/sortlist.h"

#include <ctime>
#include <memory>

class Event;
class UpdateObj;

class Timer : public QorSortable {
public:
    // Takes the next id of the process (the first is 1); due at now + seconds.
    explicit Timer(int seconds);
    Timer(const Timer& other); // same id and expiry
    Timer& operator=(const Timer&) = delete;

    int ClassId() const override { return classid::Timer; }
    bool IsEqual(const Obj* other) const override; // same id and expiry
    bool IsLess(const QorSortable* other) const override;
    bool IsGreater(const QorSortable* other) const override;

    virtual time_t GetSortKey() const { return expiry_; }
    virtual int GetId() const { return id_; }
    virtual time_t GetExpiryTime() const { return expiry_; }
    virtual int Fire() = 0;

private:
    int id_;
    time_t expiry_;
};

class EventTimer : public Timer {
public:
    // Takes ownership of event; target is not owned.
    EventTimer(Event* event, UpdateObj* target, int seconds);
    // The copy owns a copy of the event, so the two never share one.
    EventTimer(const EventTimer& other);
    ~EventTimer() override;

    int ClassId() const override { return classid::EventTimer; }
    // Delivers the event to the target's Update.
    int Fire() override;
    virtual int GetEventSequence() const;

    Event* GetEvent() const { return event_.get(); }
    UpdateObj* GetTarget() const { return target_; }

private:
    std::unique_ptr<Event> event_;
    UpdateObj* target_;
};
