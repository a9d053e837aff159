// eetune, portpoke and cutpower for real: usage errors against the installed
// builds, and whole runs on a pseudo-terminal whose master side plays a smart
// UPS that records what it was sent (friendly, silent, garbled, over-long and
// cut lines).
#include "tests/serial/program_run.h"
#include "tests/serial/smart_ups.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

const std::string kRule = std::string(73, '-') + "\n";
const std::string kBanner = kRule + std::string(30, ' ') + "eetune v2.0\n" + kRule;
const std::string kUsage = "usage: eetune [-s|-i][-n][-d <device name>][-c <cmd>][-t <cable type>\n"
                           "example: to set an eeprom parameter: \n"
                           "         eetune -s -d /dev/your_device -c eeprom_cmd -t Normal\n";

// Usage and bad ports -------------------------------------------------------------

struct UsageCase {
    const char* program;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

// Brackets show empty arguments in the trace: {"a", ""} gives "[a][]".
std::string Quote(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args)
        s += "[" + a + "]";
    return s;
}

// Runs the installed builds with no extra environment and compares both streams exactly. /dev/null
// opens but is not a tty; cutpower counts the program name in its argument count, so no arguments
// gives "1 args". The number after "cutpower failed" is an errno, as the EAGAIN case below shows.
TEST(SerialToolsUsage, EveryBadCallGetsItsTextAndStatus) {
    const std::string noDev = "/dev/no-such-port";
    const std::string enoent = ": No such file or directory\n";
    const UsageCase cases[] = {
        // eetune
        {EETUNE, {}, 255, "", kUsage},
        {EETUNE, {"ttyS0"}, 255, "", kUsage},
        {EETUNE, {"-x"}, 255, "", kUsage},
        {EETUNE, {"-d"}, 255, "", kUsage},
        {EETUNE, {"-s", "-i", "-d", noDev, "-t", "Normal", "-c", "u"}, 255, "", kUsage},
        {EETUNE, {"-i", "-s", "-d", noDev, "-t", "Normal", "-c", "u"}, 255, "", kUsage},
        {EETUNE, {"-t", "Normal", "-c", "u"}, 255, "", "Must specify a device name\n" + kUsage},
        {EETUNE, {"-d", noDev, "-c", "u"}, 255, "", "Must specify a cable type\n" + kUsage},
        {EETUNE,
         {"-d", noDev, "-t", "Normal"},
         255,
         "",
         "Must specify a parameter to change\n" + kUsage},
        {EETUNE,
         {"-n", "-d", noDev, "-t", "Normal", "-c", "u"},
         255,
         "",
         "error opening device: " + enoent},
        {EETUNE,
         {"-d", noDev, "-t", "Normal", "-c", "u"},
         255,
         kBanner,
         "error opening device: " + enoent},
        {EETUNE,
         {"-n", "-d", "/dev/null", "-t", "PNP", "-c", "u"},
         255,
         "Device: /dev/null is not a tty\n",
         ""},
        // portpoke
        {PORTPOKE, {}, 255, "Invalid number of command line arguments!\n", ""},
        {PORTPOKE, {noDev, "Normal"}, 255, "Invalid number of command line arguments!\n", ""},
        {PORTPOKE, {noDev, "Normal", "verify"}, 255, "", "error opening device: " + enoent},
        {PORTPOKE, {"/dev/null", "Normal", "verify"}, 255, "Device: /dev/null is not a tty\n", ""},
        // cutpower
        {CUTPOWER,
         {},
         1,
         std::string("Bad call to cutpower, only 1 args!\n") + CUTPOWER + " \r\n",
         ""},
        {CUTPOWER,
         {"a", "b"},
         1,
         std::string("Bad call to cutpower, only 3 args!\n") + CUTPOWER + " a b \r\n",
         ""},
        {CUTPOWER,
         {"a", "b", "c", "d"},
         1,
         std::string("Bad call to cutpower, only 5 args!\n") + CUTPOWER + " a b c d \r\n",
         ""},
        {CUTPOWER, {noDev, "Normal", "K"}, 1, "", "cutpower failed 2\n"},
        {CUTPOWER, {"/dev/null", "Normal", "K"}, 1, "", "cutpower failed 25\n"},
    };
    for (const UsageCase& c : cases) {
        // The trace is set after the run, so it covers only the checks below it.
        ProgramResult r = RunProgram(c.program, c.args);
        SCOPED_TRACE(std::string(c.program) + " " + Quote(c.args));
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

// Runs on a pseudo-terminal ----------------------------------------------------------

class SerialLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings the slave starts with are kept for ExpectSettingsRestored. modemFile is
        // only a path until ScriptModemLines writes it.
        ASSERT_TRUE(peer.Ok()) << "no pseudo-terminal";
        ASSERT_EQ(0, tcgetattr(peer.SlaveFd(), &before));
        modemFile = dir.File("modem");
    }
    // The input lines the port shows to the modem-line calls.
    void ScriptModemLines(int lines) { dir.Write("modem", std::to_string(lines) + "\n"); }
    // Points the pty seam at the file; runs without it reach the pty's own modem-line calls.
    ProgramOptions WithModemLines() {
        return ProgramOptions{"", {"PELORIN_TEST_MODEM_LINES=" + modemFile}};
    }
    // The log of every TIOCMSET value the program made, one decimal line each.
    std::string ModemSets() { return ReadWholeFile(modemFile + ".set"); }
    // Compares the slave's flags, control characters and both speeds after the program has ended.
    void ExpectSettingsRestored() {
        struct termios after;
        ASSERT_EQ(0, tcgetattr(peer.SlaveFd(), &after));
        EXPECT_EQ(before.c_iflag, after.c_iflag);
        EXPECT_EQ(before.c_oflag, after.c_oflag);
        EXPECT_EQ(before.c_cflag, after.c_cflag);
        EXPECT_EQ(before.c_lflag, after.c_lflag);
        EXPECT_EQ(0, memcmp(before.c_cc, after.c_cc, sizeof before.c_cc));
        EXPECT_EQ(cfgetispeed(&before), cfgetispeed(&after));
        EXPECT_EQ(cfgetospeed(&before), cfgetospeed(&after));
    }
    // Parameter 'u' has three values and 'q' one; the inquiry reads the first value of 'u' and the
    // step test expects the second.
    SmartUpsScript Ups(const std::string& firmware = "VWD") {
        SmartUpsScript s;
        s.firmware = firmware;
        s.parameters = {{'u', {"127", "129", "132"}}, {'q', {"02"}}};
        return s;
    }

    TempProductDir dir;
    PtyPeer peer;
    struct termios before {};
    std::string modemFile;
};

