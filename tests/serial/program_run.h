// Runs one of the real programs as a child process for an end-to-end test:
// arguments, working directory and extra environment given; standard output
// and error go to files, read back when the test asks.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ProgramOptions {
    std::string cwd;              // empty: the test's own
    std::vector<std::string> env; // "NAME=value" added to the test's environment
};

class ProgramRun {
public:
    ProgramRun(const std::string& program, const std::vector<std::string>& args,
               const ProgramOptions& options = {});
    ~ProgramRun(); // kills the child if it still runs
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits for the child; its exit status, 128 + signal when a signal ended
    // it, or -1 when it was still running after timeoutMs (it is then killed).
    int Wait(int timeoutMs = 60000);
    std::string Out() const;
    std::string Err() const;

private:
    pid_t pid_ = -1;
    int status_ = -2;
    std::string dir_;
};

// Waits for any process that is a child of the test (a daemon adopted as
// subreaper too); the same results as ProgramRun::Wait.
int WaitForProcess(pid_t pid, int timeoutMs);

// Runs to the end and hands back status, output and error.
struct ProgramResult {
    int status;
    std::string out;
    std::string err;
};
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProgramOptions& options = {}, int timeoutMs = 60000);
