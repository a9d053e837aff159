/*
 * Tests for the error logger and the local event, error and data logs, each run in a scratch
 * product directory with a configuration file written by Config. An ErrorLogger stands in
 * gErrorLogger while it lives, and LogError appends stamped lines under a fixed header. RatedLog
 * sends repeated lines through the logger at a bounded rate. The Local*Log classes take names and
 * sizes from the configuration, fall back to table defaults, and write capped values back.
 * ScopedFakeClock pins the time, so stampOf can compute the expected stamps.
 */
#include "foundation/configmgr.h"
#include "foundation/datalog.h"
#include "foundation/errlogger.h"
#include "foundation/errorlog.h"
#include "foundation/eventlog.h"
#include "foundation/globals.h"
#include "foundation/logfile.h"
#include "foundation/ratedlog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The error log's header; a new log also gets an empty line after it, which is why the expected
// texts add "\n".
const char kErrHeader[] = "Date     Time     Error\n=======================\n";

// Formats t in local time as log lines are stamped, "mm/dd/yy hh:mm:ss", 17 characters.
std::string stampOf(time_t t) {
    struct tm local;
    localtime_r(&t, &local);
    char buf[32];
    strftime(buf, sizeof buf, "%m/%d/%y %H:%M:%S", &local);
    return buf;
}

class LogsTest : public ProductDirTest {
protected:
    // Writes the configuration text and opens a manager over it, kept in config until the test
    // ends.
    void Config(const std::string& text) {
        dir.Write("pelorin.ini", text);
        config = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
    }
    std::unique_ptr<IniConfigManager> config;
};

// Flag 0 writes only the stamp and text. Flag 1 adds a blank and strerror(errno). Flag 2 writes
// like flag 0 although errno is set. The call leaves errno as it found it.
TEST_F(LogsTest, LogErrorWritesTimeTextAndWithFlag1TheSystemError) {
    Config("[ErrorLogging]\n");
    ScopedFakeClock clock(1234567890);
    ErrorLogger logger;
    EXPECT_EQ(gErrorLogger, &logger);
    errno = ENOENT;
    EXPECT_EQ(logger.LogError("open failed", "gcip", 10, 0), 0);
    errno = ENOENT;
    EXPECT_EQ(logger.LogError("open failed", "gcip", 11, 1), 0);
    EXPECT_EQ(errno, ENOENT); // left as it was
    errno = EACCES;
    EXPECT_EQ(logger.LogError("flag two", "gcip", 12, 2), 0);
    std::string stamp = stampOf(1234567890);
    EXPECT_EQ(dir.Read("pelorin.err"), std::string(kErrHeader) + "\n" + stamp + " open failed\n" +
                                           stamp + " open failed " + strerror(ENOENT) + "\n" +
                                           stamp + " flag two\n");
}

// A log that cannot be written is reported where asked: once when its lines
// start being lost, once when they are written again, and not at all by
// default.
TEST_F(LogsTest, ALogThatCannotBeWrittenIsReportedOnceAndItsRecoveryToo) {
    // /dev/full opens but fails each write with ENOSPC. Lines lost before ReportFailuresTo are not
    // reported. After it, the first loss prints one notice and the second loss none. While lines
    // are already being lost, the failing CheckLog on the missing directory adds no notice. Once
    // "kept" is written, the recovery notice appears, and the next failure is reported again with
    // ENOENT.
    Config("[ErrorLogging]\n");
    ErrorLogger logger;
    std::string notices = dir.File("notices");
    FILE* stream = fopen(notices.c_str(), "w+");
    ASSERT_NE(stream, nullptr);
    logger.Set(ErrorLogger::kLogFile, "/dev/full");
    logger.LogError("lost quietly", "test", 1, 0); // nowhere to report yet
    logger.ReportFailuresTo(stream, "prog");
    logger.LogError("lost", "test", 1, 0);
    logger.LogError("lost too", "test", 2, 0);
    EXPECT_EQ(logger.CheckLog(), 0); // opens; only a write shows it full
    logger.Set(ErrorLogger::kLogFile, dir.File("no/such/dir/pelorin.err").c_str());
    EXPECT_NE(logger.CheckLog(), 0);
    logger.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str());
    EXPECT_EQ(logger.CheckLog(), 0);
    logger.LogError("kept", "test", 3, 0);
    logger.Set(ErrorLogger::kLogFile, dir.File("no/such/dir/pelorin.err").c_str());
    EXPECT_NE(logger.CheckLog(), 0);
    fclose(stream);
    EXPECT_EQ(dir.Read("notices"),
              "prog: cannot write the error log /dev/full: " + std::string(strerror(ENOSPC)) +
                  "; its lines are lost until it can be written\n"
                  "prog: the error log " +
                  dir.File("pelorin.err") +
                  " is written again\n"
                  "prog: cannot write the error log " +
                  dir.File("no/such/dir/pelorin.err") + ": " + strerror(ENOENT) +
                  "; its lines are lost until it can be written\n");
    EXPECT_NE(dir.Read("pelorin.err").find(" kept\n"), std::string::npos);
}