// eetune

TEST_F(SerialLine, EetuneInquiresAParameter) {
    peer.SetResponder(SmartUps(Ups()));
    // The peer records each byte the program sends, so Received lists the commands in order.
    ProgramResult r = RunProgram(EETUNE_E2E, {"-d", peer.SlavePath(), "-t", "Normal", "-c", "u"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(kBanner + "FV VWD\n2G+ TRUE\nVAL 127\n", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ("YVu", peer.Received());
    ExpectSettingsRestored();
}

TEST_F(SerialLine, EetuneStepsAParameterToItsNextValue) {
    peer.SetResponder(SmartUps(Ups()));
    ProgramResult r =
        RunProgram(EETUNE_E2E, {"-s", "-n", "-d", peer.SlavePath(), "-t", "Normal", "-c", "u"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("NVAL 129\n", r.out);
    EXPECT_EQ("", r.err);
    // With -s the step command "-u" follows the inquiry.
    EXPECT_EQ("YVu-u", peer.Received());
}

TEST_F(SerialLine, EetuneRefusesAFirstGenerationUps) {
    peer.SetResponder(SmartUps(Ups("0PD")));
    ProgramResult r =
        RunProgram(EETUNE_E2E, {"-n", "-d", peer.SlavePath(), "-t", "pnp", "-c", "u"});
    EXPECT_EQ(255, r.status);
    EXPECT_EQ("FV 0PD\n2G+ FALSE\n", r.out);
    EXPECT_EQ("UPS attached to " + peer.SlavePath() + " is not a 2nd Gen unit.\n", r.err);
    EXPECT_EQ("YV", peer.Received()); // "pnp" is a normal cable: no modem-line call failed
}

TEST_F(SerialLine, EetuneGivesUpOnASilentUps) {
    // No responder is set, so the UPS stays silent and the program stops after its first byte. The
    // error text only has to begin with the FD_ISSET message, since the rest follows errno.
    ProgramResult r =
        RunProgram(EETUNE_E2E, {"-n", "-d", peer.SlavePath(), "-t", "Normal", "-c", "u"});
    EXPECT_EQ(255, r.status);
    EXPECT_EQ("read timeout!!!\n", r.out);
    EXPECT_EQ(0u, r.err.find("FD_ISSET ERROR ON READ: "));
    EXPECT_EQ("Y", peer.Received());
}

TEST_F(SerialLine, EetuneCutsAnOverLongAnswerAtFortyBytes) {
    // The answer is cut at 40 bytes, "VW" plus 38 x, and no newline follows it in the output.
    SmartUpsScript s = Ups("VW" + std::string(200, 'x'));
    peer.SetResponder(SmartUps(s));
    ProgramResult r =
        RunProgram(EETUNE_E2E, {"-n", "-d", peer.SlavePath(), "-t", "Normal", "-c", "q"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("FV VW" + std::string(38, 'x') + "2G+ TRUE\nVAL 02\n", r.out);
}

TEST_F(SerialLine, EetuneSurvivesGarbage) {
    // Control characters, bytes above 0x7F and stray line ends for every command.
    peer.SetResponder([](char) { return std::string("\x7f\xff\x80\t~|\0#\n\r\n\x1b[0m\n", 14); });
    ProgramResult r =
        RunProgram(EETUNE_E2E, {"-n", "-d", peer.SlavePath(), "-t", "Normal", "-c", "u"});
    EXPECT_EQ(255, r.status);
    EXPECT_NE(std::string::npos, r.out.find("2G+ FALSE\n"));
    EXPECT_EQ("UPS attached to " + peer.SlavePath() + " is not a 2nd Gen unit.\n", r.err);
}

TEST_F(SerialLine, EetuneEndsWhenTheLineIsCut) {
    // ProgramRun rather than RunProgram, so the line can be cut while the program waits;
    // WaitReceived(1, ...) waits for its first byte.
    ProgramRun run(EETUNE_E2E, {"-n", "-d", peer.SlavePath(), "-t", "Normal", "-c", "u"});
    ASSERT_TRUE(peer.WaitReceived(1, 10000));
    peer.Hangup();
    EXPECT_EQ(255, run.Wait());
}

TEST_F(SerialLine, EetuneSetsThePlugAndPlayLines) {
    // The seam merges these scripted input lines into what TIOCMGET answers; exactly one TIOCMSET
    // is expected, DTR with the CTS it read.
    ScriptModemLines(TIOCM_CTS);
    peer.SetResponder(SmartUps(Ups()));
    ProgramResult r = RunProgram(EETUNE_E2E, {"-n", "-d", peer.SlavePath(), "-t", "PNP", "-c", "u"},
                                 WithModemLines());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(std::to_string(TIOCM_DTR | TIOCM_CTS) + "\n", ModemSets());
}

TEST_F(SerialLine, EetuneEndsWhenThePortHasNoModemLines) {
    peer.SetResponder(SmartUps(Ups()));
    // No modem file here, so the pty rejects the modem-line ioctl; the program ends before it
    // sends anything and still restores the settings.
    ProgramResult r =
        RunProgram(EETUNE_E2E, {"-n", "-d", peer.SlavePath(), "-t", "PNP", "-c", "u"});
    EXPECT_EQ(255, r.status);
    EXPECT_EQ("error setting modem lines: : Inappropriate ioctl for device\n", r.err);
    EXPECT_EQ("", peer.Received());
    ExpectSettingsRestored();
}

// portpoke

TEST_F(SerialLine, PortpokeSendsTheRemainderOnceASecond) {
    // "abc" is sent as "abc", "bc" and "c": six bytes, with at[0], at[3] and at[5] the first byte
    // of each remainder.
    ProgramResult r = RunProgram(PORTPOKE_E2E, {peer.SlavePath(), "Normal", "abc"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("", r.err);
    ASSERT_TRUE(peer.WaitReceived(6, 2000));
    EXPECT_EQ("abcbcc", peer.Received());
    std::vector<long long> at = peer.ArrivalMs();
    // One step a second: each remainder comes at least most of a second later.
    EXPECT_GE(at[3] - at[0], 900);
    EXPECT_GE(at[5] - at[3], 900);
    ExpectSettingsRestored();
}

TEST_F(SerialLine, PortpokeWithAnEmptyTextSendsNothing) {
    ProgramResult r = RunProgram(PORTPOKE_E2E, {peer.SlavePath(), "Normal", ""});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", peer.Received());
}

TEST_F(SerialLine, PortpokeProbesForASmartUps) {
    struct Case {
        const char* name;
        PtyPeer::Responder ups;
        int status;
    } cases[] = {
        {"smart", SmartUps(Ups()), 5},
        {"not smart", [](char) { return std::string("NA\r\n"); }, 255},
        {"over-long", [](char) { return "SMART" + std::string(300, '!') + "\r\n"; }, 5},
        {"garbage", [](char) { return std::string("\xff\x00\x1bS\n", 5); }, 255},
        {"end-of-file character", [](char) { return std::string("\x01"); }, 255},
        {"one byte", [](char) { return std::string("S\n"); }, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh line for each case, so no answer left from one case reaches the next.
        PtyPeer line;
        ASSERT_TRUE(line.Ok());
        line.SetResponder(c.ups);
        ProgramResult r = RunProgram(PORTPOKE_E2E, {line.SlavePath(), "Normal", "verify"});
        // Status 5 marks a smart UPS, even one whose answer is over-long; every other answer gives
        // 255.
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ("Y", line.Received());
    }
}

TEST_F(SerialLine, PortpokeProbeOfASilentOrCutLineFailsQuietly) {
    // The fixture's peer has no responder, so this run meets silence; the cut line then needs a
    // line of its own.
    ProgramResult silent = RunProgram(PORTPOKE_E2E, {peer.SlavePath(), "Normal", "verify"});
    EXPECT_EQ(255, silent.status);
    EXPECT_EQ("", silent.out);
    EXPECT_EQ("", silent.err);

    PtyPeer line;
    ASSERT_TRUE(line.Ok());
    ProgramRun run(PORTPOKE_E2E, {line.SlavePath(), "Normal", "verify"});
    ASSERT_TRUE(line.WaitReceived(1, 10000));
    line.Hangup();
    EXPECT_EQ(255, run.Wait());
}

TEST_F(SerialLine, PortpokeSetsThePlugAndPlayLines) {
    ScriptModemLines(TIOCM_DSR);
    peer.SetResponder(SmartUps(Ups()));
    ProgramResult r =
        RunProgram(PORTPOKE_E2E, {peer.SlavePath(), "PNP", "verify"}, WithModemLines());
    EXPECT_EQ(5, r.status);
    EXPECT_EQ(std::to_string(TIOCM_DTR | TIOCM_DSR) + "\n", ModemSets());
    // A normal cable leaves the lines alone.
    ProgramResult normal =
        RunProgram(PORTPOKE_E2E, {peer.SlavePath(), "Normal", "verify"}, WithModemLines());
    EXPECT_EQ(5, normal.status);
    EXPECT_EQ(std::to_string(TIOCM_DTR | TIOCM_DSR) + "\n", ModemSets());
}

// cutpower

TEST_F(SerialLine, CutpowerSendsSmartModeThenEachCommand) {
    peer.SetResponder(SmartUps(Ups()));
    ProgramResult r = RunProgram(CUTPOWER_E2E, {peer.SlavePath(), "Normal", "SK"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\r\nSending:\r\nS\r\nK\r\n", r.out);
    EXPECT_EQ("", r.err);
    ASSERT_TRUE(peer.WaitReceived(3, 2000));
    EXPECT_EQ("YSK", peer.Received());
    std::vector<long long> at = peer.ArrivalMs();
    // Smart mode is followed by S after about a second, and K by about two seconds more.
    EXPECT_GE(at[1] - at[0], 900);
    EXPECT_GE(at[2] - at[1], 1900);
}

TEST_F(SerialLine, CutpowerWithNoCommandsSendsOnlySmartMode) {
    // An empty command list still sends the smart-mode byte.
    ProgramResult r = RunProgram(CUTPOWER_E2E, {peer.SlavePath(), "Normal", ""});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\r\nSending:\r\n", r.out);
    ASSERT_TRUE(peer.WaitReceived(1, 2000));
    EXPECT_EQ("Y", peer.Received());
}

TEST_F(SerialLine, CutpowerSetsThePlugAndPlayLinesEvenWhenTheyCannotBeRead) {
    // Only carrier detect is scripted; the expected TIOCMSET is DTR with it.
    ScriptModemLines(TIOCM_CAR);
    ProgramResult pnp = RunProgram(CUTPOWER_E2E, {peer.SlavePath(), "PNP", "K"}, WithModemLines());
    EXPECT_EQ(0, pnp.status);
    EXPECT_EQ(std::to_string(TIOCM_DTR | TIOCM_CAR) + "\n", ModemSets());
    // A pty without the stand-in has no modem lines; cutpower goes on.
    ProgramResult bare = RunProgram(CUTPOWER_E2E, {peer.SlavePath(), "PNP", "K"});
    EXPECT_EQ(0, bare.status);
    // The peer records both runs, each sending smart mode and then K.
    EXPECT_EQ("YKYK", peer.Received());
}

TEST_F(SerialLine, CutpowerDoesNotHangOnALineThatStopsItsOutput) {
    // The UPS answers smart mode with XOFF and noise: the port takes no more.
    peer.SetResponder([](char) { return std::string("\x13\xff\x00garbage", 11); });
    // The 20 s limit bounds the run: a hang would end with status -1 rather than 1.
    ProgramResult r = RunProgram(CUTPOWER_E2E, {peer.SlavePath(), "Normal", "SK"}, {}, 20000);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("\r\nSending:\r\nS\r\n", r.out);
    // The write that the port no longer takes fails with EAGAIN after S, and only smart mode ever
    // arrives.
    EXPECT_EQ("cutpower failed " + std::to_string(EAGAIN) + "\n", r.err);
    EXPECT_EQ("Y", peer.Received());
}

TEST_F(SerialLine, CutpowerReportsACutLine) {
    // The line is cut after the first byte; the failure is reported with status 1 and the errno of
    // the cut line.
    ProgramRun run(CUTPOWER_E2E, {peer.SlavePath(), "Normal", "SK"});
    ASSERT_TRUE(peer.WaitReceived(1, 10000));
    peer.Hangup();
    EXPECT_EQ(1, run.Wait());
    EXPECT_EQ("\r\nSending:\r\nS\r\n", run.Out());
    EXPECT_EQ("cutpower failed 5\n", run.Err());
}

} // namespace
