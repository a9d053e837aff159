// Runs an installation tool as a real program: in a working directory, with
// its standard input from a text, its output and errors captured, and an
// optional step in the child before the program starts (limits, namespaces).
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ProgramRun {
    int status = -1; // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// True under CI=true, where a missing kernel feature is a failure, not a skip.
inline bool UnderCi() {
    const char* ci = getenv("CI");
    return ci && std::string(ci) == "true";
}

// args[0] is the program's path. ioDir holds the input file; it must not be
// the working directory when the program lists or writes that.
// The environment is exactly env. setup runs in the child; a non-zero result
// ends the child with status 120 + that result instead of starting the
// program.
inline ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& cwd,
                             const std::string& ioDir, const std::string& input,
                             const std::vector<std::string>& env,
                             const std::function<int()>& setup = nullptr, int timeoutSeconds = 30) {
    ProgramRun run;
    std::string in = ioDir + "/stdin";
    WriteFileText(in, input);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string& program = args.at(0);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Output through pipes, so a limit on file sizes set for the program
    // does not cut what it says.
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        ADD_FAILURE() << "pipe failed";
        return run;
    }
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return run;
    }
    if (pid == 0) {
        int i = open(in.c_str(), O_RDONLY);
        if (i < 0 || dup2(i, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0)
            _exit(126);
        for (int fd : {i, outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (setup) {
            int r = setup();
            if (r != 0) _exit(120 + r);
        }
        if (chdir(cwd.c_str()) != 0) _exit(125);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    bool timedOut = false;
    for (int waited = 0; open > 0;) {
        int n = poll(fds, 2, 100);
        if (n < 0 && errno != EINTR) break;
        if (n == 0 && ++waited >= timeoutSeconds * 10) {
            timedOut = true;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t got = read(fds[k].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[k]->append(buf, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& f : fds) {
        if (f.fd >= 0) close(f.fd);
    }
    if (timedOut) {
        kill(pid, SIGKILL);
        ADD_FAILURE() << program << " did not end within " << timeoutSeconds << " s";
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The permission bits of a file; -1 when it does not exist.
inline int FileMode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

inline bool PathExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The tools run as root where other users may write: those tests need root
// (as CI has it) and another user, "nobody", to plant names.
inline bool RootWithAnotherUser() {
    if (geteuid() == 0 && getpwnam("nobody")) return true;
    EXPECT_FALSE(UnderCi()) << "these tests need root and the user nobody";
    return false;
}

// A shell command run by "nobody" (no other groups) in dir, its input file
// in ioDir: its exit status.
inline int RunAsNobody(const std::string& dir, const std::string& ioDir,
                       const std::string& command) {
    const struct passwd* pw = getpwnam("nobody");
    if (!pw) return -1;
    ProgramRun run = RunProgram({"/usr/bin/setpriv", "--reuid=" + std::to_string(pw->pw_uid),
                                 "--regid=" + std::to_string(pw->pw_gid), "--clear-groups",
                                 "/bin/sh", "-c", command},
                                dir, ioDir, "", {"PATH=/usr/bin:/bin"});
    return run.status;
}

// Owner and permission bits of what is at path, not following a link;
// {-1, -1} when nothing is there.
inline std::pair<long, int> OwnerAndMode(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return {-1, -1};
    return {static_cast<long>(st.st_uid), static_cast<int>(st.st_mode & 07777)};
}

// The type of what is at path, not following a link: 'f', 'l', 'd', '?', or
// '-' for nothing.
inline char KindAt(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return '-';
    if (S_ISREG(st.st_mode)) return 'f';
    if (S_ISLNK(st.st_mode)) return 'l';
    return S_ISDIR(st.st_mode) ? 'd' : '?';
}
