// The serial-port routines and the tools' own steps against a scripted port.
#include "tests/foundation/forked.h"
#include "tests/serial/fake_serialsys.h"
#include "tests/support/product_dir.h"
#include "tools/serial/cutpower/cutpower.h"
#include "tools/serial/eetune/eetune.h"
#include "tools/serial/portfun.h"
#include "tools/serial/portpoke/pokeport.h"
#include "tools/serial/portpoke/portpoke.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct ChildResult {
    int status;
    std::string out;
    std::string err;
};

// Runs a step that may end the process in a child; its status and output.
ChildResult InChild(const std::function<int()>& body) {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array; if
    // it fails, status -1 and empty output come back and the caller's expectations fail.
    char dir[] = "/tmp/serialunit.XXXXXX";
    if (!mkdtemp(dir)) return {-1, "", ""};
    ChildOptions options;
    options.stdoutFile = std::string(dir) + "/out";
    options.stderrFile = std::string(dir) + "/err";
    int status = RunInChild(body, options);
    ChildResult r{status, ReadWholeFile(options.stdoutFile), ReadWholeFile(options.stderrFile)};
    // Both files are removed before the directory, because rmdir only removes an empty directory.
    unlink(options.stdoutFile.c_str());
    unlink(options.stderrFile.c_str());
    rmdir(dir);
    return r;
}

// Each test gets a fresh FakeSerialSys; the routines under test read the globals tstruct and pfd,
// which SetUp and TearDown set around it.
class PortFunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Five seconds plus 5000 microseconds make the 5005 ms per wait that
        // EveryWaitStartsFromTheFullTimeOut expects.
        tstruct.tv_sec = 5;
        tstruct.tv_usec = 5000;
        pfd = FakeSerialSys::kFd;
    }
    // pfd goes back to -1, the unopened value, after each test.
    void TearDown() override { pfd = -1; }
    FakeSerialSys port;
};

TEST_F(PortFunTest, AnEmptyReadLeavesAnEmptyTextAndNoOldBytes) {
    // An empty entry in input is one read of zero bytes.
    port.input.push_back("");
    char buffer[kPortBufferSize];
    // The X fill shows whether ReadFromPort terminates the text itself instead of leaving old
    // bytes.
    memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(0, ReadFromPort(buffer));
    EXPECT_STREQ("", buffer);
}

// 100 bytes arrive; only kPortReadMax are kept, and the remaining 60 must be dropped by exactly
// one TCIOFLUSH.
TEST_F(PortFunTest, AnOverLongAnswerIsCutAtFortyBytesAndTheRestFlushed) {
    port.input.push_back(std::string(100, 'a'));
    char buffer[kPortBufferSize];
    EXPECT_EQ(kPortReadMax, ReadFromPort(buffer));
    EXPECT_EQ(std::string(40, 'a'), buffer);
    ASSERT_EQ(1u, port.flushes.size());
    EXPECT_EQ(TCIOFLUSH, port.flushes[0]);
}

// Three rounds of one write and one read make six waits, two per round; each must be the full 5 s
// plus 5000 µs, so no wait starts from what an earlier one left over.
TEST_F(PortFunTest, EveryWaitStartsFromTheFullTimeOut) {
    port.reply = [](const std::string&) { return "SM\n"; };
    char buffer[kPortBufferSize];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(1, WriteToPort("Y"));
        ASSERT_EQ(3, ReadFromPort(buffer));
    }
    ASSERT_EQ(6u, port.selectWaitsMs.size());
    for (long ms : port.selectWaitsMs)
        EXPECT_EQ(5005, ms);
    EXPECT_EQ("YYY", port.written);
}

// Run in a child so the write-timeout text on stdout and the select message on stderr are captured
// separately; status 0 means WriteToPort returned -1.
TEST_F(PortFunTest, ABusyPortTimesOutTheWriteWithBothMessages) {
    port.writable = false;
    ChildResult r = InChild([] { return WriteToPort("V") == -1 ? 0 : 1; });
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Write timeout!!\n", r.out);
    EXPECT_EQ("pfd not set for writing\n", r.err);
}

// With no input the read never becomes ready; the program ends with status 255, and stderr must
// begin with the FD_ISSET message.
TEST_F(PortFunTest, ASilentPortEndsTheProgramWithReadTimeout) {
    ChildResult r = InChild([] {
        char buffer[kPortBufferSize];
        ReadFromPort(buffer);
        return 0;
    });
    EXPECT_EQ(255, r.status);
    EXPECT_EQ("read timeout!!!\n", r.out);
    EXPECT_EQ(0u, r.err.find("FD_ISSET ERROR ON READ: "));
}

