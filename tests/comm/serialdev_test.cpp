// The serial device with the smart protocol over a scripted serial layer
// that leads to a simulated UPS: opening and setting up the line, polling,
// every kind of set with its read-back, alerts inside and between answers,
// and a UPS that answers garbage, cut, over-long, doubled or not at all.
#include "comm/link/serialdev.h"
#include "comm/protocols/serova.h"
#include "comm/transport/serialport.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/event.h"
#include "tests/comm/event_watcher.h"
#include "tests/comm/serial_fakes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class SerialDeviceTest : public ::testing::Test {
protected:
    void Make(const char* cable = "Normal") {
        device = std::make_unique<SerialCommDevice>(nullptr, SerialSettings{"/dev/ttyUPS", cable},
                                                    std::make_unique<FakeSerialSystem>(line));
    }
    int Start(const char* cable = "Normal") {
        Make(cable);
        return device->Initialize();
    }
    // One poll step per poll group, from the start of a cycle; then the
    // queued events are out too.
    void PollCycle() {
        device->EndCycle();
        size_t groups = device->GetPollList() ? device->GetPollList()->Count() : 1;
        for (size_t i = 0; i < groups; ++i) device->Poll();
        device->DrainPending();
    }
    const std::vector<std::string>& Commands() const { return line->ups.commands; }
    size_t Count(const std::string& command) const {
        return std::count(line->ups.commands.begin(), line->ups.commands.end(), command);
    }

    ScopedFakeClock clock;
    std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
    std::unique_ptr<SerialCommDevice> device;
    Watcher watcher;
};

TEST_F(SerialDeviceTest, OpeningSetsUpTheLineAndAsksForSmartMode) {
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(line->openedPath, "/dev/ttyUPS");
    EXPECT_EQ(line->openFlags & (O_RDWR | O_NOCTTY | O_NONBLOCK), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const struct termios& t = line->applied;
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B2400));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | IGNCR), 0u);
    EXPECT_EQ(line->modemLines, TIOCM_RTS); // a normal cable's lines stay
    EXPECT_EQ(Commands(), std::vector<std::string>{"Y"});
    EXPECT_EQ(device->GetUpsLink(), 1);
    EXPECT_EQ(device->GetLinkState(), CommDevice::kLinkNormal);
    device->UpdateObj::Register(207, &watcher);
    device->DrainPending();
    EXPECT_EQ(watcher.seen, (Seen{{207, "302"}}));
    // Closing puts the line's old settings back.
    int before = line->setAttrs;
    device.reset();
    EXPECT_EQ(line->setAttrs, before + 1);
    EXPECT_FALSE(line->open);
}

TEST_F(SerialDeviceTest, PlugAndPlayCableRaisesDtrAndLowersRts) {
    ASSERT_EQ(Start("PNP"), 0);
    EXPECT_EQ(line->modemLines & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR);
}