// The 5000-character text, with the errno suffix, is cut so the line holds 511 characters before
// its newline. A null text leaves the stamp, a blank and the newline, 19 bytes.
TEST_F(LogsTest, LogErrorLinesAreBoundedTo511Characters) {
    Config("[ErrorLogging]\n");
    ErrorLogger logger;
    std::string huge(5000, 'h');
    errno = EIO;
    logger.LogError(huge.c_str(), "x", 1, 1);
    logger.LogError(nullptr, "x", 2, 0);
    std::string log = dir.Read("pelorin.err");
    std::string body = log.substr(strlen(kErrHeader) + 1);
    size_t nl = body.find('\n');
    EXPECT_EQ(nl, 511u);
    EXPECT_EQ(body.substr(nl + 1).size(), 17u + 1u + 1u); // stamp, blank, no text, newline
}

// The limits come from the configuration. Forty lines roll the log within 300 bytes, the header
// stays at the top with no empty line after it, and the oldest messages go while the newest stays.
TEST_F(LogsTest, TheErrorLogRollsUnderItsHeader) {
    Config("[ErrorLogging]\n ErrorLogMaxSize = 300\n ErrorLogRollPercentage = 50\n");
    ErrorLogger logger;
    for (int i = 0; i < 40; ++i)
        logger.LogError(("message " + std::to_string(i)).c_str(), "x", i, 0);
    std::string log = dir.Read("pelorin.err");
    EXPECT_LE(log.size(), 300u);
    EXPECT_EQ(log.compare(0, strlen(kErrHeader), kErrHeader), 0);
    EXPECT_NE(log[strlen(kErrHeader)], '\n'); // after a roll the header stands alone
    EXPECT_NE(log.find("message 39\n"), std::string::npos);
    EXPECT_EQ(log.find("message 1\n"), std::string::npos);
}

// Something a peer can cause at will: its first time is logged at once, a
// flood after it only as one count per period, told as the period ends.
TEST_F(LogsTest, ARatedLineIsWrittenOnceThenWithItsCountPerPeriod) {
    Config("[ErrorLogging]\n");
    ScopedFakeClock clock(1234567890);
    ErrorLogger logger;
    RatedLog log;
    for (int i = 0; i < 1000; ++i)
        log.Note("drop", "dropped");
    // The first of the 1000 notes is written and 999 are held, and the note one millisecond before
    // the period ends is held too, making 1000. At the period's end, the first note writes one
    // summary, stamped at the later time, naming the first time without its date, the count, the
    // sender count and the last text. Neither of the last two notes is written as a line of its
    // own.
    clock.clock.AdvanceMs(RatedLog::kPeriodMs - 1);
    log.Note("drop", "dropped");
    clock.clock.AdvanceMs(1);
    log.Note("drop", "dropped");
    log.Note("drop", "dropped");
    std::string first = stampOf(1234567890),
                later = stampOf(1234567890 + RatedLog::kPeriodMs / 1000);
    EXPECT_EQ(dir.Read("pelorin.err"),
              std::string(kErrHeader) + "\n" + first + " dropped\n" + later + " held back since " +
                  first.substr(first.find(' ') + 1) + ": 1000 lines from 1 sender; the last of them: dropped\n");
}

