/*
 * Each Threadable keeps a name, an interval, a base time and a wake time, and hands itself to the
 * global ProcessManager whenever its schedule changes. Thread owns one task and forwards each call
 * to it, answering NullArgument when it holds none.
 */
#include "foundation/threadable.h"

#include "foundation/globals.h"
#include "foundation/procmgr.h"

#include <cstring>

Threadable::Threadable()
    : taskSem_(std::make_unique<NullSemaphore>()),
      spareSem_(std::make_unique<NullSemaphore>()),
      wakeSem_(std::make_unique<NullSemaphore>()) {
    strcpy(name_, "Unknown");
}

Threadable::~Threadable() {
    if (gProcessManager) gProcessManager->RemoveThreadable(this);
}

int Threadable::SetName(const char* name) {
    if (!name) return rc::NullArgument;
    // Copies at most kMaxName characters, so a 40-character name keeps its first 32; name_ has one
    // more byte for the terminator.
    size_t n = strnlen(name, kMaxName);
    memcpy(name_, name, n);
    name_[n] = '\0';
    return rc::Ok;
}

int Threadable::SetInterval(int seconds) {
    interval_ = seconds;
    // The task is filed again under its existing wake time. Without a ProcessManager the interval
    // is still stored.
    return gProcessManager ? gProcessManager->Schedule(this, wakeTime_) : rc::NotAvailable;
}

int Threadable::SetBaseTime(time_t t) {
    baseTime_ = t;
    return rc::Ok;
}

int Threadable::SetWakeTime(time_t t) {
    wakeTime_ = t;
    return gProcessManager ? gProcessManager->Schedule(this, t) : rc::NotAvailable;
}

int Threadable::Wait() { return taskSem_->Wait(); }
int Threadable::Signal() { return taskSem_->Pulse(); }

int Threadable::Wake() {
    wakeSem_->Post();
    return rc::Ok;
}

int Threadable::Remove() { return gProcessManager ? gProcessManager->RemoveThreadable(this) : rc::Ok; }
int Threadable::Stop() { return Remove(); }

Thread::~Thread() {
    if (task_) {
        // The task leaves the scheduler before the delete, so no list entry is left pointing at
        // freed memory.
        task_->Remove();
        delete task_;
    }
}

int Thread::Start() {
    if (!task_) return rc::NullArgument;
    return gProcessManager ? gProcessManager->AddThreadable(task_) : rc::NotAvailable;
}

int Thread::RunOnce() { return task_ ? task_->Run() : rc::NullArgument; }
int Thread::Stop() { return task_ ? task_->Stop() : rc::NullArgument; }
int Thread::Remove() { return task_ ? task_->Remove() : rc::NullArgument; }
int Thread::Signal() { return task_ ? task_->Signal() : rc::NullArgument; }
int Thread::Wait() { return task_ ? task_->Wait() : rc::NullArgument; }
