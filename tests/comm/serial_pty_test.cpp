// End to end on a real pseudo-terminal: the serial device with the smart
// protocol on the terminal's slave side, a simulated smart UPS answering on
// its master side from a thread of its own. Only the modem-line calls are
// replaced (a pseudo-terminal has no modem lines); everything else is the
// real system and the real clock.
#include "comm/link/serialdev.h"
#include "comm/protocols/serova.h"
#include "comm/transport/serialport.h"
#include "foundation/clock.h"
#include "foundation/event.h"
#include "foundation/configmgr.h"
#include "tests/comm/event_watcher.h"
#include "tests/comm/simups.h"
#include "tests/support/product_dir.h"
#include "tests/support/pty_peer.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The real system but for the modem lines, which it keeps itself.
class PtySystem : public RealSerialSys {
public:
    explicit PtySystem(int* lines) : lines_(lines) {}
    int GetModemLines(int, int* bits) override {
        *bits = *lines_;
        return 0;
    }
    int SetModemLines(int, const int* bits) override {
        *lines_ = *bits;
        return 0;
    }

private:
    int* lines_;
};

// The UPS end of the pseudo-terminal: a simulated smart UPS answering the
// bytes that reach the master side.
class UpsOnMaster {
public:
    UpsOnMaster() {
        peer_.SetResponder([this](char c) {
            std::lock_guard<std::mutex> hold(lock_);
            ups_.Take(c, RealClock().NowMs());
            return TakeOutput();
        });
    }
    // The master side goes away: the line hangs up.
    void Stop() { peer_.Hangup(); }
    const std::string& Slave() const { return peer_.SlavePath(); }
    // Runs f on the UPS under its lock; what it has to say then goes out.
    void With(const std::function<void(SimUps&)>& f) {
        std::string out;
        {
            std::lock_guard<std::mutex> hold(lock_);
            f(ups_);
            out = TakeOutput();
        }
        if (!out.empty()) peer_.Send(out);
    }
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> hold(lock_);
        return ups_.commands;
    }

private:
    std::string TakeOutput() {
        std::string out;
        out.swap(ups_.out);
        return out;
    }

    std::mutex lock_;
    SimUps ups_ = SimUps::Standard();
    PtyPeer peer_; // last: its thread stops before the UPS goes
};

class SerialPtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ups.Slave().empty()) << "no pseudo-terminal";
        // Time-outs four times the usual, so a busy machine never makes the
        // simulated UPS late.
        dir.Write("pelorin.ini", "[ Ups ]\n TimeoutFactor = 20\n");
        config = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
        device = std::make_unique<SerialCommDevice>(nullptr, SerialSettings{ups.Slave(), "PNP"},
                                                    std::make_unique<PtySystem>(&modemLines));
        ASSERT_EQ(device->Initialize(), 0);
        device->UpdateObj::Register(207, &watcher);
        device->DrainPending();
    }
    void PollCycle() {
        device->EndCycle();
        size_t groups = device->GetPollList() ? device->GetPollList()->Count() : 1;
        for (size_t i = 0; i < groups; ++i) device->Poll();
        device->DrainPending();
    }
    size_t Count(const std::string& command) {
        std::vector<std::string> c = ups.Commands();
        return std::count(c.begin(), c.end(), command);
    }

    TempProductDir dir;
    std::unique_ptr<IniConfigManager> config;
    UpsOnMaster ups;
    int modemLines = TIOCM_RTS;
    Watcher watcher;
    std::unique_ptr<SerialCommDevice> device;
};

TEST_F(SerialPtyTest, OpensInSmartModeAndPollsThePolledCodes) {
    EXPECT_EQ(device->GetProtocol()->GetDescriptor(14)->GetTimeout(), 80 * 20);
    EXPECT_EQ(watcher.seen, (Seen{{207, "302"}}));
    EXPECT_EQ(modemLines & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR);
    for (int code : {201, 14, 9, 11, 8, 41}) device->Register(code, &watcher);
    device->UpdateObj::Register(202, &watcher); // served by 201's status byte
    PollCycle();
    std::vector<std::string> commands = ups.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0], "Y");
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.end()),
              (std::vector<std::string>{"Q", "L", "j", "B", "7", "X"}));
    EXPECT_TRUE(watcher.Saw(202, "312"));
    EXPECT_TRUE(watcher.Saw(14, "118.5"));
    EXPECT_TRUE(watcher.Saw(9, "2700"));
    EXPECT_TRUE(watcher.Saw(11, "27.35"));
    EXPECT_TRUE(watcher.Saw(8, "15"));
    EXPECT_TRUE(watcher.Saw(41, "313"));
}

