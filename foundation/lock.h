// Lock and semaphore interfaces. The process is single-threaded, so the only
// implementations do nothing; the calls stay where a lock belongs.
#pragma once

#include "foundation/obj.h"

class MutexLock : public Obj {
public:
    // Lock waits without limit by asking LockTimed for -1.
    virtual int Lock() { return LockTimed(-1); }
    virtual int LockTimed(long ms) = 0;
    virtual int TryLock() = 0;
    virtual int Unlock() = 0;
};

// Every call returns 0 at once and waits for nothing.
class NullMutexLock : public MutexLock {
public:
    int Lock() override { return 0; }
    int LockTimed(long) override { return 0; }
    int TryLock() override { return 0; }
    int Unlock() override { return 0; }
};

class Semaphore : public Obj {
public:
    virtual int Post() = 0;
    virtual int Reset() = 0;
    virtual int Pulse() {
        // Post's result is returned and Reset's ignored.
        int r = Post();
        Reset();
        return r;
    }
    virtual int Spare() = 0;
    virtual int Wait() { return WaitTimed(-1); }
    virtual int WaitTimed(long ms) = 0;
};

// Wait is overridden directly, so it never reaches WaitTimed; of the spare calls only SpareC
// returns 1.
class NullSemaphore : public Semaphore {
public:
    int Post() override { return 0; }
    int Reset() override { return 0; }
    int Spare() override { return 0; }
    int Wait() override { return 0; }
    int WaitTimed(long) override { return 0; }
    virtual int SpareA() { return 0; }
    virtual int SpareB() { return 0; }
    virtual int SpareC() { return 1; }
    virtual int SpareD() { return 0; }
};
