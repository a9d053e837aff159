// One ProcessManager::Run pass as the client pays it every second: 10 tasks
// and 10 watched pipes, no task due and no pipe readable.
#include "foundation/clock.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/threadable.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// Real select(), frozen time: the tasks stay one second ahead however long
// the benchmark runs.
class FrozenClock : public RealClock {
public:
    time_t Now() override { return 1736935200; }
    long long NowMs() override { return 1736935200000LL; }
};

struct IdleTask : Threadable {
    int Run() override { return 0; }
};

void BM_RunPassIdle(benchmark::State& state) {
    FrozenClock clock;
    Clock* old = SetClock(&clock);
    ProcessManager pm(ProcessManager::OnePass);
    gProcessManager = &pm;

    std::vector<std::unique_ptr<IdleTask>> tasks;
    std::vector<int> fds;
    for (int i = 0; i < 10; ++i) {
        tasks.push_back(std::make_unique<IdleTask>());
        IdleTask* t = tasks.back().get();
        pm.AddThreadable(t);
        t->SetInterval(1);
        t->SetWakeTime(clock.Now() + 1 + i % 3);
        int p[2];
        if (pipe(p) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        fds.push_back(p[0]);
        fds.push_back(p[1]);
        pm.AddFile(t, p[0]);
    }

    for (auto _ : state) benchmark::DoNotOptimize(pm.Run());

    for (auto& t : tasks)
        if (t->GetBaseTime() != 0) state.SkipWithError("a task ran");
    tasks.clear();
    for (int fd : fds) close(fd);
    SetClock(old);
}
BENCHMARK(BM_RunPassIdle);

} // namespace
