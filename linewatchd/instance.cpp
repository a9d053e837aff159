#include "linewatchd/instance.h"

#include "foundation/rlock.h"
#include "foundation/utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const LOCK_FILE = "linewatchd.lock";

namespace {
constexpr mode_t kOwnerOnly = 0600;
// Times a start looks again at a lock file that was replaced under it.
constexpr int kSettleTries = 5;

void ReportRunning(int pid) {
    fprintf(stderr, "Instance of linewatchd detected already running with pid %d. Quitting.\n",
            pid);
}

void ReportOpenFailure(const char* path) {
    fprintf(stderr, "Error opening %s file. Quitting.", path);
}

// What a look at the lock file gives when another start replaced it under
// this one: the look is taken again.
constexpr int kLookAgain = -2;

// Opens the file, made readable and writable by this user alone; one made
// before with a wider mode is narrowed, so that nobody else opens it anew.
// No link, only a plain file of ours with this one name. -1 after a message
// that names the file as what it is ("pid file", "lock file"); kLookAgain,
// without one, for a file of ours that lost its name as it was opened
// (another start put a fresh lock file in its place).
int OpenPrivate(const char* path, const char* what) {
    // Made 0600 from the start: nobody opens it before it is narrowed.
    int fd = -1;
    switch (OpenOwnFile(path, kOwnerOnly, &fd)) {
    case OwnFile::Opened:
        break;
    case OwnFile::Unnamed:
        return kLookAgain;
    case OwnFile::Failed:
        fprintf(stderr, "Error opening %s : %s\n", what, strerror(errno));
        return -1;
    case OwnFile::Refused:
        fprintf(stderr,
                "Error opening %s %s: refused, it is not a plain file of this user's "
                "(a link, or another user's file); remove it and start again\n",
                what, path);
        return -1;
    }
    if (fchmod(fd, kOwnerOnly) != 0) {
        fprintf(stderr, "Error opening %s : %s\n", what, strerror(errno));
        close(fd);
        return -1;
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

// Whether the descriptor is the file that the name stands for now: a lock
// taken on a file that was replaced meanwhile decides nothing.
bool StillNamed(int fd, const char* path) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && lstat(path, &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Says why a lock that another user may hold is not taken for a daemon's.
void ReportForeignLock(const char* path, int holder, const char* what) {
    if (holder > 0)
        fprintf(stderr,
                "linewatchd: %s is locked by a process that is not this daemon's user's (pid %d); "
                "%s\n",
                path, holder, what);
    else
        fprintf(stderr,
                "linewatchd: %s is locked by a process that may belong to another user: the lock "
                "names no process; %s\n",
                path, what);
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

// Who holds the write lock on a file: now this process, a daemon (a process
// of this user's, named by the lock), another process, or nobody any more
// (its holder let go as it was looked at, so the look is taken again).
enum class Holder { Us, Daemon, Other, Gone };
Holder WhoHolds(RecordLock& lock, int* holder) {
    *holder = LockOrHolder(lock);
    if (*holder == 0) return Holder::Us;
    if (RunsAsUs(*holder)) return Holder::Daemon;
    return lock.IsWriteLock(0, 0, 0) == *holder ? Holder::Other : Holder::Gone;
}

// The lock file whose lock another user may hold is replaced by
// "<lock file>.new", locked before it takes the name. Its lock is also what
// keeps two starts from replacing the lock file at once, each with a fresh
// one of its own: the start that holds it looks at the lock file again, and
// only it moves a file to that name. The locked descriptor, or -1 after a
// message; kLookAgain when a file changed under this start.
int ReplaceLockFile(const char* path) {
    std::string freshPath = std::string(path) + ".new";
    const char* fresh = freshPath.c_str();
    int freshFd = OpenPrivate(fresh, "lock file");
    if (freshFd < 0) {
        if (freshFd != kLookAgain) ReportOpenFailure(fresh);
        return freshFd;
    }
    RecordLock freshLock(freshFd);
    int holder = 0;
    Holder who = WhoHolds(freshLock, &holder);
    if (who != Holder::Us || !StillNamed(freshFd, fresh)) {
        close(freshFd);
        // Another start is replacing the lock file right now.
        if (who == Holder::Daemon) ReportRunning(holder);
        if (who == Holder::Other)
            ReportForeignLock(fresh, holder, "remove it and start again. Quitting.");
        return who == Holder::Daemon || who == Holder::Other ? -1 : kLookAgain;
    }
    // Dropping the fresh file while its lock is held: nobody else moves it.
    auto dropFresh = [&] {
        unlink(fresh);
        close(freshFd);
    };
    int fd = OpenPrivate(path, "lock file");
    if (fd < 0) {
        if (fd != kLookAgain) ReportOpenFailure(path);
        dropFresh();
        return fd;
    }
    RecordLock lock(fd);
    who = WhoHolds(lock, &holder);
    if (who != Holder::Other) {
        // Freed meanwhile, or taken by a daemon: decided as for any start.
        bool named = who == Holder::Us && StillNamed(fd, path);
        dropFresh();
        if (named) return fd;
        close(fd);
        if (who != Holder::Daemon) return kLookAgain;
        ReportRunning(holder);
        return -1;
    }
    ReportForeignLock(path, holder, "a fresh lock file takes its place");
    close(fd);
    if (rename(fresh, path) != 0) {
        perror("Error making a fresh lock file ");
        dropFresh();
        return -1;
    }
    return freshFd;
}

// The lock file, write-locked by this process and still under its name, or
// -1 after a message: a daemon's lock keeps this start out, a lock that may
// be another user's is not taken for a daemon's.
int TakeLockFile(const char* path) {
    for (int tries = 0; tries < kSettleTries; ++tries) {
        int fd = OpenPrivate(path, "lock file");
        if (fd == kLookAgain) continue;
        if (fd < 0) {
            ReportOpenFailure(path);
            return -1;
        }
        RecordLock lock(fd);
        int holder = 0;
        Holder who = WhoHolds(lock, &holder);
        if (who == Holder::Us && StillNamed(fd, path)) return fd;
        // A lock of ours on a file that is no longer the lock file goes with it.
        close(fd);
        if (who == Holder::Daemon) {
            ReportRunning(holder);
            return -1;
        }
        if (who != Holder::Other) continue;
        int fresh = ReplaceLockFile(path);
        if (fresh != kLookAgain) return fresh;
    }
    fprintf(stderr, "linewatchd: %s kept changing while this start looked at it. Quitting.\n",
            path);
    return -1;
}
} // namespace

bool TakeInstance(const char* lockPath, const char* pidPath) {
    // Both descriptors stay open, and their locks held, for the process's life.
    if (TakeLockFile(lockPath) < 0) return false;

    int pidFd = OpenPrivate(pidPath, "pid file");
    if (pidFd < 0) {
        ReportOpenFailure(pidPath);
        return false;
    }
    RecordLock pidLock(pidFd);
    int holder = LockOrHolder(pidLock);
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
