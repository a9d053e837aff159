// Shared by the client link tests: the stand-in server run as a real child
// process (so killing it really ends it), a client side with its scheduler,
// timer manager, configuration and error log in a temporary product
// directory that is also the working directory, and observers that record
// what reaches them.
#pragma once

#include "comm/link/cliendev.h"
#include "comm/link/clientcontroller.h"
#include "tests/comm/link_doubles.h"
#include "foundation/clock.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/timermgr.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <crypt.h>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef PELORIN_SERVER_PATH
#error "PELORIN_SERVER_PATH must name the stand-in server program"
#endif

namespace linktest {

constexpr const char* kPassword = "battery horse";
constexpr const char* kSalt = "$5$pelorinsalt$";

inline std::string HashOf(const char* password, const char* salt) {
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char* h = crypt_r(password, salt, &data);
    return h ? h : "";
}

// Open descriptors of this process.
inline int OpenFdCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n - 1; // the directory's own descriptor
}

inline std::string ShortHost() {
    char host[128] = "";
    GetShortHostName(host, sizeof host);
    return host;
}

// The stand-in server program as a child: control lines on its standard
// input, answers read from its standard output.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        fflush(stdout);
        fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(PELORIN_SERVER_PATH));
            argv.push_back(const_cast<char*>("--serve"));
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(PELORIN_SERVER_PATH, argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        ready_ = ReadLine(10000) == "ready";
    }
    ~ServerProcess() { Kill(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }

    // Sends one control line and answers the server's answer.
    std::string Command(const std::string& line) {
        std::string text = line + "\n";
        if (in_ < 0 || write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "<no server>";
        return ReadLine(10000);
    }
    // Sends a line without waiting for its answer (for "crash").
    void Send(const std::string& line) {
        std::string text = line + "\n";
        if (in_ >= 0) (void)!write(in_, text.data(), text.size());
    }
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        CloseFds();
    }
    // Waits for the child to end by itself; its exit status or -1.
    int WaitExit(int timeoutMs) {
        long long end = ClockNowMs() + timeoutMs;
        while (pid_ > 0 && ClockNowMs() < end) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                CloseFds();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

private:
    void CloseFds() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        in_ = out_ = -1;
    }
    std::string ReadLine(int timeoutMs) {
        std::string line;
        long long end = ClockNowMs() + timeoutMs;
        while (out_ >= 0) {
            long left = static_cast<long>(end - ClockNowMs());
            if (left <= 0) break;
            fd_set r;
            FD_ZERO(&r);
            FD_SET(out_, &r);
            struct timeval tv = {left / 1000, (left % 1000) * 1000};
            if (select(out_ + 1, &r, nullptr, nullptr, &tv) <= 0) break;
            char c;
            if (read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool ready_ = false;
};

// A client process's surroundings: the product directory as working
// directory, its "pelorin.ini", configuration manager, error log, the
// scheduler in one-pass mode and the timer manager.
// Shortens the client's reply wait while it lives, so a test of a server
// that stops answering need not sit out the program's own wait.
class ShortReplyWait {
public:
    explicit ShortReplyWait(long ms) { BaseClientCommDevice::SetReplyTimeoutMs(ms); }
    ~ShortReplyWait() { BaseClientCommDevice::SetReplyTimeoutMs(0); }
    ShortReplyWait(const ShortReplyWait&) = delete;
    ShortReplyWait& operator=(const ShortReplyWait&) = delete;
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        char old[PATH_MAX];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        oldCwd_ = old;
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    }
    void TearDown() override {
        StopClient();
        if (!oldCwd_.empty()) (void)!chdir(oldCwd_.c_str());
    }

    // Writes "pelorin.ini" (client and server read the same one here) and
    // makes the client's globals.
    void StartClient(const std::string& useTcp, const std::string& passwordHash = std::string(),
                     const std::string& extra = std::string()) {
        std::string ini = "[ Network ]\n UseTCP = " + useTcp + "\n";
        ini += extra;
        if (!passwordHash.empty()) ini += "[ Server ]\n PasswordHash = " + passwordHash + "\n";
        ini += "[ ErrorLogging ]\n ErrorLogName = " + dir.File("pelorin.err") + "\n";
        dir.Write("pelorin.ini", ini);
        config_ = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
        logger_ = std::make_unique<ErrorLogger>();
        pm_ = std::make_unique<ProcessManager>(ProcessManager::OnePass);
        gProcessManager = pm_.get();
        timers_ = std::make_unique<UnixTimerManager>(nullptr);
    }
    void StopClient() {
        timers_.reset();
        if (gProcessManager == pm_.get()) gProcessManager = nullptr;
        pm_.reset();
        logger_.reset();
        config_.reset();
    }

    // Runs scheduler passes (as the GUI's tick would) until done() or the
    // time is up; answers done().
    bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
        long long end = ClockNowMs() + timeoutMs;
        while (!done()) {
            if (ClockNowMs() >= end) return false;
            if (gProcessManager) gProcessManager->Run();
            ClockSleepMs(20);
        }
        return true;
    }
    void RunFor(int ms) {
        RunUntil([] { return false; }, ms);
    }

    TempProductDir dir;

private:
    std::string oldCwd_;
    std::unique_ptr<IniConfigManager> config_;
    std::unique_ptr<ErrorLogger> logger_;
    std::unique_ptr<ProcessManager> pm_;
    std::unique_ptr<UnixTimerManager> timers_;
};

} // namespace linktest
