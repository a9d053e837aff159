#include "comm/transport/fifoleftovers.h"

#include "comm/transport/fifonames.h"
#include "foundation/cdefine.h"
#include "foundation/clock.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fifoleftovers {
namespace {

// As many digits as the server reads in an announced path.
constexpr int kMaxPidDigits = 9;

// The pid in a name as a client makes it ("d_client.<pid>" or
// "a_client.<pid>"), or -1: any other name is not ours to judge.
long PidInName(const char* name) {
    const char* digits = nullptr;
    for (const char* prefix : {fifonames::kDataClient, fifonames::kAlertClient}) {
        size_t n = std::strlen(prefix);
        if (std::strncmp(name, prefix, n) == 0 && name[n] == '.') digits = name + n + 1;
    }
    if (!digits || digits[0] < '1' || digits[0] > '9') return -1;
    long pid = 0;
    for (int count = 0; *digits != '\0'; ++digits, ++count) {
        if (count >= kMaxPidDigits || *digits < '0' || *digits > '9') return -1;
        pid = pid * 10 + (*digits - '0');
    }
    return pid;
}

// An inode number freed is handed out again at once: a pipe made since
// under the name may have the judged one's. Its modification time tells
// them apart: the judged pipe's is old, a new one's is of its making.
bool SamePipe(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// True when the entry is a pipe of this user that no live client can be
// using; named receives what the name held when it was judged.
bool LeftBehind(int dirFd, const char* name, long pid, struct stat* named) {
    if (::fstatat(dirFd, name, named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISFIFO(named->st_mode) ||
        named->st_uid != ::geteuid())
        return false;
    // A client of a pid namespace of its own may be between making this
    // pipe and opening it: its pid tells nothing here, and nobody reads
    // the pipe yet. Only its own user could date it back.
    if (named->st_mtime > ClockNow() - kMinAgeSeconds) return false;
    // EPERM too: a process of that pid is there.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;
    // A client of another pid namespace holds its pipes open from right
    // after making them. It opens them for reading and writing, so it is a
    // writer of its own pipe itself: this writer coming and going costs its
    // reads no end of file and its polls no hang-up.
    int fd = ::openat(dirFd, name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == ENXIO;
}

} // namespace

int RemoveLeftoverClientPipes(const std::string& dir, Sweep* out, int maxEntries) {
    Sweep sweep;
    if (out) *out = sweep;
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return rc::OpenFailed;
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(fd), ::closedir);
    if (!entries) {
        ::close(fd);
        return rc::OpenFailed;
    }
    int dirFd = ::dirfd(entries.get());
    for (struct dirent* e;
         sweep.examined < maxEntries && (e = ::readdir(entries.get())) != nullptr;) {
        ++sweep.examined;
        long pid = PidInName(e->d_name);
        if (pid < 0) continue;
        struct stat judged, current;
        if (!LeftBehind(dirFd, e->d_name, pid, &judged)) continue;
        // A pipe judged gone stays gone (a client never opens an old pipe
        // as its own, it makes a new one); the name is checked once more
        // so that only that pipe goes.
        if (::fstatat(dirFd, e->d_name, &current, AT_SYMLINK_NOFOLLOW) == 0 &&
            SamePipe(judged, current) && ::unlinkat(dirFd, e->d_name, 0) == 0)
            ++sweep.removed;
    }
    if (out) *out = sweep;
    return 0;
}

} // namespace fifoleftovers
