// A cooperative task run by the process's ProcessManager, and Thread, the
// handle by which an owner starts, signals and stops one.
#pragma once

#include "foundation/lock.h"
#include "foundation/updateobj.h"

#include <ctime>
#include <memory>

class Threadable : public UpdateObj {
public:
    Threadable();
    // Leaves the scheduler (tasks, schedule and descriptor registrations), so
    // a task deleted while scheduled never leaves a dangling entry behind.
    ~Threadable() override;

    virtual int Run() = 0; // the task body
    virtual int SetName(const char* name); // cut to 32 characters
    virtual const char* GetName() const { return name_; }
    virtual int GetInterval() const { return interval_; }
    // Stores the interval and files the task again (its wake time unchanged).
    virtual int SetInterval(int seconds);
    virtual time_t GetBaseTime() const { return baseTime_; }
    virtual int SetBaseTime(time_t t);
    virtual time_t GetWakeTime() const { return wakeTime_; }
    // Stores the wake time and files the task in the schedule; this is how a
    // task comes to run. 0 means not due.
    virtual int SetWakeTime(time_t t);
    virtual int Wait();
    virtual int Signal();
    virtual int Remove(); // leaves the ProcessManager
    virtual int Stop();   // the same

    int Wake();

    static constexpr int kMaxName = 32;

private:
    std::unique_ptr<NullSemaphore> taskSem_;
    std::unique_ptr<NullSemaphore> spareSem_;
    std::unique_ptr<NullSemaphore> wakeSem_;
    char name_[kMaxName + 1];
    int interval_ = 10;
    time_t baseTime_ = 0;
    time_t wakeTime_ = 0;
};

// Owns its task: the destructor takes it out of the scheduler and deletes it.
class Thread {
public:
    explicit Thread(Threadable* task) : task_(task) {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread();

    int Start();   // adds the task to the ProcessManager
    int RunOnce(); // runs the body now, outside the schedule
    int Stop();
    int Remove();
    int Signal();
    int Wait();

    Threadable* GetTask() const { return task_; }

private:
    Threadable* task_;
};
