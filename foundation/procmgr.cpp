/*
 * Runs a cooperative scheduler over three lists: the tasks (never deleted here), a sorted schedule
 * of timed elements, and registrations pairing a handler with an input descriptor, mirrored as
 * bits in fds_ and bounded by maxFd_. Run selects over fds_, passes ready descriptors to Dispatch
 * and then runs due tasks through RunDue, once or until Stop. Task bodies and handlers can add,
 * remove or delete entries while they run, so RunDue and Dispatch note serials first and look each
 * element up again before touching it. RemoveThreadable clears a task from all three lists at
 * once.
 */
#include "foundation/procmgr.h"

#include "foundation/clock.h"
#include "foundation/globals.h"
#include "foundation/threadable.h"

#include <vector>

namespace {
// Both casts rely on schedule_ holding only TimedListElement data and files_ only FileListElement
// data.
inline TimedListElement* Timed(Node* n) { return static_cast<TimedListElement*>(n->GetData()); }
inline FileListElement* Reg(Node* n) { return static_cast<FileListElement*>(n->GetData()); }
} // namespace

// fds_ must be cleared before any FD_SET or FD_ISSET; maxFd_ starts at -1, so select gets 0
// descriptors while nothing is registered.
ProcessManager::ProcessManager(int mode) : mode_(mode) { FD_ZERO(&fds_); }

ProcessManager::~ProcessManager() {
    if (gProcessManager == this) gProcessManager = nullptr;
    // Tasks are only unlinked, while schedule elements and registrations belong to this manager
    // and are deleted.
    tasks_.Clear();
    schedule_.ClearAndDelete();
    files_.ClearAndDelete();
}

int ProcessManager::AddThreadable(Threadable* task) {
    if (!task) return rc::NullArgument;
    tasks_.Append(task);
    return rc::Ok;
}

int ProcessManager::RemoveThreadable(Threadable* task) {
    if (!task) return rc::NullArgument;
    // By identity, and every copy: a task added twice must not stay listed
    // after it is gone.
    for (Node* n = tasks_.GetHead(); n;) {
        // The successor is read before RemoveNode, so the walk never steps from an unlinked node.
        Node* next = n->GetNext();
        if (n->GetData() == task) tasks_.RemoveNode(n);
        n = next;
    }
    // Schedule keeps at most one element per task, so one lookup is enough.
    if (Node* n = TimedNodeOf(task)) {
        TimedListElement* element = Timed(n);
        schedule_.RemoveNode(n);
        delete element;
    }
    for (Node* n = files_.GetHead(); n;) {
        Node* next = n->GetNext();
        FileListElement* reg = Reg(n);
        if (reg->GetHandler() == task) {
            // maxFd_ is not lowered; it only bounds the select scan.
            FD_CLR(reg->GetFd(), &fds_);
            files_.RemoveNode(n);
            delete reg;
        }
        n = next;
    }
    return rc::Ok;
}

int ProcessManager::CountThreadables() const { return tasks_.Count(); }

Node* ProcessManager::TimedNodeOf(const Threadable* task) const {
    for (Node* n = schedule_.GetHead(); n; n = n->GetNext())
        if (Timed(n)->GetTask() == task) return n;
    return nullptr;
}

TimedListElement* ProcessManager::FindTimedElement(const Threadable* task) const {
    Node* n = TimedNodeOf(task);
    return n ? Timed(n) : nullptr;
}

bool ProcessManager::ContainsTimedElement(const TimedListElement* element) const {
    for (Node* n = schedule_.GetHead(); n; n = n->GetNext())
        if (n->GetData() == element) return true;
    return false;
}

TimedListElement* ProcessManager::FindTimedSerial(unsigned long long serial) const {
    for (Node* n = schedule_.GetHead(); n; n = n->GetNext())
        if (Timed(n)->GetSerial() == serial) return Timed(n);
    return nullptr;
}

FileListElement* ProcessManager::FindFileSerial(unsigned long long serial) const {
    for (Node* n = files_.GetHead(); n; n = n->GetNext())
        if (Reg(n)->GetSerial() == serial) return Reg(n);
    return nullptr;
}

// An existing element is unlinked and added again, so the sorted list files it by its current wake
// time, and the task keeps one element and its serial.
int ProcessManager::Schedule(Threadable* task, time_t) {
    if (!task) return rc::NullArgument;
    TimedListElement* element;
    if (Node* n = TimedNodeOf(task)) {
        element = Timed(n);
        schedule_.RemoveNode(n);
    } else {
        element = new TimedListElement(task);
    }
    schedule_.Add(element);
    return rc::Ok;
}

// The element is unlinked only, not deleted.
int ProcessManager::Unschedule(TimedListElement* element) {
    for (Node* n = schedule_.GetHead(); n; n = n->GetNext()) {
        if (n->GetData() == element) {
            schedule_.RemoveNode(n);
            break;
        }
    }
    return rc::Ok;
}

int ProcessManager::AddFile(Threadable* handler, int fd) {
    if (!handler) return rc::NullArgument;
    // FD_SET and FD_ISSET are undefined outside 0 to FD_SETSIZE - 1, so the range is checked
    // first.
    if (fd < 0 || fd >= FD_SETSIZE) return rc::NullName;
    // One bit per descriptor means a descriptor has at most one registration, whatever the
    // handler.
    if (FD_ISSET(fd, &fds_)) return rc::AlreadyExists;
    FD_SET(fd, &fds_);
    if (fd > maxFd_) maxFd_ = fd;
    // Prepending puts the newest registration at the head, the order Dispatch tries them in.
    files_.Prepend(new FileListElement(handler, fd));
    return rc::Ok;
}

