// xpelorin over the pipes while another local user attacks its session: the
// real application on the Motif backend under a private Xvfb, running as one
// user, the stand-in server program as a second, the attacker as a third,
// the pipe directory shared and sticky. The attacker tries all along to open
// the pipes a client writes into and to write forged Sets with the client's
// request ids, a byte without a NUL and floods of 64 KiB; the window shows
// the simulated UPS's state through the whole attack.
#include "client/app/clientapp.h"
#include "client/app/frontend.h"
#include "client/app/mainwindowlink.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "kit/kitdriver.h"
#include "tests/client/app_e2e.h"
#include "tests/server/hostile_peer.h"

#include <climits>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

using namespace appe2e;

using namespace hostile;

bool Shows(const std::string& text) { return Shown().find(text) != std::string::npos; }

struct Who {
    uid_t uid = 0;
    gid_t gid = 0;
};

bool UserOf(const char* name, Who* who) {
    const struct passwd* entry = getpwnam(name);
    if (!entry) return false;
    *who = {entry->pw_uid, entry->pw_gid};
    return true;
}

// The attacker: until killed, opens "d_fifo" and "a_fifo" as they stand and
// writes into whatever opened. Its counts go to the file given.
[[noreturn]] void Attack(const std::string& tmp, const std::string& counts) {
    std::vector<std::string> forged;
    for (int id = 0; id < 40; ++id) {
        forged.push_back("042|1|vantix|" + std::to_string(id) + "|0|0|0|210~Low Battery|");
        forged.push_back("037|1|vantix|" + std::to_string(id) + "|9|0|0|14~0.0|");
    }
    std::string flood(64 * 1024, 'x');
    long opened = 0, tries = 0;
    for (;;) {
        for (const char* name : {"/d_fifo", "/a_fifo"}) {
            ++tries;
            int fd = ::open((tmp + name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            ++opened;
            (void)!::write(fd, "x", 1);
            for (const std::string& f : forged) (void)!::write(fd, f.c_str(), f.size() + 1);
            (void)!::write(fd, flood.data(), flood.size());
            ::close(fd);
        }
        if (tries % 200 == 0) {
            int out = ::open(counts.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            std::string text = std::to_string(opened) + " " + std::to_string(tries) + "\n";
            if (out >= 0) (void)!::write(out, text.data(), text.size());
            if (out >= 0) ::close(out);
        }
        usleep(2000);
    }
}

// The other attacker: until killed, writes a byte without a NUL into both
// listen pipes every millisecond. Its count of writes goes to the file given.
[[noreturn]] void StrayBytes(const std::string& tmp, const std::string& counts) {
    int data = ::open((tmp + "/pub_dlisten").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    int alert = ::open((tmp + "/pub_alisten").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    long writes = 0;
    for (;;) {
        for (int fd : {data, alert})
            if (fd >= 0 && ::write(fd, "x", 1) == 1) ++writes;
        if (writes % 200 == 0) {
            int out = ::open(counts.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            std::string text = std::to_string(writes) + "\n";
            if (out >= 0) (void)!::write(out, text.data(), text.size());
            if (out >= 0) ::close(out);
        }
        usleep(1000);
    }
}

// One of users who fill announcement places: until killed, announces the
// data paths of four pipes of its own that no process reads, every
// millisecond.
[[noreturn]] void FillPlaces(const std::string& tmp, uid_t uid) {
    std::vector<std::string> paths;
    for (long n = 0; n < 4; ++n) {
        paths.push_back(tmp + "/d_client." + std::to_string(700000 + uid * 10 + n));
        ::mkfifo(paths.back().c_str(), 0600);
    }
    for (;;) {
        int data = ::open((tmp + "/pub_dlisten").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        for (const std::string& path : paths)
            (void)!::write(data, path.c_str(), path.size() + 1);
        if (data >= 0) ::close(data);
        usleep(1000);
    }
}

} // namespace

class PipeAttackE2E : public ::testing::Test {
protected:
    void SetUp() override {
        Who server;
        bool known = UserOf("pelorn", &server) && UserOf("nobody", &client_);
        if (geteuid() != 0 || !known) {
            if (getenv("CI") && std::string(getenv("CI")) == "true") FAIL() << "needs root, pelorn and nobody";
            GTEST_SKIP() << "needs root and the users pelorn and nobody";
        }
        char old[PATH_MAX];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        oldCwd_ = old;
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
        ASSERT_EQ(::chmod(dir.TmpPath().c_str(), 01777), 0);
        dir.Write("pelorin.ini", "[ Network ]\n UseTCP = NO\n[ Server ]\n PasswordHash = " +
                                     HashOf(kPassword, kSalt) + "\n");
        ::chmod(dir.File("pelorin.ini").c_str(), 0644);
        kitdrv::Reset();
        ServerStart start;
        start.settings = false;
        start.uid = server.uid;
        start.gid = server.gid;
        server_ = std::make_unique<ServerChild>(dir, std::vector<std::string>{"--pipes"}, 0, 0, start);
        ASSERT_TRUE(server_->Ready()) << server_->FirstLine();
        std::string tmp = dir.TmpPath(), counts = dir.File("attack.counts");
        for (uid_t uid = 4242; uid < 4242 + Attackers(); ++uid) {
            pid_t attacker = fork();
            if (attacker == 0) {
                if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
                    setresuid(uid, uid, uid) != 0)
                    _exit(120);
                if (Attackers() > 1) FillPlaces(tmp, uid);
                if (StrayBytesOnly()) StrayBytes(tmp, counts);
                Attack(tmp, counts);
            }
            ASSERT_GT(attacker, 0);
            attackers_.push_back(attacker);
        }
        // Its bytes are in the listen pipes before the window announces.
        if (StrayBytesOnly() || Attackers() > 1) usleep(300000);
        // The client runs as its own user; root is kept as the saved uid to
        // end the others afterwards.
        ASSERT_EQ(setgroups(0, nullptr), 0);
        ASSERT_EQ(setresgid(client_.gid, client_.gid, 0), 0);
        ASSERT_EQ(setresuid(client_.uid, client_.uid, 0), 0);
    }
    virtual bool StrayBytesOnly() const { return false; }
    // More than one: each of them fills announcement places.
    virtual uid_t Attackers() const { return 1; }
    void TearDown() override {
        (void)!setresuid(0, 0, 0);
        (void)!setresgid(0, 0, 0);
        for (pid_t attacker : attackers_) {
            kill(attacker, SIGKILL);
            waitpid(attacker, nullptr, 0);
        }
        server_.reset();
        delete gProcessManager;
        gProcessManager = nullptr;
        if (!oldCwd_.empty()) (void)!chdir(oldCwd_.c_str());
    }
    void Run() {
        static char arg0[] = "xpelorin";
        static char* argv[] = {arg0, nullptr};
        auto* app = new ClientApplication();
        app->Init(1, argv);
        EXPECT_EQ(FrontEnd::Instance(), nullptr);
    }

    TempProductDir dir;
    Who client_;
    std::vector<pid_t> attackers_;
    std::unique_ptr<ServerChild> server_;
    std::string oldCwd_;
};

TEST_F(PipeAttackE2E, TheWindowShowsTheUpsStateThroughAnotherUsersAttackOnItsPipes) {
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected\n" << server_->Log();
        ASSERT_TRUE(WaitFor([] { return Shows("230.0") && Shows("On Line"); }, 10000)) << Shown();
        // Several poll cycles under attack: the window keeps the UPS's state.
        for (int i = 0; i < 60; ++i) {
            ASSERT_TRUE(Fe()->IsConnected()) << "after " << i * 100 << " ms";
            ASSERT_FALSE(Shows("Low Battery")) << "after " << i * 100 << " ms: " << Shown();
            kitdrv::Advance(100);
        }
        EXPECT_TRUE(Shows("On Line")) << Shown();
        EXPECT_TRUE(Shows("230.0")) << Shown();
        (void)!seteuid(0);
        ASSERT_EQ(server_->Command("state lowbattery"), "ok");
        (void)!seteuid(client_.uid);
        EXPECT_TRUE(WaitFor([] { return Shows("Low Battery"); }, 10000)) << Shown();
        for (int i = 0; i < 30; ++i) {
            ASSERT_TRUE(Fe()->IsConnected()) << "after " << i * 100 << " ms";
            ASSERT_FALSE(Shows("On Line")) << Shown();
            kitdrv::Advance(100);
        }
        EXPECT_TRUE(Shows("Low Battery")) << Shown();
        std::string counts = dir.Read("attack.counts");
        std::printf("[ figures  ] attacker: opened and tries: %s", counts.c_str());
        EXPECT_EQ(counts.rfind("0 ", 0), 0u) << counts;
        EXPECT_EQ(server_->LogLines("its pipes belong to uid " + std::to_string(client_.uid)), 1)
            << server_->Log();
    });
    Run();
}

// Another user writes a byte without a NUL into both listen pipes every
// millisecond before and while the window starts: it attaches all the same
// and shows the UPS's state.
class StrayByteE2E : public PipeAttackE2E {
protected:
    bool StrayBytesOnly() const override { return true; }
};

TEST_F(StrayByteE2E, TheWindowAttachesThroughAnotherUsersStrayBytesInTheListenPipes) {
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected\n" << Shown() << server_->Log();
        ASSERT_TRUE(WaitFor([] { return Shows("230.0") && Shows("On Line"); }, 10000)) << Shown();
        EXPECT_FALSE(Shows("No Server")) << Shown();
        std::string counts = dir.Read("attack.counts");
        std::printf("[ figures  ] stray bytes written into the listen pipes: %s", counts.c_str());
        EXPECT_GT(std::atol(counts.c_str()), 0) << counts;
        EXPECT_EQ(server_->LogLines("its pipes belong to uid " + std::to_string(client_.uid)), 1)
            << server_->Log();
    });
    Run();
}

// Four other users keep announcing four pipes each that no process reads,
// as many as the users who can hold every client slot: the window attaches
// all the same and shows the UPS's state.
class FillPlacesE2E : public PipeAttackE2E {
protected:
    uid_t Attackers() const override { return 4; }
};

TEST_F(FillPlacesE2E, TheWindowAttachesWhileFourUsersAnnounceTheirOwnPipes) {
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected\n" << Shown() << server_->Log();
        ASSERT_TRUE(WaitFor([] { return Shows("230.0") && Shows("On Line"); }, 10000)) << Shown();
        EXPECT_FALSE(Shows("No Server")) << Shown();
        EXPECT_EQ(server_->LogLines("its pipes belong to uid " + std::to_string(client_.uid)), 1)
            << server_->Log();
        EXPECT_EQ(server_->LogLines("announcement places are taken"), 0) << server_->Log();
    });
    Run();
}