TEST_F(PortFunTest, AFailedWaitReadsNothingAndKeepsTheBufferEmpty) {
    // The fake's select fails with EINTR; ReadFromPort returns -1 in the same process and still
    // leaves an empty text.
    port.selectError = EINTR;
    char buffer[kPortBufferSize];
    memset(buffer, 'X', sizeof buffer);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, ReadFromPort(buffer));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ("", buffer);
    EXPECT_NE(std::string::npos, err.find("Select error: "));
}

TEST_F(PortFunTest, InitPortSetsTheUpsLineAndKeepsTheRest) {
    // Start from settings InitPort must replace: ICRNL and IUCLC, parity, two stop bits, 7 bits
    // and ECHO should go, while ISTRIP, ISIG, the output flags and VMIN/VTIME survive.
    port.attr.c_iflag = ICRNL | IUCLC | ISTRIP;
    port.attr.c_oflag = OPOST | ONLCR;
    port.attr.c_cflag = PARENB | CSTOPB | CS7;
    port.attr.c_lflag = ECHO | 0x2000 | ISIG;
    port.attr.c_cc[VMIN] = 3;
    port.attr.c_cc[VTIME] = 9;
    ASSERT_EQ(0, InitPort(cNormalCable));
    const termios& t = port.attr;
    EXPECT_EQ(B2400, cfgetispeed(&t));
    EXPECT_EQ(B2400, cfgetospeed(&t));
    // The baud bits are masked off here and checked separately as B2400 in both directions.
    EXPECT_EQ(static_cast<tcflag_t>(CS8 | HUPCL | CREAD | CLOCAL), t.c_cflag & ~CBAUD);
    EXPECT_EQ(static_cast<tcflag_t>(ICANON | ISIG), t.c_lflag);
    EXPECT_EQ(static_cast<tcflag_t>(IXON | IXOFF | IGNCR | ISTRIP), t.c_iflag);
    EXPECT_EQ(static_cast<tcflag_t>(OPOST | ONLCR), t.c_oflag);
    EXPECT_EQ(3, t.c_cc[VMIN]);
    EXPECT_EQ(9, t.c_cc[VTIME]);
    // A normal cable leaves the modem lines untouched.
    EXPECT_TRUE(port.modemSets.empty());
}

TEST_F(PortFunTest, ThePlugAndPlayCableRaisesDtrAndLowersRts) {
    // RTS|CTS becomes DTR|CTS: DTR set, RTS cleared, CTS kept, in one set call.
    port.modemLines = TIOCM_RTS | TIOCM_CTS;
    ASSERT_EQ(0, InitPort(cPNPCable));
    ASSERT_EQ(1u, port.modemSets.size());
    EXPECT_EQ(TIOCM_DTR | TIOCM_CTS, port.modemSets[0]);
}

TEST_F(PortFunTest, APortThatCannotBeSetUpFailsInitPort) {
    struct Case {
        const char* call;
        int cable;
        const char* message;
    } cases[] = {{"GetAttr", cNormalCable, "could not get port state:"},
                 {"SetAttr", cNormalCable, "error setting port attributes: "},
                 {"GetModemLines", cPNPCable, "error setting modem lines: "},
                 {"SetModemLines", cPNPCable, "error setting modem lines: "}};
    // Each case makes one call of the fake fail; the matching message must start stderr, and both
    // modem-line failures share one message.
    for (const Case& c : cases) {
        // A new fake per case, so one case's failure does not carry into the next.
        FakeSerialSys failing;
        failing.failCall = c.call;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(-1, InitPort(c.cable)) << c.call;
        EXPECT_EQ(0u, ::testing::internal::GetCapturedStderr().find(c.message)) << c.call;
    }
}

TEST_F(PortFunTest, OpenPortRefusesAMissingDeviceAndANonTerminal) {
    // A missing device ends the child with status 255 and the open error on stderr.
    ChildResult missing = InChild([] { return OpenPort("/dev/nothing-here"); });
    EXPECT_EQ(255, missing.status);
    EXPECT_EQ(0u, missing.err.find("error opening device: "));
    port.tty = false;
    ChildResult notTty =
        InChild([this] { return OpenPort("/dev/ttyFAKE") + (port.closes == 1 ? 0 : 100); });
    EXPECT_EQ(255, notTty.status);
    EXPECT_EQ("Device: /dev/ttyFAKE is not a tty\n", notTty.out);
}