TEST_F(SerialPtyTest, TextSetWithReadBack) {
    EXPECT_EQ(device->Set(21, "ROOM1"), 0);
    std::string text;
    ups.With([&](SimUps& u) { text = u.texts['c']; });
    EXPECT_EQ(text, "   ROOM1");
    EXPECT_EQ(device->Set(21, "ROOM12345"), 112);
}

TEST_F(SerialPtyTest, SteppedSetReachesItsValueOrGivesUp) {
    EXPECT_EQ(device->Set(25, "125"), 0);
    std::string now;
    ups.With([&](SimUps& u) { now = u.Current('u'); });
    EXPECT_EQ(now, "125");
    EXPECT_EQ(device->Set(25, "999"), 30);
    EXPECT_EQ(Count("-"), 2u + 6u);
}

TEST_F(SerialPtyTest, DoubledCommandIsPacedAsTheUpsNeeds) {
    EXPECT_EQ(device->Set(406, nullptr), 0);
    std::vector<std::string> c = ups.Commands();
    ASSERT_EQ(c.back(), "ZZ");
}

TEST_F(SerialPtyTest, AlertsInsideAnAnswer) {
    device->Register(14, &watcher);
    device->UpdateObj::Register(202, &watcher);
    device->UpdateObj::Register(201, &watcher);
    ups.With([](SimUps& u) {
        u.before = "%";
        u.inside = "!";
    });
    watcher.seen.clear();
    PollCycle();
    EXPECT_EQ(watcher.seen, (Seen{{14, "118.5"}, {201, "307"}, {202, "311"}}));
}

TEST_F(SerialPtyTest, SilentUpsTimesOutAndComesBack) {
    device->Register(14, &watcher);
    ups.With([](SimUps& u) { u.silent = true; });
    watcher.seen.clear();
    char out[16] = "";
    long long before = ClockNowMs();
    EXPECT_EQ(device->Get(14, out, sizeof out), 12);
    EXPECT_GE(ClockNowMs() - before, device->GetProtocol()->GetDescriptor(14)->GetTimeout() - 10);
    PollCycle();
    EXPECT_EQ(watcher.seen, (Seen{{207, "301"}}));
    ups.With([](SimUps& u) { u.silent = false; });
    PollCycle();
    EXPECT_EQ(watcher.seen, (Seen{{207, "301"}, {14, "118.5"}, {207, "302"}}));
}

TEST_F(SerialPtyTest, GarbageCutAndOverLongAnswersPublishNothing) {
    device->Register(14, &watcher);
    for (const std::string& bad : {std::string("zz\r\n"), std::string("11"), std::string(3000, 'x')}) {
        SCOPED_TRACE(bad.substr(0, 8));
        ups.With([&](SimUps& u) { u.raw['L'] = bad; });
        watcher.seen.clear();
        PollCycle();
        for (const auto& s : watcher.seen) EXPECT_NE(s.first, 14);
        ups.With([](SimUps& u) { u.raw.erase('L'); });
        PollCycle();
        EXPECT_TRUE(watcher.Saw(14, "118.5"));
    }
}

TEST_F(SerialPtyTest, HungUpLineLosesTheLink) {
    device->Register(14, &watcher);
    watcher.seen.clear();
    ups.Stop(); // the master side goes away
    char out[16] = "";
    int result = device->Get(14, out, sizeof out);
    EXPECT_TRUE(result == 11 || result == 12 || result == 10) << result;
    PollCycle();
    EXPECT_TRUE(watcher.Saw(207, "301"));
}

} // namespace
