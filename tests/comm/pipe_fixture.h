// Shared by the pipe tests: a product directory that is also the working
// directory (the rendezvous locks are relative to it), an error log in it,
// and children that run one end of the rendezvous.
#pragma once

#include "foundation/errlogger.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class PipeDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char old[PATH_MAX];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        oldCwd_ = old;
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        logger_ = std::make_unique<ErrorLogger>();
        logger_->Set(ErrorLogger::kLogFile, LogPath().c_str());
    }
    void TearDown() override {
        logger_.reset();
        if (!oldCwd_.empty()) (void)!chdir(oldCwd_.c_str());
    }

    std::string LogPath() const { return dir.File("pelorin.err"); }
    // Lines of the error log that hold the text.
    int LogLines(const std::string& text) const {
        std::ifstream in(LogPath());
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    std::string Pipe(const std::string& name) const { return dir.TmpPath() + "/" + name; }

    TempProductDir dir;

private:
    std::string oldCwd_;
    std::unique_ptr<ErrorLogger> logger_;
};

// A forked child running body; its int result is the exit status. The child
// is killed if the test ends without waiting for it.
class Child {
public:
    explicit Child(const std::function<int()>& body) {
        fflush(stdout);
        fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) _exit(body());
    }
    ~Child() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
};

// A one-way signal between processes: a byte through a pipe(2).
class Gate {
public:
    Gate() {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Gate() {
        close(fds_[0]);
        close(fds_[1]);
    }
    void Open() { (void)!write(fds_[1], "x", 1); }
    // True when the gate opened within seconds.
    bool WaitOpen(int seconds = 20) {
        fd_set r;
        FD_ZERO(&r);
        FD_SET(fds_[0], &r);
        struct timeval tv = {seconds, 0};
        if (select(fds_[0] + 1, &r, nullptr, nullptr, &tv) != 1) return false;
        char c;
        return read(fds_[0], &c, 1) == 1;
    }

private:
    int fds_[2];
};
