/*
 * Tests how ProcessManager schedules Threadable tasks by wake time and dispatches descriptor
 * handlers. Time comes from a CountingClock installed through SetClock, so it moves only when a
 * test advances it. The fixture publishes its OnePass manager in gProcessManager, which
 * SetWakeTime and Thread::Start depend on. Task appends its name to a shared log on every run, so
 * tests can compare run order, and Pipe supplies real descriptors that Fill makes readable. Tests
 * that publish another manager put pm back in gProcessManager before returning.
 */
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/threadable.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixed epoch seconds keep every Now() deterministic; SetUp forces UTC so local-time conversions
// agree with it.
constexpr time_t kStart = 1736935200; // Wednesday 15 January 2025, 10:00:00 UTC

// A task that logs its runs and then does whatever the test gives it.
struct Task : Threadable {
    // A null log is allowed; Run then only counts.
    Task(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    int Run() override {
        // Counting before the body means the body sees the current run included, which the
        // interval-zero test's runs % 3 relies on.
        ++runs;
        if (log) log->push_back(name);
        // The body may remove or reschedule the task, so nothing in Run touches the schedule after
        // it.
        if (body) body(*this);
        return 0;
    }
    std::vector<std::string>* log;
    std::string name;
    std::function<void(Task&)> body;
    int runs = 0;
};

// A real pipe whose read end a handler watches.
struct Pipe {
    Pipe() {
        EXPECT_EQ(pipe(fd), 0);
        // A non-blocking read end lets Drain return at once on an empty pipe instead of stalling
        // the pass.
        fcntl(fd[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        close(fd[0]);
        close(fd[1]);
    }
    // ASSERT_EQ needs a void function, which is why Fill returns nothing.
    void Fill() const { ASSERT_EQ(write(fd[1], "x", 1), 1); }
    // Reads up to 64 bytes so that one call clears the readiness left by a few Fills; an empty
    // pipe or an error gives 0.
    int Drain() const {
        char buf[64];
        ssize_t n = read(fd[0], buf, sizeof buf);
        return n > 0 ? static_cast<int>(n) : 0;
    }
    int r() const { return fd[0]; }
    // fd[0] is the read end handlers watch, fd[1] the write end Fill uses.
    int fd[2];
};

// Counts the select() calls that pass through the time seam.
class CountingClock : public FakeClock {
public:
    using FakeClock::FakeClock;
    // Only observes: the call is forwarded unchanged, so counting does not alter the scheduler's
    // behaviour.
    int Select(int nfds, fd_set* r, fd_set* w, fd_set* e, long timeoutMs) override {
        ++selects;
        lastTimeout = timeoutMs;
        return FakeClock::Select(nfds, r, w, e, timeoutMs);
    }
    int selects = 0;
    // Starts at -2 so a test can tell a recorded timeout from one that was never recorded.
    long lastTimeout = -2;
};

class Scheduler : public ::testing::Test {
protected:
    // SetClock returns the clock it replaces, which TearDown reinstalls; pm is published for code
    // that reaches the manager through the global.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        old_ = SetClock(&clock);
        gProcessManager = &pm;
    }
    void TearDown() override { SetClock(old_); }
    time_t Now() { return clock.Now(); }

    // Declared before pm, so the clock is built first and destroyed last.
    CountingClock clock{kStart};
    ProcessManager pm{ProcessManager::OnePass};
    std::vector<std::string> log;

private:
    Clock* old_ = nullptr;
};

// An empty manager reports NoTasks before calling select; mode 2 is not a valid group type, but
// that error appears only once a task exists.
TEST_F(Scheduler, RunWithoutTasksOrWithBadMode) {
    EXPECT_EQ(pm.Run(), rc::NoTasks);
    EXPECT_EQ(clock.selects, 0) << "no select() without a task";

    ProcessManager bad(2);
    gProcessManager = &bad;
    EXPECT_EQ(bad.Run(), rc::NoTasks);
    Task t(&log, "t");
    bad.AddThreadable(&t);
    EXPECT_EQ(bad.Run(), rc::BadGroupType);
    // The task leaves the manager before both go out of scope.
    bad.RemoveThreadable(&t);
    gProcessManager = &pm;
}

// A new task is named "Unknown" with interval 10, and it never runs until something gives it a
// wake time.
TEST_F(Scheduler, TaskRunsOnlyOnceScheduledThenEverySecond) {
    Task t(&log, "t");
    EXPECT_STREQ(t.GetName(), "Unknown");
    EXPECT_EQ(t.GetInterval(), 10);
    pm.AddThreadable(&t);
    EXPECT_EQ(pm.CountThreadables(), 1);
    // Each pass is followed by a 20-second advance, longer than the default interval, and the task
    // still does not run.
    for (int i = 0; i < 3; ++i, clock.Advance(20)) EXPECT_EQ(pm.Run(), rc::Ok);
    EXPECT_EQ(t.runs, 0) << "added but never given a wake time";

    t.SetInterval(1);
    t.SetWakeTime(Now());
    EXPECT_EQ(pm.Run(), rc::Ok);
    EXPECT_EQ(t.runs, 1);
    // After a run, the base time is the pass start and the wake time is base plus interval, here
    // Now() + 1.
    EXPECT_EQ(t.GetBaseTime(), Now());
    EXPECT_EQ(t.GetWakeTime(), Now() + 1);
    EXPECT_EQ(pm.Run(), rc::Ok);
    EXPECT_EQ(t.runs, 1) << "not again within the same second";
    // Five one-second steps give one run each: 1 + 5 = 6.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(1);
        pm.Run();
    }
    EXPECT_EQ(t.runs, 6);
    // In OnePass mode select is called with a zero timeout.
    EXPECT_EQ(clock.lastTimeout, 0) << "a mode-1 pass never waits";
}

// The task is 7 seconds late; the next wake is pass start + 10 = Now() + 10, not the old wake +
// 10, which would be Now() + 3.
TEST_F(Scheduler, LateTaskIsReArmedFromThePassStart) {
    Task t(&log, "t");
    pm.AddThreadable(&t);
    t.SetInterval(10);
    t.SetWakeTime(Now() - 7);
    pm.Run();
    EXPECT_EQ(t.runs, 1);
    EXPECT_EQ(t.GetWakeTime(), Now() + 10);
}

// c is the most overdue and runs first; a and b share Now(), and b, filed later, runs before a;
// far is not yet due.
TEST_F(Scheduler, DueTasksRunInWakeOrderLaterFiledFirst) {
    Task a(&log, "a"), b(&log, "b"), c(&log, "c"), far(&log, "far");
    for (Task* t : {&a, &b, &c, &far}) {
        pm.AddThreadable(t);
        t->SetInterval(60);
    }
    c.SetWakeTime(Now() - 5);
    a.SetWakeTime(Now());
    b.SetWakeTime(Now());
    far.SetWakeTime(Now() + 30);
    pm.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(far.runs, 0);
}

// In Loop mode the timeout is 10 with nothing scheduled, 1000 when the earliest wake is in the
// future (even 30 s away), and 0 when a task is due.
TEST_F(Scheduler, NextTimeoutMs) {
    ProcessManager loop(ProcessManager::Loop);
    gProcessManager = &loop;
    EXPECT_EQ(loop.NextTimeoutMs(), 10) << "nothing scheduled";
    Task t(&log, "t");
    loop.AddThreadable(&t);
    t.SetWakeTime(Now() + 30);
    EXPECT_EQ(loop.NextTimeoutMs(), 1000);
    t.SetWakeTime(Now() - 1);
    EXPECT_EQ(loop.NextTimeoutMs(), 0);
    t.SetWakeTime(0);
    EXPECT_EQ(loop.NextTimeoutMs(), 0) << "wake time 0 counts as due here";
    // The task leaves loop before loop and the task go out of scope.
    loop.RemoveThreadable(&t);
    gProcessManager = &pm;

    Task u(&log, "u");
    pm.AddThreadable(&u);
    u.SetWakeTime(Now() + 30);
    // In OnePass mode the same future task still gives 10.
    EXPECT_EQ(pm.NextTimeoutMs(), 10) << "mode 1";
}

// Registrations are keyed by descriptor alone, so a second AddFile on a taken fd fails for any
// handler; removing an unregistered fd gives NullName.
TEST_F(Scheduler, DescriptorRegistry) {
    Task h1(&log, "h1"), h2(&log, "h2");
    Pipe p, q;
    EXPECT_EQ(pm.AddFile(&h1, p.r()), rc::Ok);
    EXPECT_EQ(pm.AddFile(&h1, p.r()), rc::AlreadyExists);
    EXPECT_EQ(pm.AddFile(&h2, p.r()), rc::AlreadyExists) << "whatever the handler";
    EXPECT_EQ(pm.RemoveFile(&h1, q.r()), rc::NullName);
    EXPECT_EQ(pm.AddFile(&h1, q.r()), rc::Ok);

    EXPECT_EQ(pm.FindFile(&h1, p.r())->GetFd(), p.r());
    // An fd of -1 means any descriptor of that handler, and the newest registration is found
    // first.
    EXPECT_EQ(pm.FindFile(&h1, -1)->GetFd(), q.r()) << "newest registration first";
    EXPECT_EQ(pm.FindFile(&h2, -1), nullptr);

    // Another handler's removal of a registered descriptor changes nothing.
    EXPECT_EQ(pm.RemoveFile(&h2, p.r()), rc::Ok);
    EXPECT_NE(pm.FindFile(&h1, p.r()), nullptr);
    EXPECT_EQ(pm.AddFile(&h2, p.r()), rc::AlreadyExists);

    // Only the owning handler's removal frees the descriptor, after which another handler may take
    // it.
    EXPECT_EQ(pm.RemoveFile(&h1, p.r()), rc::Ok);
    EXPECT_EQ(pm.FindFile(&h1, p.r()), nullptr);
    EXPECT_EQ(pm.RemoveFile(&h1, p.r()), rc::NullName);
    EXPECT_EQ(pm.AddFile(&h2, p.r()), rc::Ok);
}

// Negative descriptors and any at or above FD_SETSIZE cannot go in an fd_set, so both AddFile and
// RemoveFile answer NullName and nothing gets registered.
TEST_F(Scheduler, DescriptorsThatCannotBeSelectedAreRefused) {
    Task h(&log, "h");
    const struct {
        int fd;
        int add;
        int remove;
    } cases[] = {
        {-1, rc::NullName, rc::NullName},
        {-1000, rc::NullName, rc::NullName},
        {FD_SETSIZE, rc::NullName, rc::NullName},
        {1 << 20, rc::NullName, rc::NullName},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pm.AddFile(&h, c.fd), c.add) << c.fd;
        EXPECT_EQ(pm.RemoveFile(&h, c.fd), c.remove) << c.fd;
    }
    EXPECT_EQ(pm.FindFile(&h, -1), nullptr);
    // A null handler is checked separately and gives NullArgument.
    EXPECT_EQ(pm.AddFile(nullptr, 0), rc::NullArgument);
}

