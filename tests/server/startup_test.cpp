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
