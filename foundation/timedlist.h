// The ProcessManager's list entries: a scheduled task (ordered by wake time)
// and a descriptor registration.
#pragma once

#include "foundation/sortlist.h"

class Threadable;

// One element per scheduled task. Every element has a serial number unique
// in the process, so a pass can tell whether the element it ran is still
// listed even if the task's body freed it and another took its address.
class TimedListElement : public QorSortable {
public:
    explicit TimedListElement(Threadable* task);

    // Wake time not 0 and earlier than the other's (unsigned).
    bool IsLess(const QorSortable* other) const override;
    // Wake time 0 or later than the other's (unsigned).
    bool IsGreater(const QorSortable* other) const override;

    Threadable* GetTask() const { return task_; }
    unsigned long long GetSerial() const { return serial_; }

private:
    Threadable* task_; // not owned
    unsigned long long serial_;
};

class FileListElement : public Obj {
public:
    FileListElement(Threadable* handler, int fd);

    Threadable* GetHandler() const { return handler_; }
    int GetFd() const { return fd_; }
    unsigned long long GetSerial() const { return serial_; }

private:
    Threadable* handler_; // not owned
    int fd_;
    unsigned long long serial_;
};