TEST_F(Scheduler, OnePassRunsOnlyTheNewestReadyHandler) {
    Task keep(&log, "keep"), h1(&log, "h1"), h2(&log, "h2"), h3(&log, "h3");
    // keep never gets a wake time; it only stops Run from returning NoTasks.
    pm.AddThreadable(&keep);
    Pipe p1, p2, p3;
    h1.body = [&](Task&) { p1.Drain(); };
    h2.body = [&](Task&) { p2.Drain(); };
    pm.AddFile(&h1, p1.r());
    pm.AddFile(&h2, p2.r());
    pm.AddFile(&h3, p3.r()); // newest, but never ready
    p1.Fill();
    p2.Fill();
    // h3 is newest but not readable, so h2 runs; it drains p2, so the next pass finds only h1
    // ready.
    pm.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"h2"}));
    pm.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"h2", "h1"}));
    pm.Run();
    EXPECT_EQ(log.size(), 2u) << "nothing ready";
}

// Closing the watched descriptor makes select fail; handlers are then skipped, but due tasks still
// run.
TEST_F(Scheduler, FailedSelectSkipsHandlersButNotTasks) {
    Task t(&log, "t"), h(&log, "h");
    pm.AddThreadable(&t);
    t.SetWakeTime(Now());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    pm.AddFile(&h, fds[0]);
    close(fds[0]); // select() now fails with EBADF
    close(fds[1]);
    pm.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"t"}));
}