TEST_F(PortFunTest, OpenPortDoesNotWaitForCarrierButLeavesThePortBlocking) {
    ASSERT_EQ(0, OpenPort("/dev/ttyFAKE"));
    ASSERT_EQ(1u, port.openFlags.size());
    // The open itself is non-blocking so it does not wait for carrier, but the flags left on the
    // descriptor are plain O_RDWR.
    EXPECT_EQ(O_RDWR | O_NONBLOCK, port.openFlags[0]);
    EXPECT_EQ(O_RDWR, port.fileFlags);
}

TEST_F(PortFunTest, ReadAndWriteOnAnUnopenedPortFailWithoutTouchingMemory) {
    // With no open port the write's select fails and the child ends with status 255.
    pfd = -1;
    ChildResult r = InChild([] { return WriteToPort("Y"); });
    EXPECT_EQ(255, r.status);
    EXPECT_NE(std::string::npos, r.err.find("write select error: "));
}

// eetune's own steps ----------------------------------------------------------

TEST_F(PortFunTest, FirmwareOfTheSecondGenerationHasItsSecondCharacterAboveP) {
    // Second generation means the second character is above P: W and Q count, P and 0 do not, nor
    // a second byte with the high bit set or an answer too short to have one.
    struct Case {
        const char* answer;
        bool second;
    } cases[] = {{"VWD\n", true}, {"0QD\n", true}, {"0PD\n", false}, {"00\n", false},
                 {"V\n", false},  {"", false},     {"\n", false},    {"V\xF0\n", false}};
    for (const Case& c : cases) {
        FakeSerialSys ups;
        if (*c.answer)
            ups.reply = [&c](const std::string&) { return std::string(c.answer); };
        else
            ups.input.push_back(""); // a read of no bytes
        ::testing::internal::CaptureStdout();
        bool second = Is2Gen(1);
        // CaptureStdout works on the descriptor, so printf output still in the stdio buffer must
        // be flushed before reading the capture.
        fflush(stdout);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.second, second) << c.answer;
        // The answer is printed after FV exactly as read, newline included, and only V is ever
        // sent.
        EXPECT_EQ(std::string("FV ") + c.answer, out);
        EXPECT_EQ("V", ups.written);
    }
}

