// Runs a piece of a test in a forked child and hands back its exit status, for
// behaviour that belongs to another process (locks, exits, started programs).
#pragma once

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildOptions {
    // Programs orphaned inside the child are adopted by it, so the child can
    // wait for what System started.
    bool subreaper = false;
    // Where the child's standard error (and output) go; empty: inherited.
    std::string stderrFile;
    std::string stdoutFile;
};

// body() runs in the child and its int result becomes the exit status;
// returns that status, or -1 when the child did not exit normally.
template <class Body> int RunInChild(Body body, const ChildOptions& options = {}) {
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (options.subreaper) prctl(PR_SET_CHILD_SUBREAPER, 1);
        if (!options.stderrFile.empty()) {
            int fd = open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            close(fd);
        }
        if (!options.stdoutFile.empty()) {
            int fd = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            close(fd);
        }
        int code = body();
        fflush(stdout);
        fflush(stderr);
        _exit(code);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