// While any descriptor is registered, wake times more than one second ahead are pulled in to Now()
// + 1; without one they stay where they are.
TEST_F(Scheduler, PullInWhileADescriptorIsRegistered) {
    Task a(&log, "a"), b(&log, "b"), h(&log, "h");
    for (Task* t : {&a, &b}) pm.AddThreadable(t);
    a.SetWakeTime(Now() + 10);
    b.SetWakeTime(Now() + 40);
    pm.Run();
    EXPECT_EQ(a.GetWakeTime(), Now() + 10) << "no descriptor: no pull-in";

    Pipe p;
    pm.AddFile(&h, p.r());
    pm.Run();
    EXPECT_EQ(a.GetWakeTime(), Now() + 1);
    EXPECT_EQ(b.GetWakeTime(), Now() + 1);
    EXPECT_TRUE(log.empty());
    // Both pulled-in tasks become due together, so one pass after a one-second advance runs both.
    clock.Advance(1);
    pm.Run();
    EXPECT_EQ(log.size(), 2u);

    // Two seconds ahead is more than one: pulled in again.
    a.SetWakeTime(Now() + 2);
    b.SetWakeTime(Now() + 5);
    pm.Run();
    EXPECT_EQ(a.GetWakeTime(), Now() + 1);
    EXPECT_EQ(b.GetWakeTime(), Now() + 1);
}

