#include "linewatchd/stopsvc.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

const char* const STOP_SCRIPT = "./stopsvc.sh";

namespace {
constexpr int kExecFailed = 127;

// Whoever could change the script could run anything as the daemon's user.
bool IsTrustedScript(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return false;
    if (st.st_uid != 0 && st.st_uid != geteuid()) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

int RunStopScript(const char* path, bool quietErrors) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    if (!IsTrustedScript(st)) {
        fprintf(stderr,
                "linewatchd: %s not run: it must be a regular file owned by root or by this "
                "daemon's user, not writable by group or others\n",
                path);
        return -1;
    }
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (quietErrors) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 2);
                if (null != 2) close(null);
            }
        }
        char* const argv[] = {const_cast<char*>(path), nullptr};
        execv(path, argv);
        if (errno == ENOEXEC) {
            char* const shArgv[] = {const_cast<char*>("sh"), const_cast<char*>(path), nullptr};
            execv("/bin/sh", shArgv);
        }
        _exit(kExecFailed);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
