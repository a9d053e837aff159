// linewatchd's pieces against a scripted port: the key, the port checks and
// the probe rounds, with a real segment.
#include "linewatchd/checkecho.h"
#include "linewatchd/checklocal.h"
#include "linewatchd/controller.h"
#include "linewatchd/linewatchd.h"
#include "tests/serial/fake_serialsys.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termio.h>
#include <unistd.h>

namespace {

// ReadShmKey takes only plain decimal with an optional leading minus and no spaces, plus sign or
// hex, and refuses zero in any spelling. Values up to 4294967295 are read as the key's 32 bits, so
// 4294967295 gives -1. Anything past 32 bits, such as 4294967296 or -2147483649, is refused.
TEST(LinewatchdKey, IsReadStrictly) {
    struct Case {
        const char* text;
        bool ok;
        key_t key;
    } cases[] = {
        {"1", true, 1},
        {"5454", true, 5454},
        {"2147483647", true, 2147483647},
        {"4294967295", true, -1}, // the key's 32 bits, as ipcs shows 0xffffffff
        {"-1", true, -1},
        {"-2147483648", true, static_cast<key_t>(-2147483647 - 1)},
        {"0", false, 0},
        {"-0", false, 0},
        {"000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"abc", false, 0},
        {"12x", false, 0},
        {" 12", false, 0},
        {"12 ", false, 0},
        {"+12", false, 0},
        {"0x10", false, 0},
        {"4294967296", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // The key starts at 12345, so every accepted text must overwrite it for the check below to
        // pass.
        key_t key = 12345;
        EXPECT_EQ(c.ok, ReadShmKey(c.text, &key)) << "[" << c.text << "]";
        if (c.ok) {
            EXPECT_EQ(c.key, key) << c.text;
        }
    }
    key_t key;
    // A null text is refused rather than read.
    EXPECT_FALSE(ReadShmKey(nullptr, &key));
}

// checkecho and checklocal ---------------------------------------------------------

TEST(LinewatchdChecks, ALoopBackPortPassesAndGetsItsSettings) {
    // checklocal is given no handle to the fake; the test reads back what the fake recorded while
    // it was in scope.
    FakeSerialSys port;
    // A reply equal to what was written makes the line a loopback.
    port.reply = [](const std::string& w) { return w; };
    // The old settings carry speed, parity, flow and canonical flags that the check must replace
    // or clear.
    port.oldAttr.c_cflag = B9600 | CS7 | PARENB | CSTOPB | CLOCAL;
    port.oldAttr.c_iflag = IXON | IXOFF | ICRNL | INLCR | IUCLC | ISTRIP;
    port.oldAttr.c_lflag = ICANON | ECHO | ISIG;
    port.modemLines = TIOCM_DTR;
    EXPECT_EQ(1, checklocal("/dev/ttyFAKE"));
    // After the check the port runs at 2400 baud with 8 bits, CREAD and CLOCAL. Input keeps only
    // ISTRIP and local modes keep only ISIG.
    EXPECT_EQ(static_cast<unsigned>(B2400 | CS8 | CREAD | CLOCAL), port.oldAttr.c_cflag);
    EXPECT_EQ(static_cast<unsigned>(ISTRIP), port.oldAttr.c_iflag);
    EXPECT_EQ(static_cast<unsigned>(ISIG), port.oldAttr.c_lflag);
    // VMIN 0 with VTIME 4 makes a read return after at most 0.4 s, because VTIME counts tenths of
    // a second.
    EXPECT_EQ(0, port.oldAttr.c_cc[VMIN]);
    EXPECT_EQ(4, port.oldAttr.c_cc[VTIME]);
    // Starting from DTR alone, carrier is raised alongside DTR and then dropped again.
    EXPECT_EQ((std::vector<int>{TIOCM_DTR | TIOCM_CAR, TIOCM_DTR}), port.modemSets);
    EXPECT_EQ("Y", port.written);
    // There is exactly one open, non-blocking and without taking the port as controlling terminal.
    EXPECT_EQ((std::vector<int>{O_RDWR | O_NOCTTY | O_NONBLOCK}), port.openFlags);
    EXPECT_EQ(1, port.closes);
}

// failAfter counts the calls of that name that succeed before the failing one, so "Flush" with 1
// fails the second flush.
TEST(LinewatchdChecks, EveryFailureClosesThePort) {
    struct Case {
        const char* name;
        const char* failCall;
        int failAfter;
        const char* echo; // reply to "Y"; null: silent
        size_t sleeps;
    } cases[] = {
        {"settings unreadable", "GetTermio", 0, "Y", 0},
        {"first flush", "Flush", 0, "Y", 0},
        {"settings refused", "SetTermio", 0, "Y", 0},
        {"second flush", "Flush", 1, "Y", 0},
        {"output not restarted", "Flow", 0, "Y", 0},
        {"no modem lines", "GetModemLines", 0, "Y", 0},
        {"carrier not raised", "SetModemLines", 0, "Y", 0},
        {"carrier not dropped", "SetModemLines", 1, "Y", 0},
        {"carrier unreadable afterwards", "GetModemLines", 1, "Y", 0},
        {"probe not written", "Write", 0, "Y", 0},
        {"wrong echo", "", 0, "N", 0},
        {"garbage echo", "", 0, "\xff\x00", 0},
        {"silent line", "", 0, nullptr, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSerialSys port;
        port.failCall = c.failCall;
        port.failAfter = c.failAfter;
        if (c.echo) {
            // "\xff\x00" holds a NUL, so its length must be given as 2; the other echoes are one
            // byte.
            std::string echo(c.echo, c.echo[0] == '\xff' ? 2 : 1);
            port.reply = [echo](const std::string&) { return echo; };
        }
        // Whatever fails, the result is 0, with one open and one close of the fake's descriptor.
        EXPECT_EQ(0, checklocal("/dev/ttyFAKE"));
        EXPECT_EQ(1, port.opens);
        EXPECT_EQ(1, port.closes);
        EXPECT_EQ(FakeSerialSys::kFd, port.closedFd);
        // Only the silent line waits, ten times, for an echo that never comes.
        EXPECT_EQ(c.sleeps, port.sleepsMs.size());
    }
    // With no ports the open itself fails, so nothing is closed.
    FakeSerialSys none;
    none.ports.clear();
    EXPECT_EQ(0, checklocal("/dev/ttyFAKE"));
    EXPECT_EQ(0, none.closes);
}

TEST(LinewatchdChecks, AnEchoThatComesLateStillCounts) {
    FakeSerialSys port;
    // The echo shows up only at the third sleep. checkecho keeps reading across 1000 ms waits and
    // still returns 1.
    port.onSleep = [&port](long) {
        if (port.sleepsMs.size() == 3) port.input.push_back("Y");
    };
    EXPECT_EQ(1, checkecho(FakeSerialSys::kFd));
    EXPECT_EQ((std::vector<long>{1000, 1000, 1000}), port.sleepsMs);
}

// The probe rounds -----------------------------------------------------------------------

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The key is 0x4c570000 plus the low 16 bits of the pid, so pid 0x12345 gives 0x4c572345.
        // The exit test below uses 0x4c58 so the two never share a segment.
        key_ = static_cast<key_t>(0x4c570000 + (getpid() & 0xffff));
        port.reply = [](const std::string& w) { return w; };
        controller = new Controller("/dev/ttyFAKE", key_);
        ASSERT_NE(nullptr, controller->Words());
        // As the daemon's loop does before its first probe.
        controller->WaitForPowerFail();
        // Clearing the logs here means each test counts only its own probes and waits.
        port.writes.clear();
        port.selectWaitsMs.clear();
    }
    void TearDown() override { delete controller; }

    ScopedFakeClock clock;
    FakeSerialSys port;
    Controller* controller = nullptr;
    key_t key_;
};

TEST_F(ProbeTest, WaitingForCarrierReopensThePortBlockingThenSetsItUp) {
    // Construction: two checks, then one open to set the port up.
    ASSERT_EQ(5u, port.openFlags.size());
    EXPECT_EQ(O_RDWR | O_NOCTTY | O_NONBLOCK, port.openFlags[2]);
    EXPECT_EQ(O_RDWR | O_NOCTTY, port.openFlags[3]);
    EXPECT_EQ(O_RDWR | O_NOCTTY | O_NONBLOCK, port.openFlags[4]);
    EXPECT_EQ(4, port.closes);
    // CLOCAL is cleared so carrier matters. Canonical mode and echo are off, XON/XOFF is on, and
    // the speed is 2400.
    EXPECT_FALSE(port.attr.c_cflag & CLOCAL);
    EXPECT_FALSE(port.attr.c_lflag & (ICANON | ECHO));
    EXPECT_EQ(static_cast<tcflag_t>(IXON | IXOFF), port.attr.c_iflag & (IXON | IXOFF));
    EXPECT_EQ(B2400, cfgetospeed(&port.attr));
}

// The 8-byte segment holds a first word of 3 and a second of 0, with mode bits 0 so no permission
// bit is set.
TEST_F(ProbeTest, TheSegmentStartsAtThreeWithPermissionBitsZero) {
    EXPECT_EQ(3, controller->Words()[0]);
    EXPECT_EQ(0, controller->Words()[1]);
    int id = shmget(key_, 0, 0);
    ASSERT_GE(id, 0);
    struct shmid_ds ds;
    ASSERT_EQ(0, shmctl(id, IPC_STAT, &ds));
    EXPECT_EQ(0u, ds.shm_perm.mode & 0777);
    EXPECT_EQ(8u, ds.shm_segsz);
    // Quit detaches and removes the segment, so Words turns null and shmget by key fails.
    controller->Quit();
    EXPECT_EQ(nullptr, controller->Words());
    EXPECT_LT(shmget(key_, 0, 0), 0);
    controller->Quit(); // twice is harmless
}

// Only an exact echo of the 4-byte probe "ABC\0" gives 0, after one probe. Short, long or foreign
// replies give 1 after six probes, three rounds of two. A port that takes no output gives 3
// without probing.
TEST_F(ProbeTest, EachRoundAnswersByWhatCameBack) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> line;
        bool writable;
        int status;
        size_t probes;
    } cases[] = {
        {"echoed", [](const std::string& w) { return w; }, true, 0, 1},
        {"silent", [](const std::string&) { return std::string(); }, true, 1, 6},
        {"three of four bytes", [](const std::string& w) { return w.substr(0, 3); }, true, 1, 6},
        {"over-long", [](const std::string& w) { return w + std::string(30, '#'); }, true, 1, 6},
        {"garbage of another length",
         [](const std::string&) { return std::string("\x13\x11\xff", 3); }, true, 1, 6},
        {"port takes no output", [](const std::string& w) { return w; }, false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.writes.clear();
        port.input.clear();
        port.reply = c.line;
        port.writable = c.writable;
        EXPECT_EQ(c.status, controller->GetUpsStatus());
        EXPECT_EQ(c.probes, port.writes.size());
        for (const std::string& w : port.writes)
            EXPECT_EQ(std::string("ABC\0", 4), w);
    }
    // Every select wait in all cases is 60 ms.
    for (long ms : port.selectWaitsMs)
        EXPECT_EQ(60, ms);
}

TEST_F(ProbeTest, AnAnsweredSecondProbeGivesAnotherRoundWithoutForgettingMisses) {
    // Replies per probe: the pattern of a line that answers only every
    // second probe, so every round's second probe comes back.
    int n = 0;
    int rounds = 0;
    // n counts probes. Probes 2, 4 and 6 are answered, so rounds 1 to 3 each get their second
    // probe back. Probes 7 to 12 get nothing, making three fully missed rounds. Status 1 comes
    // only after those, at 12 writes.
    port.reply = [&](const std::string& w) {
        ++n;
        if (n % 2 == 0) ++rounds;
        // Rounds 1 to 3 answer the second probe; from then on nothing.
        return (n % 2 == 0 && rounds <= 3) ? w : std::string();
    };
    EXPECT_EQ(1, controller->GetUpsStatus());
    // Three answered rounds, then three more with both probes missing.
    EXPECT_EQ(12u, port.writes.size());
}

TEST_F(ProbeTest, EachRoundWaitsSevenHundredMilliseconds) {
    // Three silent rounds move the fake clock forward by exactly 3 × 700 = 2100 ms.
    long long start = clock.clock.NowMs();
    port.reply = [](const std::string&) { return std::string(); };
    EXPECT_EQ(1, controller->GetUpsStatus());
    EXPECT_EQ(3 * 700, clock.clock.NowMs() - start);
}

// Every way out removes the segment: here the port that passed both checks
// cannot be opened again, before the exit hook knows the controller.
TEST(LinewatchdExit, APortThatCannotBeOpenedAfterTheChecksLeavesNoSegment) {
    key_t key = static_cast<key_t>(0x4c580000 + (getpid() & 0xffff));
    fflush(stdout);
    fflush(stderr);
    // The constructor's failure exits the process, so it runs in a child. Flushing first keeps
    // buffered output from being written twice.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScopedFakeClock clock;
        FakeSerialSys port;
        port.reply = [](const std::string& w) { return w; };
        port.failCall = "Open";
        // The two checks use opens 1 and 2, so the third open, the one that sets the port up,
        // fails.
        port.failAfter = 2; // the two checks open it; the third open fails
        atexit(ExitFunc);
        // C is assigned only after the constructor returns. When the exit hook runs, it cannot
        // reach the controller through C, yet the segment must still be gone.
        C = new Controller("/dev/ttyFAKE", key);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    // The failed setup ends the child with status 255, so _exit(0) is never reached.
    EXPECT_EQ(255, WEXITSTATUS(status));
    int id = shmget(key, 0, 0);
    EXPECT_LT(id, 0);
    // The parent removes a segment left behind, so a failure here does not leak it into later
    // runs.
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}

} // namespace
