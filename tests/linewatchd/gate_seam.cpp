// Linked only into linewatchd_e2e, through the linker's --wrap of open,
// fcntl and sigprocmask, never into the installed daemon: holds a start
// still at one chosen call, so that a test can change the files under it,
// or signal it, at that very moment.
//   PELORIN_TEST_GATE=<dir>
//   PELORIN_TEST_GATE_AT=open:<name>:<n> | lock:<n> | lock-after:<n> | block:<n>
// The n-th open of exactly that name (once it has returned), the n-th fcntl
// that tests or sets a lock (before it is made, or once it has returned), or
// the n-th sigprocmask that blocks signals (before it does; the pty seam's
// wait for carrier detect begins with one, as the kernel's wait in a
// blocking open begins) of a process writes its pid into <dir>/paused and
// waits until <dir>/go exists. Without the variables every call goes
// straight through.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_fcntl(int fd, int cmd, ...);
extern "C" int __real_sigprocmask(int how, const sigset_t* set, sigset_t* old);

namespace {

int calls = 0;

// Whether this call is the one the test holds the start at.
bool IsTheCall(const char* kind, const char* path) {
    const char* at = getenv("PELORIN_TEST_GATE_AT");
    if (!at || !getenv("PELORIN_TEST_GATE")) return false;
    std::string want = at;
    std::string prefix = std::string(kind) + ":";
    if (want.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = want.substr(prefix.size());
    if (path) {
        size_t colon = rest.rfind(':');
        if (colon == std::string::npos || rest.substr(0, colon) != path) return false;
        rest = rest.substr(colon + 1);
    }
    return ++calls == atoi(rest.c_str());
}

void Wait() {
    int error = errno;
    std::string dir = getenv("PELORIN_TEST_GATE");
    std::string pid = std::to_string(getpid()) + "\n";
    std::string temp = dir + "/paused.new";
    int fd = __real_open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (write(fd, pid.data(), pid.size()) < 0) {
            // The test then waits in vain and fails.
        }
        close(fd);
        rename(temp.c_str(), (dir + "/paused").c_str());
    }
    struct stat st;
    for (int waited = 0; waited < 30000 && stat((dir + "/go").c_str(), &st) != 0; ++waited)
        usleep(1000);
    errno = error;
}

bool IsLockCall(int cmd) {
    return cmd == F_GETLK || cmd == F_SETLK || cmd == F_SETLKW || cmd == F_OFD_GETLK ||
           cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW;
}

} // namespace

extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    int fd = __real_open(path, flags, mode);
    if (IsTheCall("open", path)) Wait();
    return fd;
}

extern "C" int __wrap_fcntl(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (IsLockCall(cmd) && IsTheCall("lock", nullptr)) Wait();
    int result = __real_fcntl(fd, cmd, arg);
    if (IsLockCall(cmd) && IsTheCall("lock-after", nullptr)) Wait();
    return result;
}

extern "C" int __wrap_sigprocmask(int how, const sigset_t* set, sigset_t* old) {
    if (how == SIG_BLOCK && set && IsTheCall("block", nullptr)) Wait();
    return __real_sigprocmask(how, set, old);
}
