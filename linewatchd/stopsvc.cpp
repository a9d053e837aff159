#include "linewatchd/stopsvc.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

const char* const STOP_SCRIPT = "./stopsvc.sh";

namespace {
constexpr int kExecFailed = 127;

// Whoever could change the script, or its directory, could run anything as
// the daemon's user.
bool OwnedByUs(const struct stat& st) {
    return st.st_uid == 0 || st.st_uid == geteuid();
}
bool IsTrustedScript(const struct stat& st) {
    return S_ISREG(st.st_mode) && OwnedByUs(st) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
bool IsTrustedDirectory(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && OwnedByUs(st) &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The script, opened without following a link and checked through the
// descriptor that will run it, so nothing can be swapped in between; -1
// when it is missing or refused.
int OpenTrustedScript(const char* path) {
    struct stat named;
    if (lstat(path, &named) != 0) return -1;
    int fd = -1;
    struct stat opened;
    // Not close-on-exec: an interpreter reads the script through it.
    if (IsTrustedScript(named) && IsTrustedDirectory(path))
        fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0 && (fstat(fd, &opened) != 0 || !IsTrustedScript(opened) ||
                    opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)) {
        close(fd);
        fd = -1;
    }
    if (fd < 0)
        fprintf(stderr,
                "linewatchd: %s not run: it must be a regular file (not a link) owned by root or "
                "by this daemon's user, not writable by group or others, in a directory that "
                "only they can write\n",
                path);
    return fd;
}
} // namespace

int RunStopScript(const char* path, bool quietErrors) {
    int script = OpenTrustedScript(path);
    if (script < 0) return -1;
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(script);
        return -1;
    }
    if (pid == 0) {
        if (quietErrors) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 2);
                if (null != 2) close(null);
            }
        }
        char* const argv[] = {const_cast<char*>(path), nullptr};
        fexecve(script, argv, environ);
        if (errno == ENOEXEC) {
            // No interpreter line: sh reads the very file that was checked.
            std::string checked = "/dev/fd/" + std::to_string(script);
            char* const shArgv[] = {const_cast<char*>("sh"), const_cast<char*>(checked.c_str()),
                                    nullptr};
            execv("/bin/sh", shArgv);
        }
        _exit(kExecFailed);
    }
    close(script);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