// A task that calls Remove in its own body still completes that run; it is then dropped from the
// schedule with its descriptor registrations and is not re-armed, while other due tasks still run.
TEST_F(Scheduler, TaskRemovingItselfIsNotReArmed) {
    Task t(&log, "t"), other(&log, "other");
    pm.AddThreadable(&t);
    pm.AddThreadable(&other);
    t.SetInterval(1);
    other.SetInterval(1);
    t.SetWakeTime(Now());
    other.SetWakeTime(Now());
    Pipe p;
    pm.AddFile(&t, p.r());
    t.body = [](Task& self) { self.Remove(); };
    pm.Run();
    EXPECT_EQ(t.runs, 1);
    EXPECT_EQ(other.runs, 1);
    EXPECT_EQ(pm.FindTimedElement(&t), nullptr);
    EXPECT_EQ(pm.CountThreadables(), 1);
    EXPECT_EQ(pm.FindFile(&t, -1), nullptr) << "its registrations go with it";
    EXPECT_EQ(t.GetBaseTime(), 0) << "not re-armed";
    clock.Advance(5);
    pm.Run();
    EXPECT_EQ(t.runs, 1);
    EXPECT_EQ(other.runs, 2);
    Task h(&log, "h");
    EXPECT_EQ(pm.AddFile(&h, p.r()), rc::Ok) << "its descriptor was freed";
}

// With interval 0 the task runs again and again in the same pass while its wake time stays due;
// its body moves the wake time ahead on runs 3 and 6, so each pass gives three runs.
TEST_F(Scheduler, IntervalZeroTaskRunsUntilItMovesOn) {
    Task t(&log, "t");
    pm.AddThreadable(&t);
    t.SetInterval(0);
    t.body = [&](Task& self) {
        if (self.runs % 3 == 0) self.SetWakeTime(Now() + 1);
    };
    t.SetWakeTime(Now());
    pm.Run();
    EXPECT_EQ(t.runs, 3);
    EXPECT_EQ(t.GetBaseTime(), Now());
    clock.Advance(1);
    pm.Run();
    EXPECT_EQ(t.runs, 6);
}