int ProcessManager::RemoveFile(Threadable* handler, int fd) {
    // A registered fd held by another handler is left in place and still returns Ok.
    if (fd < 0 || fd >= FD_SETSIZE || !FD_ISSET(fd, &fds_)) return rc::NullName;
    for (Node* n = files_.GetHead(); n; n = n->GetNext()) {
        FileListElement* reg = Reg(n);
        if (reg->GetHandler() == handler && reg->GetFd() == fd) {
            FD_CLR(fd, &fds_);
            files_.RemoveNode(n);
            delete reg;
            break;
        }
    }
    return rc::Ok;
}

FileListElement* ProcessManager::FindFile(const Threadable* handler, int fd) const {
    for (Node* n = files_.GetHead(); n; n = n->GetNext()) {
        FileListElement* reg = Reg(n);
        if (reg->GetHandler() == handler && (fd < 0 || reg->GetFd() == fd)) return reg;
    }
    return nullptr;
}

long ProcessManager::NextTimeoutMs() const {
    if (mode_ != Loop || schedule_.Count() == 0) return 10;
    time_t wake = Timed(schedule_.GetHead())->GetTask()->GetWakeTime();
    if (static_cast<unsigned long>(wake) <= static_cast<unsigned long>(ClockNow())) return 0;
    return 1000;
}

int ProcessManager::RunDue() {
    if (schedule_.Count() == 0) return rc::Ok;
    // One time for the whole pass: with now 100 and interval 30 a task is re-armed for 130, past
    // now, so it is not run again in this pass.
    const time_t now = ClockNow();
    for (;;) {
        Node* head = schedule_.GetHead();
        if (!head) break;
        Threadable* task = Timed(head)->GetTask();
        unsigned long wake = static_cast<unsigned long>(task->GetWakeTime());
        // The head is the soonest, so a head with wake 0 or in the future ends the pass for every
        // task behind it.
        if (wake == 0 || wake > static_cast<unsigned long>(now)) break;
        // The body may remove or delete its own task (and so free this
        // element); only an element still listed afterwards is re-armed.
        unsigned long long serial = Timed(head)->GetSerial();
        task->Run();
        TimedListElement* still = FindTimedSerial(serial);
        if (!still) continue;
        // The task is taken again from the element found by its serial, not from the pointer read
        // before Run.
        task = still->GetTask();
        task->SetBaseTime(now);
        if (task->GetInterval() != 0) task->SetWakeTime(now + task->GetInterval());
    }
    return rc::Ok;
}

int ProcessManager::Dispatch(fd_set ready, int count) {
    if (files_.Count() == 0) return rc::Ok;

    // Pull-in: while a descriptor is watched, no task waits more than 1 s.
    if (Node* head = schedule_.GetHead()) {
        time_t now = ClockNow();
        // With the head at now + 10, ahead is 10, and every task, being no sooner than the head,
        // is set to wake at now + 1.
        long long ahead = static_cast<long long>(Timed(head)->GetTask()->GetWakeTime()) - now;
        if (ahead > 1) {
            // Each SetWakeTime re-files its task, so walk a snapshot.
            std::vector<unsigned long long> serials;
            for (Node* n = schedule_.GetHead(); n; n = n->GetNext()) serials.push_back(Timed(n)->GetSerial());
            for (unsigned long long s : serials)
                if (TimedListElement* e = FindTimedSerial(s)) e->GetTask()->SetWakeTime(now + 1);
        }
    }

    // Handlers may add or remove registrations (their own too), so the ready
    // ones are noted first and each is looked up again before it runs.
    std::vector<unsigned long long> readyRegs;
    for (Node* n = files_.GetHead(); n; n = n->GetNext())
        if (FD_ISSET(Reg(n)->GetFd(), &ready)) readyRegs.push_back(Reg(n)->GetSerial());
    int ran = 0;
    for (unsigned long long s : readyRegs) {
        // Run always passes 1, so one handler runs per select, the newest ready registration.
        if (ran >= count) break;
        FileListElement* reg = FindFileSerial(s);
        if (!reg) continue;
        reg->GetHandler()->Run();
        ++ran;
    }
    return rc::Ok;
}

int ProcessManager::Run() {
    if (CountThreadables() == 0) return rc::NoTasks;
    if (mode_ == OnePass) {
        fd_set ready = fds_;
        // A timeout of 0 makes the pass poll; a select error skips dispatching, but due tasks
        // still run.
        if (ClockSelect(maxFd_ + 1, &ready, nullptr, nullptr, 0) >= 0) Dispatch(ready, 1);
        RunDue();
        return rc::Ok;
    }
    if (mode_ != Loop) return rc::BadGroupType;

    running_ = 1;
    while (running_) {
        long timeout = NextTimeoutMs();
        fd_set ready = fds_;
        if (ClockSelect(maxFd_ + 1, &ready, nullptr, nullptr, timeout) > 0) {
            Dispatch(ready, 1);
            activity_ = 1;
            lastActivity_ = ClockNow();
        }
        time_t now = ClockNow();
        // With activity noted at 100 this fires first at 106, and activity_ is cleared so it fires
        // once per burst.
        if (activity_ == 1 && lastActivity_ + 5 < now) {
            // Quiet for more than 5 s after activity: give the newest
            // registration's handler one run as if its descriptor were ready.
            Dispatch(fds_, 1);
            lastActivity_ = now;
            activity_ = 0;
        }
        // Stop called from a handler takes effect before the due tasks of the same round.
        if (running_) RunDue();
    }
    return rc::Ok;
}

int ProcessManager::Stop() {
    running_ = 0;
    return rc::Ok;
}
