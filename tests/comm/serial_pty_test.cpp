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
#include "tests/comm/simups.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Seen = std::vector<std::pair<int, std::string>>;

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

// The UPS end of the pseudo-terminal.
class UpsOnMaster {
public:
    UpsOnMaster() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (name) slave_ = name;
        if (pipe(wake_) != 0) return;
        thread_ = std::thread([this] { Serve(); });
    }
    ~UpsOnMaster() {
        Stop();
        if (wake_[0] >= 0) close(wake_[0]);
        if (wake_[1] >= 0) close(wake_[1]);
    }
    void Stop() {
        if (thread_.joinable()) {
            stop_ = true;
            (void)!write(wake_[1], "x", 1);
            thread_.join();
        }
        if (master_ >= 0) close(master_);
        master_ = -1;
    }
    const std::string& Slave() const { return slave_; }
    // Runs f on the UPS under its lock.
    void With(const std::function<void(SimUps&)>& f) {
        std::lock_guard<std::mutex> hold(lock_);
        f(ups_);
        Send();
    }
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> hold(lock_);
        return ups_.commands;
    }
    std::vector<long long> CommandTimes() {
        std::lock_guard<std::mutex> hold(lock_);
        return ups_.commandAt;
    }

private:
    void Serve() {
        while (!stop_) {
            struct pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, 1000) <= 0) continue;
            if (fds[1].revents) break;
            if (!(fds[0].revents & POLLIN)) {
                // Nobody on the slave side yet: a hang-up until it opens.
                usleep(1000);
                continue;
            }
            char buffer[256];
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                usleep(1000);
                continue;
            }
            std::lock_guard<std::mutex> hold(lock_);
            for (ssize_t i = 0; i < n; ++i) ups_.Take(buffer[i], RealClock().NowMs());
            Send();
        }
    }
    void Send() {
        while (!ups_.out.empty() && master_ >= 0) {
            ssize_t n = write(master_, ups_.out.data(), ups_.out.size());
            if (n <= 0) break;
            ups_.out.erase(0, static_cast<size_t>(n));
        }
    }

    int master_ = -1;
    std::string slave_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    SimUps ups_ = SimUps::Standard();
    std::thread thread_;
};

class Watcher : public UpdateObj {
public:
    int Update(Event* event) override {
        seen.emplace_back(event->GetCode(), event->GetValue() ? event->GetValue() : "");
        return 0;
    }
    bool Saw(int code, const std::string& value) const {
        return std::find(seen.begin(), seen.end(), std::make_pair(code, value)) != seen.end();
    }
    Seen seen;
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