// Owned by a Thread that the body deletes: the task is gone when Run returns.
struct SelfDeleting : Threadable {
    SelfDeleting(std::unique_ptr<Thread>* holder, int* runs) : holder(holder), runs(runs) {}
    int Run() override {
        ++*runs;
        holder->reset(); // deletes this task
        return 0;
    }
    std::unique_ptr<Thread>* holder;
    int* runs;
};

// Start adds the Thread's task to the published manager; the task deletes itself inside its own
// run, and the pass still goes on to run after.
TEST_F(Scheduler, TaskDeletedByItsOwnBodyOrBeforeItsTurn) {
    int runs = 0;
    std::unique_ptr<Thread> thread;
    thread = std::make_unique<Thread>(new SelfDeleting(&thread, &runs));
    EXPECT_EQ(thread->Start(), rc::Ok);
    thread->GetTask()->SetWakeTime(Now());
    Task after(&log, "after");
    pm.AddThreadable(&after);
    after.SetWakeTime(Now());
    pm.Run();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(thread, nullptr);
    EXPECT_EQ(after.runs, 1);
    EXPECT_EQ(pm.CountThreadables(), 1);

    // Deleted while scheduled, without being removed first.
    auto* gone = new Task(&log, "gone");
    pm.AddThreadable(gone);
    gone->SetWakeTime(Now() + 1);
    Pipe p;
    pm.AddFile(gone, p.r());
    // Deleting a scheduled task takes it off the schedule and frees its descriptor, so the pass
    // after Fill runs only after.
    delete gone;
    EXPECT_EQ(pm.CountThreadables(), 1);
    clock.Advance(1);
    p.Fill();
    pm.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
    Task h(&log, "h");
    EXPECT_EQ(pm.AddFile(&h, p.r()), rc::Ok) << "its registration went with it";
}

// a runs first and removes b during the same pass, so b does not run even though it was due.
TEST_F(Scheduler, TaskRemovingAnotherDueTask) {
    Task a(&log, "a"), b(&log, "b");
    pm.AddThreadable(&a);
    pm.AddThreadable(&b);
    b.SetWakeTime(Now());
    a.SetWakeTime(Now()); // filed later, so first
    a.body = [&](Task&) { b.Remove(); };
    pm.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

// Dispatch is called directly with both descriptors ready; h2, the newer, runs and removes h1's
// registration, so h1 is never called.
TEST_F(Scheduler, HandlerRemovingTheNextReadyRegistration) {
    Task h1(&log, "h1"), h2(&log, "h2");
    Pipe p1, p2;
    pm.AddFile(&h1, p1.r());
    pm.AddFile(&h2, p2.r());
    h2.body = [&](Task&) { pm.RemoveFile(&h1, p1.r()); };
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(p1.r(), &ready);
    FD_SET(p2.r(), &ready);
    EXPECT_EQ(pm.Dispatch(ready, 2), rc::Ok);
    EXPECT_EQ(log, (std::vector<std::string>{"h2"}));
}

// The first SetWakeTime files a TimedListElement for the task, and later calls re-file that same
// element; Unschedule hands it back to the caller to delete.
TEST_F(Scheduler, ScheduleElements) {
    Task a(&log, "a");
    EXPECT_EQ(pm.FindTimedElement(&a), nullptr);
    a.SetWakeTime(Now() + 5);
    TimedListElement* e = pm.FindTimedElement(&a);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetTask(), &a);
    a.SetWakeTime(Now() + 3);
    EXPECT_EQ(pm.FindTimedElement(&a), e) << "re-filed, not duplicated";
    EXPECT_TRUE(pm.ContainsTimedElement(e));
    EXPECT_EQ(pm.Unschedule(e), rc::Ok);
    EXPECT_FALSE(pm.ContainsTimedElement(e));
    EXPECT_EQ(pm.FindTimedElement(&a), nullptr);
    delete e; // no longer the manager's

    Task b(&log, "b");
    TimedListElement ea(&a), eb(&b);
    b.SetWakeTime(Now());
    a.SetWakeTime(0);
    // A wake time of 0 orders after any real time, and comparing with null is never less.
    EXPECT_FALSE(ea.IsLess(&eb)) << "wake time 0";
    EXPECT_TRUE(ea.IsGreater(&eb));
    a.SetWakeTime(Now() - 1);
    EXPECT_TRUE(ea.IsLess(&eb));
    EXPECT_FALSE(ea.IsGreater(&eb));
    EXPECT_FALSE(ea.IsLess(nullptr));
}

