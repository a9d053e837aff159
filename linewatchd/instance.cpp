#include "linewatchd/instance.h"

#include "foundation/rlock.h"
#include "foundation/utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const LOCK_FILE = "linewatchd.lock";

namespace {
constexpr mode_t kOwnerOnly = 0600;

void ReportRunning(int pid) {
    fprintf(stderr, "Instance of linewatchd detected already running with pid %d. Quitting.\n",
            pid);
}

void ReportOpenFailure(const char* path) {
    fprintf(stderr, "Error opening %s file. Quitting.", path);
}

// Opens the file, made readable and writable by this user alone; one made
// before with a wider mode is narrowed, so that nobody else opens it anew.
// The checks of OpenPidFile hold: no link, a plain file of ours alone.
int OpenPrivate(const char* path) {
    mode_t old = umask(077);
    int fd = OpenPidFile(path);
    umask(old);
    if (fd >= 0 && fchmod(fd, kOwnerOnly) != 0) {
        perror("Error opening pid file ");
        close(fd);
        fd = -1;
    }
    return fd;
}

// Whether the process runs as this daemon's user with every one of its
// uids: a lock of any other process (a set-uid program that another user
// started included) proves nothing about a daemon of ours. false when the
// process cannot be named (an open file description lock has no pid).
bool RunsAsUs(int pid) {
    if (pid <= 0) return false;
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* in = fopen(path.c_str(), "re");
    if (!in) return false;
    bool ours = false;
    char line[256];
    while (fgets(line, sizeof line, in)) {
        unsigned ids[4];
        if (sscanf(line, "Uid: %u %u %u %u", &ids[0], &ids[1], &ids[2], &ids[3]) == 4) {
            ours = true;
            for (unsigned id : ids)
                if (id != geteuid()) ours = false;
            break;
        }
    }
    fclose(in);
    return ours;
}

// 0 once the write lock is ours; else the holder's pid (-1 when it cannot
// be named), tested again when the lock was taken between test and set.
int LockOrHolder(RecordLock& lock) {
    int holder = lock.IsWriteLock(0, 0, 0);
    if (holder == 0 && lock.Write_Lock(0, 0, 0) >= 0) return 0;
    if (holder == 0) holder = lock.IsWriteLock(0, 0, 0);
    return holder == 0 ? -1 : holder;
}

// A fresh pid file, locked and holding our pid, renamed over the one whose
// lock another user holds: that lock stays on the old file, which no longer
// has the name. The descriptor, or -1 after a message.
int ReplacePidFile(const char* path) {
    std::string templ = std::string(path) + ".new-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    // Made exclusively, mode 0600, never through a link.
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        perror("Error making a fresh pid file ");
        return -1;
    }
    RecordLock lock(fd);
    if (lock.Write_Lock(0, 0, 0) < 0 || WritePidFile(&fd, static_cast<int>(getpid())) != 0 ||
        rename(name.data(), path) != 0) {
        perror("Error making a fresh pid file ");
        unlink(name.data());
        close(fd);
        return -1;
    }
    return fd;
}
} // namespace

bool TakeInstance(const char* lockPath, const char* pidPath) {
    // Both descriptors stay open, and their locks held, for the process's life.
    int lockFd = OpenPrivate(lockPath);
    if (lockFd < 0) {
        ReportOpenFailure(lockPath);
        return false;
    }
    RecordLock instance(lockFd);
    int holder = LockOrHolder(instance);
    if (holder != 0) {
        if (holder > 0) ReportRunning(holder);
        return false;
    }

    int pidFd = OpenPrivate(pidPath);
    if (pidFd < 0) {
        ReportOpenFailure(pidPath);
        return false;
    }
    RecordLock pidLock(pidFd);
    holder = LockOrHolder(pidLock);
    if (holder == 0) {
        // The pid goes in only once the lock is ours.
        WritePidFile(&pidFd, static_cast<int>(getpid()));
        return true;
    }
    // A daemon that holds the pid file but not the lock file: one started
    // before the lock file was kept.
    if (RunsAsUs(holder)) {
        ReportRunning(holder);
        return false;
    }
    fprintf(stderr,
            "linewatchd: %s is locked by a process that is not this daemon's user's; a fresh "
            "pid file takes its place\n",
            pidPath);
    close(pidFd);
    if (ReplacePidFile(pidPath) >= 0) return true;
    ReportOpenFailure(pidPath);
    return false;
}
