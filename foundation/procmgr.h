// The cooperative scheduler of the process: tasks kept in wake-time order and
// one select() over the registered input descriptors. Mode 1 makes one pass
// per Run call (the client drives it from its GUI tick); mode 0 loops until
// Stop.
#pragma once

#include "foundation/list.h"
#include "foundation/sortlist.h"
#include "foundation/timedlist.h"

#include <sys/select.h>
#include <ctime>

class Threadable;

class ProcessManager : public Obj {
public:
    enum Mode { Loop = 0, OnePass = 1 };

    explicit ProcessManager(int mode);
    ProcessManager(const ProcessManager&) = delete;
    ProcessManager& operator=(const ProcessManager&) = delete;
    // Deletes schedule elements and registrations, never the tasks; clears
    // gProcessManager when it is this manager.
    ~ProcessManager() override;

    // Pulls far tasks in to now + 1 s, then runs the handlers of up to count
    // registrations whose descriptor is in ready, newest registration first.
    virtual int Dispatch(fd_set ready, int count);
    // First registration of handler with fd (a negative fd matches any).
    virtual FileListElement* FindFile(const Threadable* handler, int fd) const;
    // How long a mode-0 pass may wait: 10 (mode 1, or nothing scheduled),
    // 0 when the soonest task is due, else 1000.
    virtual long NextTimeoutMs() const;
    virtual TimedListElement* FindTimedElement(const Threadable* task) const;
    // Runs every due task in wake-time order, re-arming each at the pass's
    // start plus its interval.
    virtual int RunDue();
    virtual bool ContainsTimedElement(const TimedListElement* element) const;
    virtual int AddThreadable(Threadable* task);
    // Drops the task from the tasks, the schedule and every registration.
    virtual int RemoveThreadable(Threadable* task);
    virtual int CountThreadables() const;
    // (Re)files the task by its own wake time; the time argument is unused.
    virtual int Schedule(Threadable* task, time_t time);
    virtual int Unschedule(TimedListElement* element);
    // 3 when fd is already registered; 35 when it cannot go into a select()
    // set (outside 0 to FD_SETSIZE - 1); 4 for a null handler.
    virtual int AddFile(Threadable* handler, int fd);
    // 35 when fd is not registered.
    virtual int RemoveFile(Threadable* handler, int fd);
    // 93 without tasks, 101 for a mode other than 0 and 1.
    virtual int Run();
    virtual int Stop();

    int GetMode() const { return mode_; }

private:
    TimedListElement* FindTimedSerial(unsigned long long serial) const;
    FileListElement* FindFileSerial(unsigned long long serial) const;
    Node* TimedNodeOf(const Threadable* task) const;

    int mode_;
    int running_ = 0;
    List tasks_;
    SortedList schedule_;
    List files_;
    int maxFd_ = -1;
    fd_set fds_;
    time_t lastActivity_ = 0;
    int activity_ = 0;
};
