// pelorin-server's start-up where it cannot work as asked: it says why on
// standard error, whoever reads its log or not. The real program, in a
// private network namespace; a read-only product directory and a full disk
// in mount namespaces of their own.
#include "tests/server/hostile_peer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <string>

namespace {

using namespace hostile;

bool UnderCi() {
    const char* ci = getenv("CI");
    return ci && std::string(ci) == "true";
}

// The server with the settings file as the test left it, its standard error
// collected.
ServerStart AsLeft(std::function<int()> setup = nullptr) {
    ServerStart start;
    start.settings = false;
    start.captureErr = true;
    start.setup = std::move(setup);
    return start;
}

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
        ServerChild server(dir, {"--tcp"}, 0, 0, AsLeft());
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
    ServerChild server(dir, {"--discovery"}, 0, 0, AsLeft());
    EXPECT_EQ("ready", server.FirstLine());
    EXPECT_EQ(0, server.Quit());
    EXPECT_EQ("", server.Err());
}

// Another program holds the port: a listening socket on every address.
class TakenPort {
public:
    explicit TakenPort(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        struct sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        taken_ = fd_ >= 0 && bind(fd_, reinterpret_cast<struct sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 1) == 0;
    }
    ~TakenPort() {
        if (fd_ >= 0) close(fd_);
    }
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;
    bool Taken() const { return taken_; }

private:
    int fd_;
    bool taken_ = false;
};

// A TCP port that another program holds: the server said "error 33" and
// left the reason in its log alone. It names the port and why on standard
// error.
TEST(ServerStartup, ATcpPortInUseIsNamedOnStandardError) {
    for (int port : {kDataPort, kAlertPort}) {
        SCOPED_TRACE(port);
        TakenPort taken(port);
        ASSERT_TRUE(taken.Taken());
        TempProductDir dir;
        dir.Write("pelorin.ini", "[ Server ]\n PasswordHash = " + HashOf(kPassword, kSalt) + "\n");
        ServerChild server(dir, {"--tcp", "--pipes", "--discovery"}, 0, 0, AsLeft());
        EXPECT_EQ("error 33", server.FirstLine());
        EXPECT_EQ("pelorin-server: cannot serve TCP clients: TCP port " + std::to_string(port) +
                      " is in use by another program\n",
                  server.Err());
    }
}

// The main job's start of the server, with the data port taken: it ended
// with status 141, its clean-up killed by SIGPIPE writing "quit" to a
// server that had gone, after "did not start" without the reason. Its own
// status now, the server's reason with it, and a clean-up that leaves both.
TEST(ServerStartup, TheMainJobSaysWhyTheServerDidNotStartAndEndsWithItsOwnStatus) {
    TakenPort taken(kDataPort);
    ASSERT_TRUE(taken.Taken());
    TempProductDir dir;
    const std::string demo = dir.File("demo");
    ASSERT_EQ(0, mkdir(demo.c_str(), 0700));
    ASSERT_EQ(0, mkdir((demo + "/tmp").c_str(), 0700));
    // The job's own steps: its clean-up on exit, then the server's start.
    const std::string job = "source \"$1\"; demo=\"$2\"; export PELORN=\"$demo\" TMPDIR=\"$demo/tmp\"; "
                            "trap 'status=$?; cleanup; exit $status' EXIT; start_server \"$3\"; echo served";
    const std::string out = dir.File("job.out"), err = dir.File("job.err");
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(125);
        execlp("bash", "bash", "-c", job.c_str(), "job", RUN_SCRIPT, demo.c_str(), PELORIN_SERVER_PROGRAM,
               static_cast<char*>(nullptr));
        _exit(126);
    }
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(3, WEXITSTATUS(status));
    EXPECT_EQ("", ReadWholeFile(out));
    // After whatever else the server said (the job sets no password), its
    // reason and the job's own line.
    const std::string said = ReadWholeFile(err);
    const std::string last = "pelorin-server: cannot serve TCP clients: TCP port 5454 is in use by another program\n"
                             "the stand-in server did not start (its reason is above)\n";
    EXPECT_TRUE(said.size() >= last.size() && said.compare(said.size() - last.size(), last.size(), last) == 0)
        << said;
    // The clean-up removed what the job made.
    struct stat st;
    EXPECT_NE(0, stat(demo.c_str(), &st));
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
    ServerChild server(dir, {"--tcp", "--pipes"}, 0, 0, AsLeft([path] {
                           if (PrivateMounts() != 0) return 1;
                           if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
                               return 2;
                           if (mount(nullptr, path.c_str(), nullptr,
                                     MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                               return 3;
                           return chdir(path.c_str()) == 0 ? 0 : 4; // onto the read-only mount
                       }));
    if (server.FirstLine().empty() && !UnderCi()) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ("ready", server.FirstLine()); // TCP still serves
    EXPECT_EQ(0, server.Quit());
    EXPECT_EQ("pelorin-server: cannot write the error log " + dir.File("pelorin.err") +
                  ": Read-only file system; its lines are lost until it can be written\n"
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
        ServerChild server(dir, {"--tcp"}, 0, 0, AsLeft());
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