TEST_F(SerialDeviceTest, ALineThatCannotBeSetUpIsNotUsed) {
    struct Case {
        const char* name;
        std::function<void(FakeLine&)> breakIt;
        const char* cable;
    };
    const Case cases[] = {
        {"open", [](FakeLine& l) { l.openErrno = ENOENT; }, "Normal"},
        {"get settings", [](FakeLine& l) { l.getAttrFails = true; }, "Normal"},
        {"set settings", [](FakeLine& l) { l.setAttrFails = true; }, "Normal"},
        {"modem lines", [](FakeLine& l) { l.modemFails = true; }, "PNP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line = std::make_shared<FakeLine>();
        c.breakIt(*line);
        EXPECT_EQ(Start(c.cable), 7);
        EXPECT_FALSE(line->open);
        EXPECT_TRUE(line->written.empty());
        EXPECT_EQ(device->GetUpsLink(), 0);
        EXPECT_EQ(device->GetLinkState(), CommDevice::kUpsLinkLost);
        char out[8];
        EXPECT_EQ(device->Get(14, out, sizeof out), 118);
    }
    // A modem-line failure on a normal cable does not matter: it is not used.
    line = std::make_shared<FakeLine>();
    line->modemFails = true;
    EXPECT_EQ(Start("Normal"), 0);
}

TEST_F(SerialDeviceTest, PollsTheSmartTablesPolledCodesAndPublishesTheirValues) {
    ASSERT_EQ(Start(), 0);
    for (int code : {201, 202, 14, 9, 6, 211, 1007}) device->Register(code, &watcher);
    device->UpdateObj::Register(210, &watcher);
    // 201 polls the status byte; 202, a member of the same family, rides on
    // it.
    PollCycle();
    std::vector<std::string> polled(Commands().begin() + 1, Commands().end());
    EXPECT_EQ(polled, (std::vector<std::string>{"Q", "L", "j", "f", "9", "i"}));
    EXPECT_TRUE(watcher.Saw(1007, "NA")); // two characters: all the accessory's check asks
    EXPECT_TRUE(watcher.Saw(202, "312"));  // from the status byte's parser
    EXPECT_TRUE(watcher.Saw(14, "118.5"));
    EXPECT_TRUE(watcher.Saw(9, "2700"));   // minutes become seconds
    EXPECT_TRUE(watcher.Saw(6, "100.0"));
    EXPECT_TRUE(watcher.Saw(211, "316"));

    // The UPS goes on battery: the next cycle reports it.
    line->ups.values['Q'] = "10";
    watcher.seen.clear();
    PollCycle();
    EXPECT_TRUE(watcher.Saw(202, "311"));
}

TEST_F(SerialDeviceTest, TextSetWritesEightColumnsAndChecksTheReadBack) {
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(device->Set(21, "ROOM1"), 0);
    EXPECT_EQ(line->ups.texts['c'], "   ROOM1");
    EXPECT_EQ(std::vector<std::string>(Commands().begin() + 1, Commands().end()),
              (std::vector<std::string>{"c", "-   ROOM1", "c", "c", "c"}));
    // The text goes out 40 ms a character.
    size_t at = line->written.find("-   ROOM1");
    ASSERT_NE(at, std::string::npos);
    for (size_t i = at + 1; i < at + 9; ++i) EXPECT_EQ(line->writtenAt[i] - line->writtenAt[i - 1], 40);

    // A UPS that keeps its old text: the read-back differs.
    line->ups.raw['c'] = "OLD_TEXT\r\n";
    EXPECT_EQ(device->Set(21, "NEW"), 31);
    // Too long for the field: refused, nothing sent.
    std::string before = line->written;
    EXPECT_EQ(device->Set(21, "ROOM12345"), 112);
    EXPECT_EQ(line->written, before);
}

TEST_F(SerialDeviceTest, SteppedSetsStepUntilTheReadBackMatchesOrGiveUp) {
    ASSERT_EQ(Start(), 0);
    // 115 -> 125: two steps.
    EXPECT_EQ(device->Set(25, "125"), 0);
    EXPECT_EQ(line->ups.Current('u'), "125");
    EXPECT_EQ(std::vector<std::string>(Commands().begin() + 1, Commands().end()),
              (std::vector<std::string>{"u", "u", "-", "u", "u", "-", "u"}));

    // Already there: one read-back, no step.
    line->ups.commands.clear();
    EXPECT_EQ(device->Set(25, "125"), 0);
    EXPECT_EQ(Commands(), std::vector<std::string>{"u"});

    // A value the list lacks: twice round the list, then 30.
    line->ups.commands.clear();
    EXPECT_EQ(device->Set(25, "999"), 30);
    EXPECT_EQ(Count("-"), 6u);

    // Each step may come with the UPS's "|" alert: the steps go on.
    line->ups.stepAlert = true;
    line->ups.commands.clear();
    EXPECT_EQ(device->Set(27, "50"), 0);
    EXPECT_EQ(line->ups.Current('e'), "50");
}

TEST_F(SerialDeviceTest, ASteppedSetEndsAfterSixtyFourStepsWhenTheListNeverComesRound) {
    std::vector<std::string> endless;
    for (int i = 0; i < 500; ++i) endless.push_back(std::to_string(100 + i));
    line->ups.lists['u'] = endless;
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(device->Set(25, "999"), 30);
    EXPECT_EQ(Count("-"), static_cast<size_t>(SerovaProtocol::kMaxSteps));
}

TEST_F(SerialDeviceTest, ASteppedSetStopsAtTheFirstFailedMessage) {
    ASSERT_EQ(Start(), 0);
    line->ups.stepAnswer = ""; // the step is answered with a bare line end
    EXPECT_EQ(device->Set(25, "125"), 0) << "a bare line end is an answer to a step";
    line->ups.stepMute = true; // no answer at all
    line->ups.commands.clear();
    EXPECT_EQ(device->Set(26, "103"), 12);
    EXPECT_EQ(Count("-"), 1u);
}

TEST_F(SerialDeviceTest, DoubledLetterGoesOutSlowly) {
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(device->Set(406, nullptr), 0); // "ZZ", answered "OK"
    size_t at = line->written.find("ZZ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(line->writtenAt[at + 1] - line->writtenAt[at], SerovaProtocol::kDoubledPace);
    line->ups.raw['Z'] = "NA\r\n";
    line->ups.commands.clear();
    EXPECT_EQ(device->Set(406, nullptr), 11); // refused by the UPS
}

TEST_F(SerialDeviceTest, AlertsInsideAndBetweenAnswersBecomeEvents) {
    ASSERT_EQ(Start(), 0);
    device->Register(14, &watcher);
    device->UpdateObj::Register(202, &watcher);
    device->UpdateObj::Register(201, &watcher);
    device->UpdateObj::Register(223, &watcher);
    device->DrainPending();
    watcher.seen.clear();
    line->ups.inside = "!";   // "1!18.5"
    line->ups.before = "%";   // "%1!18.5"
    PollCycle();
    EXPECT_EQ(watcher.seen, (Seen{{14, "118.5"}, {201, "307"}, {202, "311"}}));

    // Alerts that came while nobody asked are read before the next command.
    watcher.seen.clear();
    line->ups.out += "$|+";
    PollCycle();
    EXPECT_EQ(watcher.seen, (Seen{{14, "118.5"}, {202, "312"}, {223, "223"}, {201, "308"}}));
}

TEST_F(SerialDeviceTest, SilentUpsLosesTheLinkAndPollingProbesUntilItAnswers) {
    ASSERT_EQ(Start(), 0);
    device->Register(14, &watcher);
    device->UpdateObj::Register(207, &watcher);
    device->DrainPending();
    watcher.seen.clear();

    line->ups.silent = true;
    long long before = line->nowMs;
    char out[16] = "";
    EXPECT_EQ(device->Get(14, out, sizeof out), 12);
    EXPECT_EQ(line->nowMs - before, device->GetProtocol()->GetDescriptor(14)->GetTimeout());
    EXPECT_EQ(device->GetLinkState(), CommDevice::kUpsLinkLost);
    PollCycle();
    EXPECT_EQ(watcher.seen, (Seen{{207, "301"}})); // once, nothing else
    EXPECT_EQ(Commands().back(), "Y");              // the probe, not the reading

    // Still silent: one probe per cycle and no second 301.
    line->ups.commands.clear();
    clock.clock.Advance(5);
    PollCycle();
    EXPECT_EQ(Commands(), std::vector<std::string>{"Y"});
    EXPECT_EQ(watcher.seen.size(), 1u);

    // It answers again: 302 and the reading.
    line->ups.silent = false;
    clock.clock.Advance(5);
    PollCycle();
    EXPECT_EQ(watcher.seen, (Seen{{207, "301"}, {14, "118.5"}, {207, "302"}}));
}

TEST_F(SerialDeviceTest, HostileAnswersPublishNothing) {
    struct Case {
        const char* name;
        std::string answer;
        int result;
    };
    const Case cases[] = {
        {"garbage", "zz\r\n", 33},
        {"wrong length", "118.50\r\n", 33},
        {"cut", "118", 12},
        {"over-long", std::string(5000, '1'), 33},
        {"NUL inside", std::string("11\0.5\r\n", 7), 33},
        {"control bytes", "\x01\x02\x03\x04\x05\r\n", 33},
        {"only alerts", "!$\r\n", 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line = std::make_shared<FakeLine>();
        ASSERT_EQ(Start(), 0);
        Watcher w;
        device->Register(14, &w);
        device->DrainPending();
        line->ups.raw['L'] = c.answer;
        char out[16] = "unchanged";
        EXPECT_EQ(device->Get(14, out, sizeof out), c.result);
        EXPECT_STREQ(out, "unchanged");
        PollCycle();
        for (const auto& s : w.seen) EXPECT_NE(s.first, 14);
        // The line is usable again at once (rest of the noise thrown away).
        line->ups.raw.erase('L');
        clock.clock.Advance(5);
        PollCycle();
        EXPECT_TRUE(w.Saw(14, "118.5"));
    }
}

TEST_F(SerialDeviceTest, TheRestOfAnOverLongOrCutAnswerNeverRunsIntoTheNextOne) {
    struct Case {
        const char* name;
        std::string answer; // what comes at once
        std::string rest;   // what follows, one byte every 4 ms (2400 baud)
        long delayMs;       // after the answer, before the rest begins
        int result;
    };
    ASSERT_EQ(Start(), 0);
    const long timeout = device->GetProtocol()->GetDescriptor(14)->GetTimeout();
    const Case cases[] = {
        {"over-long", std::string(1100, '1'), std::string(300, '1'), 4, 33},
        {"cut", "11", ".5\r\n", timeout + 10, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line->ups.raw['L'] = c.answer;
        line->tail = c.rest;
        line->tailDelayMs = c.delayMs;
        line->tailEveryMs = 4;
        char out[16] = "";
        EXPECT_EQ(device->Get(14, out, sizeof out), c.result);
        // The next command waits for the rest and throws it away, so the
        // answer it reads is its own.
        line->ups.raw.erase('L');
        EXPECT_EQ(device->Get(14, out, sizeof out), 0);
        EXPECT_STREQ(out, "118.5");
        EXPECT_TRUE(line->wire.empty());
        // A clean exchange after it waits for nothing.
        long long before = line->nowMs;
        EXPECT_EQ(device->Get(9, out, sizeof out), 0);
        EXPECT_STREQ(out, "2700");
        EXPECT_EQ(line->nowMs, before);
    }
}

TEST_F(SerialDeviceTest, LateOrDoubledAnswersAreNotTakenForTheNextOne) {
    ASSERT_EQ(Start(), 0);
    line->ups.raw['L'] = "118.5\r\n118.5\r\n";
    char out[16] = "";
    EXPECT_EQ(device->Get(14, out, sizeof out), 0);
    EXPECT_STREQ(out, "118.5");
    EXPECT_EQ(device->Get(9, out, sizeof out), 0);
    EXPECT_STREQ(out, "2700");
}

TEST_F(SerialDeviceTest, ADeadLineIsClosedAndOpenedAgainByTheProbe) {
    ASSERT_EQ(Start(), 0);
    device->Register(14, &watcher);
    line->readErrno = EIO;
    char out[16] = "";
    EXPECT_EQ(device->Get(14, out, sizeof out), 11);
    EXPECT_FALSE(line->open);
    EXPECT_EQ(device->Get(14, out, sizeof out), 118);
    line->readErrno = 0;
    int opens = line->opens;
    PollCycle();
    EXPECT_EQ(line->opens, opens + 1);
    EXPECT_TRUE(watcher.Saw(14, "118.5"));

    line->writeErrno = EIO;
    EXPECT_EQ(device->Get(14, out, sizeof out), 10);
    line->writeErrno = 0;
    line->writeStalls = true;
    clock.clock.Advance(5);
    PollCycle(); // the probe cannot write either
    EXPECT_EQ(device->GetLinkState(), CommDevice::kUpsLinkLost);
}

TEST_F(SerialDeviceTest, ItemsTheUpsHasNoCommandForAreNotSent) {
    ASSERT_EQ(Start(), 0);
    std::string before = line->written;
    char out[16];
    EXPECT_EQ(device->Get(7003, out, sizeof out), 116);
    EXPECT_EQ(device->Get(5007, out, sizeof out), 32); // not in the smart table
    EXPECT_EQ(line->written, before);
}

TEST_F(SerialDeviceTest, TurnOffCommandsGoIntoTheScriptNotOnTheLine) {
    TempProductDir dir;
    const std::string script = dir.File("cutpower.cmd");
    dir.Write("pelorin.ini", "[ Ups ]\n SignallingType = SMART\n PortName = /dev/ttyS1\n CableType = Normal\n"
                             "[ Shutdown ]\n CutPowerFile = " + script + "\n CutPowerPath = /opt/ups\n");
    IniConfigManager config(dir.File("pelorin.ini").c_str());
    ErrorLogger logger;
    ASSERT_EQ(Start(), 0);
    const std::string before = line->written;
    struct Case {
        int code;
        const char* value;
        std::string word;
    };
    for (const Case& c : {Case{403, nullptr, "KK"}, Case{404, "", "UUS"}, Case{407, "0 1", "'@0 1'"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(device->Set(c.code, c.value), 0);
        std::string expected = "#!/bin/sh\n/opt/ups/cutpower /dev/ttyS1 Normal " + c.word;
        expected.push_back('\0');
        EXPECT_EQ(ReadWholeFile(script), expected);
    }
    EXPECT_EQ(line->written, before);
}

TEST_F(SerialDeviceTest, SettingsComeFromTheKeyTableWithoutConfiguration) {
    SerialSettings s = SerialCommDevice::ReadSettings();
    EXPECT_EQ(s.device, "/dev/ttyS0");
    EXPECT_EQ(s.cable, "Normal");
    EXPECT_EQ(SerialPort::CableFromName("PNP"), SerialPort::PnpCable);
    EXPECT_EQ(SerialPort::CableFromName("pnp"), SerialPort::NormalCable);
}

TEST_F(SerialDeviceTest, APortWithoutALayerOfItsOwnUsesTheLayerInForce) {
    FakeSerialSystem installed(line);
    SerialSys* previous = SetSerialSys(&installed);
    {
        SerialPort port("/dev/ttyUPS", SerialPort::NormalCable);
        EXPECT_EQ(port.GetSystem(), &installed);
        EXPECT_EQ(port.Open(), 0);
        EXPECT_EQ(port.Write("Y"), 0);
    }
    SetSerialSys(previous);
    EXPECT_EQ(line->opens, 1);
    EXPECT_EQ(line->written, "Y");
    EXPECT_FALSE(line->open);
}

} // namespace