// Keyed by sender too: an attacker's flood of a kind never hides the same
// kind from another sender, and a flood of new senders cannot grow the log's
// memory or its lines past the bound.
TEST_F(LogsTest, ARatedLineIsKeyedBySenderAndTheSendersAreBounded) {
    Config("[ErrorLogging]\n");
    ScopedFakeClock clock(1234567890);
    ErrorLogger logger;
    RatedLog log;
    // The flood from uid 1001 does not hide the first note from uid 1002, because senders are
    // tracked apart.
    for (int i = 0; i < 100; ++i)
        log.Note("stray", "uid 1001", "stray from 1001");
    log.Note("stray", "uid 1002", "stray from 1002");
    std::string text = dir.Read("pelorin.err");
    EXPECT_NE(text.find("stray from 1001\n"), std::string::npos);
    EXPECT_NE(text.find("stray from 1002\n"), std::string::npos);

    // 5000 distinct senders exceed kMaxKeys, and the line count stays within kMaxKeys plus a few,
    // so each new sender beyond the bound does not add a line.
    for (int i = 0; i < 5000; ++i)
        log.Note("junk", "10.0.0." + std::to_string(i), "junk from " + std::to_string(i));
    text = dir.Read("pelorin.err");
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_LE(lines, RatedLog::kMaxKeys + 8);  // the header, the two strays, one shared line
    // Once the period is over what was held is told, and the next line is
    // written.
    clock.clock.AdvanceMs(RatedLog::kPeriodMs);
    log.Note("junk", "10.0.1.1", "junk again");
    text = dir.Read("pelorin.err");
    EXPECT_NE(text.find(": 99 lines from 1 sender; the last of them: stray from 1001\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(": 4992 lines from at least 1024 senders; the last of them: junk from 4999\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("junk again\n"), std::string::npos);
}

TEST_F(LogsTest, TheDestructorClearsTheGlobalAndLogErrorTextChecksIt) {
    Config("[ErrorLogging]\n");
    {
        // Leaving this scope destroys the logger, which resets gErrorLogger to null; LogErrorText
        // afterwards writes nothing.
        ErrorLogger logger;
        LogErrorText("through the global", "x", 1, 0);
    }
    EXPECT_EQ(gErrorLogger, nullptr);
    LogErrorText("nobody hears this", "x", 2, 0);
    std::string log = dir.Read("pelorin.err");
    EXPECT_NE(log.find("through the global"), std::string::npos);
    EXPECT_EQ(log.find("nobody"), std::string::npos);
}

TEST_F(LogsTest, ErrorLoggerSetAndGet) {
    Config("[ErrorLogging]\n");
    ErrorLogger logger;
    char out[256];
    // Get copies a setting as text and returns 1, or 0 for an unknown selector such as 7. The
    // default limit reads "50000", and a 4-byte buffer receives a cut, terminated copy of 3
    // characters. Setting kLogFile redirects writes without storing the path in the configuration.
    // kLogClear empties the current log.
    EXPECT_EQ(logger.Get(ErrorLogger::kLogFile, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir.File("pelorin.err"));
    EXPECT_EQ(logger.Get(ErrorLogger::kLogLimit, out, sizeof out), 1);
    EXPECT_STREQ(out, "50000");
    EXPECT_EQ(logger.Set(ErrorLogger::kLogLimit, "1234"), 1);
    EXPECT_EQ(logger.Get(ErrorLogger::kLogLimit, out, sizeof out), 1);
    EXPECT_STREQ(out, "1234");
    EXPECT_EQ(logger.Set(ErrorLogger::kLogFile, dir.File("other.err").c_str()), 1);
    logger.LogError("elsewhere", "x", 1, 0);
    EXPECT_NE(dir.Read("other.err").find("elsewhere"), std::string::npos);
    EXPECT_EQ(dir.Read("pelorin.ini"), "[ErrorLogging]\n"); // the path is not stored
    EXPECT_EQ(logger.Set(ErrorLogger::kLogClear, ""), 1);
    EXPECT_EQ(dir.Read("other.err"), "");
    EXPECT_EQ(logger.Set(7, "x"), 0);
    EXPECT_EQ(logger.Get(7, out, sizeof out), 0);
    char small[4];
    EXPECT_EQ(logger.Get(ErrorLogger::kLogFile, small, sizeof small), 1);
    EXPECT_EQ(strlen(small), 3u);
}

TEST_F(LogsTest, LogNamesFromTheConfiguration) {
    Config("[ErrorLogging]\n ErrorLogName = " + dir.File("custom.err") +
           "\n[EventLogging]\n EventLogName = rel.log\n");
    // A configured name is used exactly as written, even the relative "rel.log"; the data log,
    // with no name set, falls back to its default in the product directory.
    LocalErrorLog err;
    EXPECT_EQ(std::string(err.GetName()), dir.File("custom.err"));
    LocalEventLog ev;
    EXPECT_STREQ(ev.GetName(), "rel.log"); // a name set in the file is used as written
    LocalDataLog data;
    EXPECT_EQ(std::string(data.GetName()), dir.File("pelorin.dat"));
}

TEST_F(LogsTest, AnEmptyProductDirectoryPutsDefaultLogsUnderTheRoot) {
    Config("[Ups]\n");
    // The product directory variable is set but empty, so each default log name is its file name
    // under "/".
    setenv("PELORN", "", 1);
    LocalErrorLog err;
    LocalEventLog ev;
    LocalDataLog data;
    EXPECT_STREQ(err.GetName(), "/pelorin.err");
    EXPECT_STREQ(ev.GetName(), "/pelorin.log");
    EXPECT_STREQ(data.GetName(), "/pelorin.dat");
}

TEST_F(LogsTest, EventAndDataLogsAreCappedAndTheCapWrittenBack) {
    Config("[ErrorLogging]\n ErrorLogMaxSize = 900000\n[EventLogging]\n EventLogMaxSize = 900000\n"
           "[DataLogging]\n DataLogMaxSize = 800000\n");
    // The error log keeps the configured 900000, while the event and data logs are capped at
    // 750000. The capped value is written back, rewriting those sections in the "[ name ]" form
    // while the error section keeps its text. A log made with an explicit path and size takes no
    // cap, but its GetMaxSize rereads the value stored under code 10, caps it, and stores the cap.
    LocalErrorLog err;
    EXPECT_EQ(err.GetMaxSize(), 900000);
    LocalEventLog ev;
    EXPECT_EQ(ev.GetLogFile()->GetMaxSize(), 750000);
    LocalDataLog data;
    EXPECT_EQ(data.GetMaxSize(), 750000);
    EXPECT_EQ(dir.Read("pelorin.ini"),
              "[ErrorLogging]\n ErrorLogMaxSize = 900000\n[ EventLogging ]\n"
              " EventLogMaxSize = 750000\n[ DataLogging ]\n DataLogMaxSize = 750000\n");
    // With path and size given there is no cap.
    LocalEventLog given(dir.File("e.log").c_str(), 900000);
    EXPECT_EQ(given.GetLogFile()->GetMaxSize(), 900000);
    // GetMaxSize of the event log reads the configuration and caps it again.
    ASSERT_EQ(config->Set(10, "800000"), 0);
    EXPECT_EQ(given.GetMaxSize(), 750000);
    char out[32];
    config->Get(10, out, sizeof out);
    EXPECT_STREQ(out, "750000");
}

TEST_F(LogsTest, WhatTheLogsPersist) {
    Config("[Ups]\n");
    // The event log's SetMaxSize and SetName and the data log's SetName are written to the file.
    // The data log's SetMaxSize(5) and the error log's SetName leave it unchanged, and a null name
    // gives NullName.
    LocalEventLog ev;
    EXPECT_EQ(ev.SetMaxSize(1000), 0);
    EXPECT_EQ(ev.GetLogFile()->GetMaxSize(), 1000);
    EXPECT_EQ(ev.SetName(dir.File("ev2.log").c_str()), 0);
    LocalDataLog data;
    EXPECT_EQ(data.SetName(dir.File("d2.dat").c_str()), 0);
    EXPECT_EQ(data.SetMaxSize(5), 0);
    LocalErrorLog err;
    EXPECT_EQ(err.SetName(dir.File("e2.err").c_str()), 0);
    EXPECT_EQ(err.SetName(nullptr), rc::NullName);
    EXPECT_EQ(
        dir.Read("pelorin.ini"),
        "[Ups]\n[ EventLogging ]\n EventLogMaxSize = 1000\n EventLogName = " + dir.File("ev2.log") +
            "\n[ DataLogging ]\n DataLogName = " + dir.File("d2.dat") + "\n");
}

TEST_F(LogsTest, TheEventLogHeaderAndPaging) {
    Config("[Ups]\n");
    LocalEventLog ev;
    // A new event log starts with its column header and an empty line. After LoadRecords,
    // GetRecords copies a page into out; with 2 for the event log's two header lines and 0 for the
    // headerless data log, the page starts at the first record. Truncate empties the whole file,
    // header included.
    ASSERT_EQ(ev.AppendRecord("1      01/02/03 10:00:00 Power failed"), 0);
    EXPECT_EQ(dir.Read("pelorin.log"),
              "Id     Date     Time     Event\n\n1      01/02/03 10:00:00 Power failed\n");
    ASSERT_EQ(ev.LoadRecords(), 0);
    char out[DelimitedFile::kPageSize];
    ev.GetRecords(2, out, sizeof out);
    EXPECT_STREQ(out, "1      01/02/03 10:00:00 Power failed\n");
    ev.DropCache();
    EXPECT_EQ(ev.Truncate(), 0);
    EXPECT_EQ(dir.Read("pelorin.log"), "");

    LocalDataLog data;
    ASSERT_EQ(data.AppendRecord("1,2,3"), 0);
    EXPECT_EQ(dir.Read("pelorin.dat"), "1,2,3\n");
    ASSERT_EQ(data.LoadRecords(), 0);
    data.GetRecords(0, out, sizeof out);
    EXPECT_STREQ(out, "1,2,3\n");
    data.DropCache();
    EXPECT_EQ(data.Truncate(), 0);
}

TEST_F(LogsTest, WithoutAConfigurationManagerTheTableDefaultsApply) {
    // With no configuration manager, the name and the sizes 50000 and 30 come from the table
    // defaults. SetMaxSize has nowhere to store its value and returns NotAvailable.
    ASSERT_EQ(gConfigManager, nullptr);
    LocalEventLog ev;
    EXPECT_EQ(std::string(ev.GetName()), dir.File("pelorin.log"));
    EXPECT_EQ(ev.GetLogFile()->GetMaxSize(), 50000);
    EXPECT_EQ(ev.GetLogFile()->GetRollPercentage(), 30);
    EXPECT_EQ(ev.SetMaxSize(10), rc::NotAvailable);
}

TEST_F(LogsTest, ShortHostNameFailureIsLoggedWithTheSystemError) {
    Config("[Ups]\n");
    ErrorLogger logger;
    char full[256];
    ASSERT_EQ(gethostname(full, sizeof full), 0);
    if (strlen(full) < 2) GTEST_SKIP() << "host name too short to overflow a buffer";
    // A 2-byte buffer cannot hold a host name of two or more characters. GetShortHostName returns
    // BadReply, leaves an empty string, and logs "gethostname failure:" with the ENAMETOOLONG text
    // after two blanks. A null buffer is refused with BadReply as well.
    char tiny[2] = {'x', 'x'};
    EXPECT_EQ(GetShortHostName(tiny, sizeof tiny), rc::BadReply);
    EXPECT_EQ(tiny[0], '\0');
    std::string log = dir.Read("pelorin.err");
    EXPECT_NE(log.find(std::string("gethostname failure:  ") + strerror(ENAMETOOLONG)),
              std::string::npos)
        << log;
    EXPECT_EQ(GetShortHostName(nullptr, 10), rc::BadReply);
}

// A host named with a domain, in a private UTS namespace of a child.
TEST(ShortHostName, CutsAtTheFirstDot) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipefd[0]);
        // A new UTS namespace, made inside a user namespace when needed, lets the child set a host
        // name without touching the machine's; exit status 2 tells the parent this was impossible,
        // so the test is skipped.
        if (unshare(CLONE_NEWUTS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0) _exit(2);
        const char name[] = "upshost.example.org";
        if (sethostname(name, sizeof name - 1) != 0) _exit(2);
        char buf[64];
        // Filling buf with 'z' makes a missing terminator show up in the answer.
        memset(buf, 'z', sizeof buf);
        int r = GetShortHostName(buf, sizeof buf);
        std::string answer = std::to_string(r) + ":" + buf;
        if (write(pipefd[1], answer.data(), answer.size()) < 0) _exit(3);
        _exit(0);
    }
    close(pipefd[1]);
    char buf[128] = {0};
    // The child answers "result:name", and "0:upshost" shows success with the name cut at its
    // first dot.
    ssize_t n = read(pipefd[0], buf, sizeof buf - 1);
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no private UTS namespace can be made here to set a host name";
    ASSERT_GT(n, 0);
    EXPECT_STREQ(buf, "0:upshost");
}

} // namespace
