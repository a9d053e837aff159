// pelorin-server's start-up where it cannot work as asked: it says why on
// standard error, whoever reads its log or not. The real program, in a
// private network namespace; a read-only product directory and a full disk
// in mount namespaces of their own.
#include "tests/server/hostile_peer.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <functional>
#include <string>

namespace {

using namespace hostile;

bool UnderCi() {
    const char* ci = getenv("CI");
    return ci && std::string(ci) == "true";
}

// The server in the product directory (also its working directory) with
// "--serve" and the arguments; its standard error collected. setup runs in
// the child before the program starts; non-zero ends the child.
class StartedServer {
public:
    StartedServer(const TempProductDir& dir, const std::vector<std::string>& args,
                  const std::function<int()>& setup = nullptr) {
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        fflush(stdout);
        fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            if (chdir(dir.Path().c_str()) != 0) _exit(126);
            if (setup && setup() != 0) _exit(125);
            std::vector<char*> argv = {const_cast<char*>(PELORIN_SERVER_PROGRAM),
                                       const_cast<char*>("--serve")};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(PELORIN_SERVER_PROGRAM, argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        first_ = ReadLine(15000);
    }
    ~StartedServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {in_, out_, err_})
            if (fd >= 0) close(fd);
    }

    const std::string& FirstLine() const { return first_; }
    // What it said on standard error so far (it flushes each line).
    std::string Err() {
        for (;;) {
            struct pollfd p {
                err_, POLLIN, 0
            };
            char buffer[4096];
            ssize_t n;
            if (err_ < 0 || ::poll(&p, 1, 0) <= 0 || (n = read(err_, buffer, sizeof buffer)) <= 0)
                return err_text_;
            err_text_.append(buffer, static_cast<size_t>(n));
        }
    }
    // Ends it with "quit": its exit status, and everything it said.
    int Quit() {
        if (write(in_, "quit\n", 5) != 5) return -1;
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        char buffer[4096];
        ssize_t n;
        while ((n = read(err_, buffer, sizeof buffer)) > 0)
            err_text_.append(buffer, static_cast<size_t>(n));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string ReadLine(int timeoutMs) {
        std::string line;
        long long end = NowMs() + timeoutMs;
        for (;;) {
            struct pollfd p {
                out_, POLLIN, 0
            };
            long left = static_cast<long>(end - NowMs());
            char c;
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0 || read(out_, &c, 1) != 1)
                return line;
            if (c == '\n') return line;
            line += c;
        }
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string first_, err_text_;
};

std::string NoPassword(const TempProductDir& dir) {
    return "pelorin-server: no password is configured: TCP logins are refused until one is (set "
           "PasswordHash, a crypt(3) hash, in section [Server] of " +
           dir.File("pelorin.ini") + ")\n";
}

// Without a usable settings file the server serves TCP, but no login can
// succeed: it says so at once, on standard error and in its log.
TEST(ServerStartup, WithoutAPasswordItSaysThatTcpLoginsAreRefused) {
    struct Case {
        const char* name;
        bool ini;
        std::string text;
        bool warned;
    } cases[] = {
        {"no pelorin.ini", false, "", true},
        {"garbage", true,
         std::string("\x7f"
                     "ELF\0\x01\x02[[[ = \xff\n\n=]\n",
                     20),
         true},
        {"no Server section", true, "[ ErrorLogging ]\n ErrorLogEnabled = YES\n", true},
        {"an empty hash", true, "[ Server ]\n PasswordHash = \n", true},
        {"a hash", true, "[ Server ]\n PasswordHash = " + HashOf(kPassword, kSalt) + "\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempProductDir dir;
        if (c.ini) dir.Write("pelorin.ini", c.text);
        StartedServer server(dir, {"--tcp"});
        EXPECT_EQ("ready", server.FirstLine());
        RawClient client("127.0.0.1", kDataPort);
        EXPECT_EQ(c.warned ? Verdict::Refused : Verdict::Granted,
                  HonestLogin(client, HashOf(kPassword, kSalt)));
        EXPECT_EQ(0, server.Quit());
        EXPECT_EQ(c.warned ? NoPassword(dir) : "", server.Err());
        std::string logged = "Server: " + NoPassword(dir).substr(strlen("pelorin-server: "));
        logged.pop_back();
        EXPECT_EQ(c.warned, dir.Read("pelorin.err").find(logged) != std::string::npos);
    }
    // Discovery and pipes alone take no logins: nothing to say.
    TempProductDir dir;
    StartedServer server(dir, {"--discovery"});
    EXPECT_EQ("ready", server.FirstLine());
    EXPECT_EQ(0, server.Quit());
    EXPECT_EQ("", server.Err());
}

// Moves the calling process into a mount namespace of its own.
int PrivateMounts() {
    if (unshare(CLONE_NEWNS) != 0) return 1;
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : 2;
}

// Neither its log nor its pipes can be made in a read-only product
// directory: each reason is said on standard error, and nothing is done
// with a lock file that could not be opened.
TEST(ServerStartup, AReadOnlyProductDirectorySaysTheRealCauses) {
    TempProductDir dir;
    dir.Write("pelorin.ini", "[ Server ]\n PasswordHash = " + HashOf(kPassword, kSalt) + "\n");
    const std::string path = dir.Path();
    StartedServer server(dir, {"--tcp", "--pipes"}, [path] {
        if (PrivateMounts() != 0) return 1;
        if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return 2;
        if (mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return 3;
        return chdir(path.c_str()) == 0 ? 0 : 4; // onto the read-only mount
    });
    if (server.FirstLine().empty() && !UnderCi()) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ("ready", server.FirstLine()); // TCP still serves
    EXPECT_EQ(0, server.Quit());
    EXPECT_EQ("pelorin-server: cannot write the error log " + dir.File("pelorin.err") +
                  ": Read-only file system; its lines are lost until it can be written\n"
                  "Error rlock open failure : Read-only file system\n"
                  "pelorin-server: no pipe clients served: cannot make the lock file "
                  "./.init_fifo: Read-only file system\n",
              server.Err());
}

// A log on a full disk: said once when its lines start being lost, and once
// when they are written again.
TEST(ServerStartup, AFullDiskForTheLogIsSaidOnceAndItsEndToo) {
    TempProductDir dir;
    const std::string logs = dir.File("logs");
    ASSERT_EQ(0, mkdir(logs.c_str(), 0700));
    if (PrivateMounts() != 0 && !UnderCi()) GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(0, mount("tmpfs", logs.c_str(), "tmpfs", 0, "size=16k"));
    const std::string log = logs + "/pelorin.err";
    dir.Write("pelorin.ini", "[ Server ]\n PasswordHash = " + HashOf(kPassword, kSalt) +
                                 "\n[ ErrorLogging ]\n ErrorLogName = " + log + "\n");
    // Fills the file system.
    const std::string filler = logs + "/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "x", 1) > 0) {
    }
    close(fd);

    {
        StartedServer server(dir, {"--tcp"});
        ASSERT_EQ("ready", server.FirstLine());
        const std::string wrong = HashOf("wrong", kSalt);
        auto failLoginFrom = [&wrong](const char* host) {
            RawClient client(host, kDataPort);
            EXPECT_EQ(Verdict::Refused, HonestLogin(client, wrong));
        };
        failLoginFrom("127.0.0.2");
        const std::string lost = "pelorin-server: cannot write the error log " + log +
                                 ": No space left on device; its lines are lost until it can be "
                                 "written\n";
        EXPECT_EQ(lost, server.Err());
        failLoginFrom("127.0.0.3");
        EXPECT_EQ(lost, server.Err());
        ASSERT_EQ(0, unlink(filler.c_str()));
        failLoginFrom("127.0.0.4");
        EXPECT_EQ(0, server.Quit());
        EXPECT_EQ(lost + "pelorin-server: the error log " + log + " is written again\n",
                  server.Err());
    }
    std::string text = ReadWholeFile(log);
    EXPECT_EQ(std::string::npos, text.find("127.0.0.3"));
    EXPECT_NE(std::string::npos, text.find("Server: failed login from 127.0.0.4"));
    umount(logs.c_str());
}

} // namespace
