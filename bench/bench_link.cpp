// Round trip of one poll group of 30 codes between the client device and the
// stand-in server (a forked child) on loopback: over TCP after the login,
// and over the named pipes after the rendezvous. Run the TCP case inside
// tests/support/netns-run.sh when the default ports are taken.
#include "comm/link/cliendev.h"
#include "comm/link/controller.h"
#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/timermgr.h"
#include "server/monitorserver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <crypt.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// BenchOwner hands this password to the device during the login. Link hashes it with kSalt for the
// server.
constexpr const char* kPassword = "bench password";
constexpr const char* kSalt = "$5$benchsalt$";
// The group takes at most this many codes; it takes fewer if the table holds fewer pollable codes.
constexpr int kCodes = 30;

// Answers what the device asks of its controller during the login.
class BenchOwner : public Controller {
public:
    // Code 2001 gets the host name and code 7028 the password. Any other code returns 0 and leaves
    // out untouched.
    int Get(int code, char* out, size_t size) override {
        if (code == 2001) std::snprintf(out, size, "benchhost");
        if (code == 7028) std::snprintf(out, size, "%s", kPassword);
        return 0;
    }
    int Set(int, const char*) override { return 0; }
    int Initialize() override { return 0; }
    // This is the same salt Link hashes the password with for the server's setting.
    int GetServerSalt(std::string* salt) override {
        *salt = kSalt;
        return 0;
    }
};

// A temporary product directory as working directory, its settings, the
// server child and the client's globals.
class Link {
public:
    // One flag sets both the client's UseTCP entry and the single front end the server opens, so
    // the two always agree.
    explicit Link(bool tcp) {
        char pattern[] = "/tmp/pelbenchXXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        setenv("PELORN", dir_.c_str(), 1);
        setenv("TMPDIR", dir_.c_str(), 1);
        if (chdir(dir_.c_str()) != 0) return;
        struct crypt_data data;
        std::memset(&data, 0, sizeof data);
        std::string hash = crypt_r(kPassword, kSalt, &data);
        std::string ini = std::string("[ Network ]\n UseTCP = ") + (tcp ? "Yes" : "No") + "\n[ Server ]\n PasswordHash = " +
                          hash + "\n[ ErrorLogging ]\n ErrorLogName = " + dir_ + "/pelorin.err\n";
        if (FILE* f = std::fopen("pelorin.ini", "w")) {
            std::fputs(ini.c_str(), f);
            std::fclose(f);
        }
        int ready[2];
        if (pipe(ready) != 0) return;
        std::fflush(nullptr);
        server_ = fork();
        // The server child reports its start over the pipe, then serves in 200 ms slices until
        // SIGKILL.
        if (server_ == 0) {
            close(ready[0]);
            IniConfigManager config((dir_ + "/pelorin.ini").c_str());
            ErrorLogger logger;
            MonitorServer::Options options;
            options.tcp = tcp;
            options.pipes = !tcp;
            options.discovery = false;
            options.passwordHash = hash;
            MonitorServer server(options);
            (void)!write(ready[1], server.GetStatus() == 0 ? "y" : "n", 1);
            for (;;) server.ServeOnce(200, -1);
        }
        close(ready[1]);
        char c = 0;
        // If the server did not report ready, result_ stays -1 and RoundTrip skips the benchmark.
        if (read(ready[0], &c, 1) != 1 || c != 'y') return;
        close(ready[0]);

        // The client's globals are made only in the parent, after the fork. The device is built
        // and opened last, once the config, logger, process manager and timers exist.
        config_ = std::make_unique<IniConfigManager>((dir_ + "/pelorin.ini").c_str());
        logger_ = std::make_unique<ErrorLogger>();
        pm_ = std::make_unique<ProcessManager>(ProcessManager::OnePass);
        // The destructor clears this global before pm_ is freed.
        gProcessManager = pm_.get();
        timers_ = std::make_unique<UnixTimerManager>(nullptr);
        char host[128] = "";
        GetShortHostName(host, sizeof host);
        device_ = std::make_unique<ClientCommDevice>(&owner_, host, 0);
        result_ = device_->Open();

        GcipProtocol gcip;
        group_ = std::make_unique<TransactionGroup>(0);
        // Takes the first kCodes pollable codes in table order, each with value "0".
        for (int code = 0, n = 0; code < GcipProtocol::kTableSize && n < kCodes; ++code)
            if (gcip.IsPollable(code)) {
                group_->AddItem(new TransactionItem(0, code, "0"));
                ++n;
            }
    }
    // The resets run in reverse order of construction, device first. The server is killed only
    // after the client side is gone.
    ~Link() {
        device_.reset();
        timers_.reset();
        gProcessManager = nullptr;
        pm_.reset();
        logger_.reset();
        config_.reset();
        if (server_ > 0) {
            kill(server_, SIGKILL);
            waitpid(server_, nullptr, 0);
        }
        if (!dir_.empty()) {
            // If leaving the directory fails, it is left in place rather than removed.
            if (chdir("/") != 0) return;
            std::string command = "rm -rf '" + dir_ + "'";
            (void)!std::system(command.c_str());
        }
    }
    int Result() const { return result_; }
    // One Transact is one full exchange of the poll group with the server.
    int RoundTrip() { return device_->Transact(group_.get()); }
    int Items() const { return group_->GetItemList()->Count(); }

private:
    std::string dir_;
    pid_t server_ = -1;
    BenchOwner owner_;
    std::unique_ptr<IniConfigManager> config_;
    std::unique_ptr<ErrorLogger> logger_;
    std::unique_ptr<ProcessManager> pm_;
    std::unique_ptr<UnixTimerManager> timers_;
    std::unique_ptr<ClientCommDevice> device_;
    std::unique_ptr<TransactionGroup> group_;
    int result_ = -1;
};

// A failed open skips the benchmark with its code. A failed exchange stops the loop at that
// iteration.
void RoundTrip(benchmark::State& state, bool tcp) {
    Link link(tcp);
    if (link.Result() != 0) {
        state.SkipWithError(("open failed: " + std::to_string(link.Result())).c_str());
        return;
    }
    for (auto _ : state) {
        int result = link.RoundTrip();
        if (result != 0) {
            state.SkipWithError(("exchange failed: " + std::to_string(result)).c_str());
            break;
        }
    }
    // Reports how many codes the group actually held, which can be below kCodes.
    state.counters["codes"] = link.Items();
}

void BM_PollGroupRoundTripTcp(benchmark::State& state) { RoundTrip(state, true); }
void BM_PollGroupRoundTripPipes(benchmark::State& state) { RoundTrip(state, false); }

// Extra aggregates over the ten per-repetition results, besides the library's mean, median and
// standard deviation.
double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Median and spread (deviation, fewest and most) over ten repetitions.
BENCHMARK(BM_PollGroupRoundTripTcp)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);
// Uses the same settings as the TCP case, so the two transports compare directly.
BENCHMARK(BM_PollGroupRoundTripPipes)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);

} // namespace