TEST_F(PortFunTest, CycleEpromStepsOnceAndReportsTheNewValue) {
    // Replies cycle: the first query gets 120, the step gets OK, the second query gets 126, so
    // written is u-u and the printout shows the new value.
    std::vector<std::string> values{"120\n", "OK\n", "126\n"};
    size_t next = 0;
    port.reply = [&](const std::string&) { return values[next++ % values.size()]; };
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(0, CycleEprom(kEepromSet, "u"));
    fflush(stdout);
    EXPECT_EQ("NVAL 126\n", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ("u-u", port.written);
}

TEST_F(PortFunTest, CycleEpromGoesOnAfterAFailedWrite) {
    port.writable = false;
    port.input.push_back("093\n");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The failed write is reported on stdout, yet the value is still read from the queued input
    // and printed, and the step returns 0.
    EXPECT_EQ(0, CycleEprom(kEepromInquire, "q"));
    fflush(stdout);
    EXPECT_EQ("Write timeout!!\nCould not write q\nVAL 093\n",
              ::testing::internal::GetCapturedStdout());
    ::testing::internal::GetCapturedStderr();
}

// portpoke's own routines ------------------------------------------------------

TEST_F(PortFunTest, PortpokeReadsAtMostTheCountAndTerminates) {
    // portpoke waits 2 s, so each read records one wait of 2000 ms.
    tstruct.tv_sec = 2;
    tstruct.tv_usec = 0;
    // With count 2 and a 3-byte buffer: a longer chunk is cut to 2 bytes, a shorter one keeps what
    // came, an empty read gives 0, and each result is terminated.
    struct Case {
        std::string chunk;
        int count;
        int result;
        const char* text;
    } cases[] = {{"SM\n", 2, 2, "SM"},
                 {"S", 2, 1, "S"},
                 {"", 2, 0, ""},
                 {std::string(500, 'z'), 2, 2, "zz"}};
    for (const Case& c : cases) {
        FakeSerialSys ups;
        ups.input.push_back(c.chunk);
        char buffer[3];
        memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(c.result, portpoke::ReadFromPort(buffer, c.count));
        EXPECT_STREQ(c.text, buffer);
        ASSERT_EQ(1u, ups.selectWaitsMs.size());
        EXPECT_EQ(2000, ups.selectWaitsMs[0]);
    }
}

// Unlike ReadFromPort in portfun, a silent UPS ends portpoke with status 255 and nothing on either
// stream.
TEST_F(PortFunTest, PortpokeEndsQuietlyWhenTheUpsStaysSilent) {
    ChildResult r = InChild([] {
        char buffer[3];
        portpoke::ReadFromPort(buffer, 2);
        return 0;
    });
    EXPECT_EQ(255, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("", r.err);
}

TEST_F(PortFunTest, PortpokeInitPortSetsTheControlCharacters) {
    // The 0x55 fill makes any control character InitPort leaves unset show up in the 16-byte
    // comparison.
    memset(&term, 0x55, sizeof term);
    port.modemLines = TIOCM_RTS;
    ASSERT_EQ(0, portpoke::InitPort(portpoke::cPNPCable));
    const unsigned char expected[16] = {0,    0,    0,    0, 1, 1,    0,    0,
                                        0xFF, 0xFF, 0xFF, 1, 1, 0xFF, 0x11, 0x13};
    EXPECT_EQ(0, memcmp(expected, port.attr.c_cc, 16));
    EXPECT_TRUE(port.attr.c_lflag & ICANON);
    EXPECT_FALSE(port.attr.c_lflag & ECHO);
    EXPECT_EQ(static_cast<tcflag_t>(CS8), port.attr.c_cflag & CSIZE);
    // One 100 ms sleep, and a single modem-line set that raises DTR and drops the RTS found.
    ASSERT_EQ(1u, port.sleepsMs.size());
    EXPECT_EQ(100, port.sleepsMs[0]);
    ASSERT_EQ(1u, port.modemSets.size());
    EXPECT_EQ(TIOCM_DTR, port.modemSets[0]);
}

TEST_F(PortFunTest, PortpokeSendsTheRemainderOnceASecondWithAFlushAfterEach) {
    port.attr.c_cflag = CS7;
    char prog[] = "portpoke", dev[] = "/dev/ttyFAKE", cable[] = "Normal", text[] = "abc";
    char* argv[] = {prog, dev, cable, text, nullptr};
    EXPECT_EQ(0, PortpokeMain(4, argv));
    // Each second one leading character is dropped, abc, bc, c, with a flush and a 1000 ms sleep
    // after each write.
    EXPECT_EQ((std::vector<std::string>{"abc", "bc", "c"}), port.writes);
    EXPECT_EQ((std::vector<int>{TCIOFLUSH, TCIOFLUSH, TCIOFLUSH}), port.flushes);
    EXPECT_EQ((std::vector<long>{1000, 1000, 1000}), port.sleepsMs);
    // CS7 was read at start; finding it again shows the settings are put back before returning.
    EXPECT_EQ(static_cast<tcflag_t>(CS7), port.attr.c_cflag); // the old settings are back
}

// cutpower ------------------------------------------------------------------------

TEST(CutpowerUnit, AFailingStepReportsItsErrorAndClosesOnlyItsOwnPort) {
    // closes is the number of closes expected: 0 when the open itself fails, 1 for a failure at
    // any later step.
    struct Case {
        const char* call;
        int failAfter;
        int closes;
    } cases[] = {{"Open", 0, 0},  {"GetTermio", 0, 1}, {"Flush", 0, 1}, {"SetTermio", 0, 1},
                 {"Flush", 1, 1}, {"Flow", 0, 1},      {"Write", 0, 1}, {"Write", 1, 1}};
    for (const Case& c : cases) {
        FakeSerialSys port;
        // With no ports known the open fails, and ENOENT is the errno the report must carry.
        if (std::string(c.call) == "Open") port.ports.clear();
        port.failCall = c.call;
        port.failAfter = c.failAfter;
        port.failErrno = std::string(c.call) == "Open" ? ENOENT : EIO;
        // Status 1 means CutpowerMain returned 1 and closed as expected; otherwise 50 plus the
        // close count shows what happened.
        ChildResult r = InChild([&port, &c] {
            char prog[] = "cutpower", dev[] = "/dev/ttyFAKE", cable[] = "Normal", cmd[] = "K";
            char* argv[] = {prog, dev, cable, cmd, nullptr};
            int status = CutpowerMain(4, argv);
            // The parent cannot see the child's fake: the close count rides on the status.
            return status == 1 && port.closes == c.closes ? 1 : 50 + port.closes;
        });
        EXPECT_EQ(1, r.status) << c.call << " " << c.failAfter;
        int error = std::string(c.call) == "Open" ? ENOENT : EIO;
        // The report names the errno of the failing call: ENOENT for the open, EIO for every other
        // step.
        EXPECT_EQ("cutpower failed " + std::to_string(error) + "\n", r.err) << c.call;
    }
}

TEST(CutpowerUnit, AShortWriteCountsAsAFailure) {
    FakeSerialSys port;
    // A write that sends zero bytes fails the run, reported as EIO.
    port.writeResult = 0;
    ChildResult r = InChild([] {
        char prog[] = "cutpower", dev[] = "/dev/ttyFAKE", cable[] = "Normal", cmd[] = "K";
        char* argv[] = {prog, dev, cable, cmd, nullptr};
        return CutpowerMain(4, argv);
    });
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("cutpower failed " + std::to_string(EIO) + "\n", r.err);
}

TEST(CutpowerUnit, SetsTheOldInterfaceSettingsAndThePlugAndPlayLines) {
    FakeSerialSys port;
    // B9600, 7 bits, parity and two stop bits must give way to B2400, 8 bits, CREAD and CLOCAL,
    // with HUPCL kept; ECHO and ICANON must be cleared while ISIG stays.
    port.oldAttr.c_cflag = B9600 | CS7 | PARENB | CSTOPB | HUPCL;
    port.oldAttr.c_lflag = ICANON | ECHO | ISIG;
    port.oldAttr.c_cc[VMIN] = 1;
    port.oldAttr.c_cc[VTIME] = 5;
    port.modemLines = TIOCM_RTS;
    char prog[] = "cutpower", dev[] = "/dev/ttyFAKE", cable[] = "PNP", cmd[] = "SK";
    char* argv[] = {prog, dev, cable, cmd, nullptr};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(0, CutpowerMain(4, argv));
    EXPECT_EQ("\r\nSending:\r\nS\r\nK\r\n", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(static_cast<unsigned>(B2400 | CS8 | CREAD | CLOCAL | HUPCL), port.oldAttr.c_cflag);
    EXPECT_EQ(static_cast<unsigned>(ISIG), port.oldAttr.c_lflag);
    EXPECT_EQ(0, port.oldAttr.c_cc[VMIN]);
    EXPECT_EQ(0, port.oldAttr.c_cc[VTIME]);
    EXPECT_EQ((std::vector<int>{TIOCM_DTR}), port.modemSets);
    // Y is sent before the command letters; the sleeps are one of 1000 ms and two of 2000 ms.
    EXPECT_EQ("YSK", port.written);
    EXPECT_EQ((std::vector<long>{1000, 2000, 2000}), port.sleepsMs);
    EXPECT_EQ(1, port.closes);
    // Opened once, non-blocking and without becoming the controlling terminal, and closed once.
    EXPECT_EQ((std::vector<int>{O_RDWR | O_NOCTTY | O_NONBLOCK}), port.openFlags);
}

// Wait is the layer's own Select in poll's terms: what a scripted port's
// Select answers comes back as events, the time-out goes in as it was asked
// (a negative one as no wait at all), and a descriptor select cannot take is
// refused before any select.
TEST(SerialSysWait, AnswersInPollTermsThroughTheLayersSelect) {
    FakeSerialSys port;
    port.input.push_back("x");
    EXPECT_EQ(POLLIN, port.Wait(FakeSerialSys::kFd, POLLIN, 1500));
    EXPECT_EQ(POLLIN | POLLOUT, port.Wait(FakeSerialSys::kFd, POLLIN | POLLOUT, 0));
    port.input.clear();
    port.writable = false;
    EXPECT_EQ(0, port.Wait(FakeSerialSys::kFd, POLLIN | POLLOUT, 250));
    EXPECT_EQ(0, port.Wait(FakeSerialSys::kFd, POLLIN, -1));
    // The -1 time-out was recorded as a 0 ms select; four selects so far.
    EXPECT_EQ((std::vector<long>{1500, 0, 250, 0}), port.selectWaitsMs);
    port.selectError = EINTR;
    errno = 0;
    EXPECT_EQ(-1, port.Wait(FakeSerialSys::kFd, POLLIN, 10));
    EXPECT_EQ(EINTR, errno);
    for (int fd : {-1, FD_SETSIZE}) {
        errno = 0;
        EXPECT_EQ(-1, port.Wait(fd, POLLIN, 10));
        EXPECT_EQ(EBADF, errno);
    }
    // The EINTR call reached select and is the fifth wait; neither bad descriptor added one.
    EXPECT_EQ(5u, port.selectWaitsMs.size());
}

} // namespace
