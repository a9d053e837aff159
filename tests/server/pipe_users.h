// Local users of the pipe directory, as the tests that run as root make
// them: a user by uid, a forked child that becomes it (optionally as a
// process of a pid namespace of its own, under a pid the test picks), and
// lines of text between the test and the child.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pipeusers {

struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

inline bool UserOf(const char* name, User* user) {
    const struct passwd* entry = getpwnam(name);
    if (!entry) return false;
    *user = {entry->pw_uid, entry->pw_gid};
    return true;
}

inline bool Become(const User& who) {
    return setgroups(0, nullptr) == 0 && setresgid(who.gid, who.gid, who.gid) == 0 &&
           setresuid(who.uid, who.uid, who.uid) == 0;
}

inline long long SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lines between the test and a child, over one end of a socketpair.
class Lines {
public:
    explicit Lines(int fd = -1) : fd_(fd) {}
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    ~Lines() { Close(); }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

    bool Send(const std::string& line) {
        std::string text = line + "\n";
        return fd_ >= 0 && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
                               static_cast<ssize_t>(text.size());
    }
    // The next line within timeoutMs; "" on time-out or end.
    std::string Read(int timeoutMs) {
        long long end = SteadyMs() + timeoutMs;
        for (;;) {
            size_t nl = in_.find('\n');
            if (nl != std::string::npos) {
                std::string line = in_.substr(0, nl);
                in_.erase(0, nl + 1);
                return line;
            }
            long left = static_cast<long>(end - SteadyMs());
            struct pollfd p = {fd_, POLLIN, 0};
            if (fd_ < 0 || left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return "";
            char buffer[4096];
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return "";
            in_.append(buffer, static_cast<size_t>(n));
        }
    }
    int Fd() const { return fd_; }

private:
    int fd_;
    std::string in_;
};

// A child running body as the user, in the working directory; it talks
// with the test through lines. With ownPid > 0 the child is the first
// process of a pid namespace of its own and body runs in its child, which
// has the pid ownPid there (its pid here is another). Killed, with all of
// its namespace, if the test ends first.
class UserChild {
public:
    UserChild(const std::string& cwd, const User& who, const std::function<int(Lines&)>& body,
              pid_t ownPid = 0) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
        fflush(stdout);
        fflush(stderr);
        Start start{&cwd, &who, &body, pair[1], ownPid};
        if (ownPid > 0) {
            pid_ = CloneNamespace(&start);
        } else {
            pid_ = fork();
            if (pid_ == 0) {
                ::close(pair[0]);
                _exit(RunAs(start));
            }
        }
        ::close(pair[1]);
        if (pid_ > 0)
            lines_.Reset(pair[0]);
        else
            ::close(pair[0]);
    }
    ~UserChild() {
        lines_.Close();
        Kill();
    }
    UserChild(const UserChild&) = delete;
    UserChild& operator=(const UserChild&) = delete;

    Lines& Talk() { return lines_; }
    // Its pid here (with ownPid: the first process of its namespace).
    pid_t Pid() const { return pid_; }
    // Its exit status once it ends (-1 when it did not exit normally).
    int Wait() {
        int status = 0;
        pid_t pid = pid_;
        if (pid <= 0) return -1;
        while (waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // SIGKILL (to the whole namespace with ownPid) and reaped.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    struct Start {
        const std::string* cwd;
        const User* who;
        const std::function<int(Lines&)>* body;
        int fd;
        pid_t ownPid;
    };

    static int RunAs(const Start& s) {
        Lines lines(s.fd);
        if (chdir(s.cwd->c_str()) != 0 || !Become(*s.who)) return 120;
        return (*s.body)(lines);
    }

    // The first process of the new namespace: hands out ownPid next and
    // runs the body in a child of that pid.
    static int NamespaceFirst(void* arg) {
        const Start& s = *static_cast<const Start*>(arg);
        int fd = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
        std::string last = std::to_string(s.ownPid - 1);
        bool set =
            fd >= 0 && ::write(fd, last.data(), last.size()) == static_cast<ssize_t>(last.size());
        if (fd >= 0) ::close(fd);
        if (!set) _exit(118);
        pid_t child = fork();
        if (child == 0) _exit(RunAs(s));
        ::close(s.fd);
        if (child != s.ownPid) {
            kill(child, SIGKILL);
            _exit(119);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 121);
    }

    static pid_t CloneNamespace(Start* start) {
        const size_t size = 8 << 20;
        void* stack = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (stack == MAP_FAILED) return -1;
        // Without CLONE_VM the child has a copy of the stack: this one goes.
        pid_t pid = ::clone(NamespaceFirst, static_cast<char*>(stack) + size,
                            CLONE_NEWPID | SIGCHLD, start);
        ::munmap(stack, size);
        return pid;
    }

    pid_t pid_ = -1;
    Lines lines_;
};

// True when this process can start a child in a pid namespace of its own
// and hand it a pid of its choice there.
inline bool OwnPidNamespacesWork() {
    User self{geteuid(), getegid()};
    UserChild probe(
        "/", self, [](Lines&) { return 0; }, 4321);
    return probe.Pid() > 0 && probe.Wait() == 0;
}

} // namespace pipeusers