// SetName keeps only 32 characters. The Thread owns the new task: Start adds it, RunOnce runs it
// at once, Stop removes it, and the destructor removes and deletes it.
TEST_F(Scheduler, NamesAndThreadHandle) {
    auto* t = new Task(&log, "t");
    t->SetName("0123456789012345678901234567890123456789");
    EXPECT_STREQ(t->GetName(), "01234567890123456789012345678901");
    EXPECT_EQ(t->Wait(), 0);
    EXPECT_EQ(t->Signal(), 0);
    EXPECT_EQ(t->Wake(), 0);
    {
        Thread thread(t);
        EXPECT_EQ(thread.Start(), rc::Ok);
        EXPECT_EQ(pm.CountThreadables(), 1);
        EXPECT_EQ(thread.RunOnce(), 0);
        EXPECT_EQ(t->runs, 1) << "at once, outside the schedule";
        EXPECT_EQ(thread.Stop(), rc::Ok);
        EXPECT_EQ(pm.CountThreadables(), 0);
        EXPECT_EQ(thread.Start(), rc::Ok);
        t->SetWakeTime(Now());
    }
    EXPECT_EQ(pm.CountThreadables(), 0) << "the handle's destructor removes and deletes the task";
    EXPECT_EQ(pm.Run(), rc::NoTasks);
}

// Deleting a manager that is not the published one leaves gProcessManager alone; destroying the
// published one clears it, after which SetWakeTime and Start report NotAvailable.
TEST_F(Scheduler, DestroyedManagerClearsItsGlobal) {
    auto* other = new ProcessManager(ProcessManager::OnePass);
    delete other;
    EXPECT_EQ(gProcessManager, &pm) << "not the published one";
    {
        ProcessManager published(ProcessManager::OnePass);
        gProcessManager = &published;
    }
    EXPECT_EQ(gProcessManager, nullptr);
    Task t(&log, "t");
    EXPECT_EQ(t.SetWakeTime(Now()), rc::NotAvailable);
    // none owns this task, so the test does not delete it.
    Thread none(new Task(&log, "x"));
    EXPECT_EQ(none.Start(), rc::NotAvailable);
}

// In Loop mode Run goes on until the task calls Stop on its tenth run. Each wait lasts one second
// while the task's wake time is ahead, so the ten runs span 9 seconds.
TEST_F(Scheduler, LoopModeRunsUntilStoppedWithIdleKick) {
    ProcessManager loop(ProcessManager::Loop);
    gProcessManager = &loop;
    Task t(&log, "t"), h(&log, "h");
    Pipe p;
    h.body = [&](Task&) { p.Drain(); };
    loop.AddThreadable(&t);
    loop.AddFile(&h, p.r());
    t.SetInterval(1);
    t.body = [&](Task& self) {
        if (self.runs == 10) loop.Stop();
    };
    t.SetWakeTime(Now());
    p.Fill();
    time_t start = Now();
    EXPECT_EQ(loop.Run(), rc::Ok);
    EXPECT_EQ(t.runs, 10);
    EXPECT_EQ(Now() - start, 9) << "one-second waits while the task is in the future";
    // Once for the byte, once more after more than 5 quiet seconds.
    EXPECT_EQ(h.runs, 2);
    // Both are removed before loop goes out of scope.
    loop.RemoveThreadable(&t);
    loop.RemoveThreadable(&h);
}

} // namespace
