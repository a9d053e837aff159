// The rated log on the clock seam: each sender and each kind as a whole are
// bounded in a period, and every line held back is told in a count when its
// period ends.
#include "foundation/errlogger.h"
#include "foundation/ratedlog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/held_back.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string S(int n) { return "10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250); }

class RatedLogTest : public ::testing::Test {
protected:
    RatedLogTest() {
        logger.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str());
        // Long floods here: the log must not roll while its lines are counted.
        logger.Set(ErrorLogger::kLogLimit, "100000000");
    }

    std::vector<std::string> Lines(const std::string& text) const {
        std::vector<std::string> found;
        std::istringstream in(dir.Read("pelorin.err"));
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }
    // The lines that hold the text, each with the lines it stands for: a
    // line of its own one, a count the lines it held back.
    long Accounted(const std::string& text) const { return LinesAccountedFor(dir.Read("pelorin.err"), text); }
    long long Now() { return fake.clock.NowMs(); }

    TempProductDir dir;
    ScopedFakeClock fake;
    ErrorLogger logger;
};

// Many senders of one kind in a period: a few lines, then, when the period
// is over and without another line, one count for the kind with how many
// senders sent its lines, and each written sender's own count.
TEST_F(RatedLogTest, ManySendersOfAKindWriteAFewLinesAndOneCountAPeriod) {
    struct Case {
        bool each;   // NoteEach: the caller rates each sender
        int senders; // each sending `lines` lines
        int lines;
        size_t written; // lines of the kind within the period
        std::vector<std::string> told; // the counts told at its end, in order, after their time
        bool lateWritten; // a new sender's line right after is a line of its own
    };
    const Case cases[] = {
        {false, 1, 1000, 1, {"999 lines from 1 sender; the last of them: junk from 10.0.0.0"}, true},
        {false, 8, 1, 8, {}, true},
        {false, 9, 1, 8, {"1 line from 1 sender; the last of them: junk from 10.0.0.8"}, true},
        {false, 20, 50, 8,
         {"600 lines from 12 senders; the last of them: junk from 10.0.0.19",
          "49 lines from 1 sender; the last of them: junk from 10.0.0.0",
          "49 lines from 1 sender; the last of them: junk from 10.0.0.1",
          "49 lines from 1 sender; the last of them: junk from 10.0.0.2",
          "49 lines from 1 sender; the last of them: junk from 10.0.0.3",
          "49 lines from 1 sender; the last of them: junk from 10.0.0.4",
          "49 lines from 1 sender; the last of them: junk from 10.0.0.5",
          "49 lines from 1 sender; the last of them: junk from 10.0.0.6",
          "49 lines from 1 sender; the last of them: junk from 10.0.0.7"},
         false},
        {false, 2000, 1, 8, {"1992 lines from at least 1024 senders; the last of them: junk from 10.0.7.249"}, true},
        {true, 1, 20, 8, {"12 lines from 1 sender; the last of them: junk from 10.0.0.0"}, true},
        {true, 1000, 1, 8, {"992 lines from 992 senders; the last of them: junk from 10.0.3.249"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.senders) + " senders of " + std::to_string(c.lines) +
                     (c.each ? ", each rated by the caller" : ""));
        logger.Set(ErrorLogger::kLogClear, nullptr);
        {
            RatedLog log;
            const long long start = Now();
            for (int s = 0; s < c.senders; ++s)
                for (int i = 0; i < c.lines; ++i) {
                    if (c.each) log.NoteEach("junk", S(s), "junk from " + S(s));
                    else log.Note("junk", S(s), "junk from " + S(s));
                }
            EXPECT_EQ(log.DueAt(), c.told.empty() ? -1 : start + RatedLog::kPeriodMs);
            fake.clock.AdvanceMs(RatedLog::kPeriodMs - 1);
            log.Note("other", "late", "other line");
            log.TellDue();
            EXPECT_EQ(Lines("junk from ").size(), c.written);
            EXPECT_TRUE(Lines("held back").empty());
            // The period is over: what it held is told, though no line came.
            fake.clock.AdvanceMs(1);
            log.TellDue();
            std::vector<std::string> told = Lines("held back");
            ASSERT_EQ(told.size(), c.told.size()) << dir.Read("pelorin.err");
            for (size_t i = 0; i < told.size(); ++i)
                EXPECT_NE(told[i].find(HeldBackSince(start) + c.told[i]), std::string::npos) << told[i];
            EXPECT_EQ(log.DueAt(), -1);
            log.Note("junk", "later", "junk late");
            EXPECT_EQ(Lines("junk late").size(), c.lateWritten ? 1u : 0u);
        }
        // The rest is told when the log goes: nothing is lost, nothing told
        // twice.
        EXPECT_EQ(Accounted("junk"), c.senders * c.lines + 1) << dir.Read("pelorin.err");
        fake.clock.AdvanceMs(RatedLog::kPeriodMs);
    }
}

// A sender that has its line in the period keeps its own count, past the
// kind's bound too; one sender's flood takes one of the kind's lines only;
// kinds do not share their bound; counts are told as their periods end.
TEST_F(RatedLogTest, SendersKeepTheirOwnCountsAndKindsTheirOwnBound) {
    RatedLog log;
    const long long start = Now();
    for (int i = 0; i < 500; ++i) log.Note("junk", S(0), "junk from " + S(0));
    for (int s = 1; s < 8; ++s) log.Note("junk", S(s), "junk from " + S(s));
    for (int s = 8; s < 100; ++s) log.Note("junk", S(s), "junk from " + S(s));
    log.Note("junk", S(0), "junk from " + S(0), 100); // still its own
    for (int s = 0; s < 8; ++s) log.Note("stray", S(s), "stray from " + S(s));
    log.Note("stray", S(8), "stray from " + S(8));
    EXPECT_EQ(Lines("junk from").size(), 8u);
    EXPECT_EQ(Lines("stray from").size(), 8u);
    fake.clock.AdvanceMs(RatedLog::kPeriodMs);
    log.Note("other", "x", "something else");
    // Both kinds' counts, then the sender's own, all told as the period ends.
    std::vector<std::string> told = Lines("held back");
    ASSERT_EQ(told.size(), 3u) << dir.Read("pelorin.err");
    EXPECT_NE(told[0].find(HeldBackSince(start) + "92 lines from 92 senders; the last of them: junk from 10.0.0.99"),
              std::string::npos)
        << told[0];
    EXPECT_NE(told[1].find(HeldBackSince(start) + "1 line from 1 sender; the last of them: stray from 10.0.0.8"),
              std::string::npos)
        << told[1];
    EXPECT_NE(told[2].find(HeldBackSince(start) + "599 lines from 1 sender; the last of them: junk from 10.0.0.0"),
              std::string::npos)
        << told[2];
    EXPECT_EQ(Accounted("junk"), 500 + 7 + 92 + 100);
    EXPECT_EQ(Accounted("stray"), 9);
    // Its count was its line of this period: what it sends now is held
    // until the period is over.
    log.Note("junk", S(0), "junk from " + S(0));
    EXPECT_EQ(Lines("junk from 10.0.0.0").size(), 2u);
    fake.clock.AdvanceMs(RatedLog::kPeriodMs);
    log.TellDue();
    EXPECT_EQ(Lines("1 line from 1 sender; the last of them: junk from 10.0.0.0").size(), 1u)
        << dir.Read("pelorin.err");
    EXPECT_EQ(Accounted("junk"), 500 + 7 + 92 + 100 + 1);

    // A sender whose period ends while its kind is full: what it held goes
    // into the kind's count, with the sender counted.
    fake.clock.AdvanceMs(RatedLog::kPeriodMs);
    const long long probe = Now();
    for (int s = 0; s < 7; ++s) log.Note("probe", S(s), "probe from " + S(s));
    fake.clock.AdvanceMs(30000);
    const long long own = Now();
    for (int i = 0; i < 11; ++i) log.Note("probe", S(300), "probe from " + S(300));
    fake.clock.AdvanceMs(probe + RatedLog::kPeriodMs + 1000 - Now());
    for (int s = 200; s < 208; ++s) log.Note("probe", S(s), "probe from " + S(s));
    EXPECT_EQ(log.DueAt(), own + RatedLog::kPeriodMs);
    fake.clock.AdvanceMs(own + RatedLog::kPeriodMs - Now());
    log.TellDue();
    EXPECT_EQ(Lines("probe").size(), 7u + 1 + 8) << dir.Read("pelorin.err");
    EXPECT_EQ(log.DueAt(), probe + RatedLog::kPeriodMs + 1000 + RatedLog::kPeriodMs);
    fake.clock.AdvanceMs(log.DueAt() - Now());
    log.TellDue();
    EXPECT_EQ(Lines(HeldBackSince(own) + "10 lines from 1 sender; the last of them: probe from 10.0.1.50").size(), 1u)
        << dir.Read("pelorin.err");
    EXPECT_EQ(Accounted("probe"), 7 + 11 + 8);
}

// Senders come and go over many periods: whether they hold lines (told as
// their periods end) or not (let go once their table is full), a period
// holds at most the kind's bound and one count, and nothing is lost.
TEST_F(RatedLogTest, QuietSendersAreLetGoWithTheirCountsWhenTheirTableIsFull) {
    const int periods = static_cast<int>(RatedLog::kMaxKeys) / RatedLog::kLinesPerKind + 8;
    for (long times : {3L, 1L}) {
        SCOPED_TRACE("each sender's line " + std::to_string(times) + " times");
        logger.Set(ErrorLogger::kLogClear, nullptr);
        {
            RatedLog log;
            int sender = 0;
            size_t before = 0;
            for (int p = 0; p < periods; ++p) {
                for (int s = 0; s < RatedLog::kLinesPerKind; ++s, ++sender)
                    log.Note("junk", S(sender), "junk from " + S(sender), times);
                fake.clock.AdvanceMs(RatedLog::kPeriodMs - 1);
                log.TellDue();
                size_t now = Lines("junk from").size();
                EXPECT_LE(now - before, static_cast<size_t>(RatedLog::kLinesPerKind) + 1) << "period " << p;
                before = now;
                fake.clock.AdvanceMs(1);
            }
            if (times > 1) EXPECT_FALSE(Lines(": 2 lines from 1 sender;").empty()) << dir.Read("pelorin.err");
            else EXPECT_EQ(Lines("junk from").size(), static_cast<size_t>(periods * RatedLog::kLinesPerKind));
        }
        EXPECT_EQ(Accounted("junk"), times * periods * RatedLog::kLinesPerKind);
    }
}

// As it was found: 2 junk datagrams from each of 8 fresh addresses a
// minute, within the kind's bound, until the senders' table was full; the
// next new sender let every quiet one go and wrote what each held at once,
// 263 lines in a second. However many senders come and go, a period of the
// kind holds at most its bound and one count line.
TEST_F(RatedLogTest, SendersComingAndGoingNeverWritePastTheKindsBound) {
    struct Case {
        const char* what;
        int addresses; // fresh ones a minute
        int lines;     // each sends
        long spreadMs; // the n-th address of a minute sends this much after the (n-1)-th
        int minutes;
        bool tick;     // the owner's loop tells what is due, else only lines do
    };
    const Case cases[] = {
        {"8 addresses of 2 lines a minute", 8, 2, 0, 40, true},
        {"the same, told only as lines come", 8, 2, 0, 40, false},
        {"16 addresses of 3 lines a minute", 16, 3, 0, 45, true},
        {"8 addresses of 2 lines, spread over the minute", 8, 2, 7000, 42, true},
        {"12 addresses of 2 lines, spread over the minute", 12, 2, 4000, 42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logger.Set(ErrorLogger::kLogClear, nullptr);
        int sent = 0;
        {
            RatedLog log;
            const long long start = Now();
            int address = 0;
            size_t before = 0;
            for (int m = 0; m < c.minutes; ++m) {
                for (int a = 0; a < c.addresses; ++a, ++address) {
                    fake.clock.AdvanceMs(start + m * RatedLog::kPeriodMs + a * c.spreadMs - Now());
                    if (c.tick) log.TellDue();
                    for (int i = 0; i < c.lines; ++i, ++sent) log.Note("junk", S(address), "junk from " + S(address));
                }
                // The last moment of the minute: everything due in it is told.
                fake.clock.AdvanceMs(start + (m + 1) * RatedLog::kPeriodMs - 1 - Now());
                if (c.tick) log.TellDue();
                size_t now = Lines("junk from").size();
                EXPECT_LE(now - before, static_cast<size_t>(RatedLog::kLinesPerKind) + 1)
                    << "minute " << m << "\n" << dir.Read("pelorin.err");
                before = now;
            }
            EXPECT_GE(address, static_cast<int>(RatedLog::kMaxKeys)) << "as many senders as its table holds";
        }
        EXPECT_EQ(Accounted("junk"), sent) << dir.Read("pelorin.err");
    }
}

// What is held is told when its period ends whether or not another line
// comes: the owner's loop learns when from DueAt and tells it with
// TellDue. A sender's own count, a kind's count, and the counts of lines
// whose caller rates each sender.
TEST_F(RatedLogTest, WhatIsHeldIsToldWhenItsPeriodEndsWithoutAnotherLine) {
    struct Case {
        const char* what;
        bool each;
        int senders;
        int lines;
        long offsetMs; // when the first line came within the period
        const char* told;
    };
    const Case cases[] = {
        {"a sender's own lines", false, 1, 3, 0, "2 lines from 1 sender; the last of them: failed login from 10.0.0.0"},
        {"a kind's count", true, 9, 1, 0, "1 line from 1 sender; the last of them: failed login from 10.0.0.8"},
        {"a kind's count of many", true, 2000, 1, 0,
         "1992 lines from at least 1024 senders; the last of them: failed login from 10.0.7.249"},
        {"a sender's own, late in the period", false, 1, 2, 45000,
         "1 line from 1 sender; the last of them: failed login from 10.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logger.Set(ErrorLogger::kLogClear, nullptr);
        RatedLog log;
        EXPECT_EQ(log.DueAt(), -1);
        fake.clock.AdvanceMs(c.offsetMs);
        const long long first = Now();
        for (int s = 0; s < c.senders; ++s)
            for (int i = 0; i < c.lines; ++i) {
                if (c.each) log.NoteEach("failed login", S(s), "failed login from " + S(s));
                else log.Note("failed login", S(s), "failed login from " + S(s));
            }
        ASSERT_EQ(log.DueAt(), first + RatedLog::kPeriodMs);
        fake.clock.AdvanceMs(RatedLog::kPeriodMs - 1);
        log.TellDue();
        EXPECT_TRUE(Lines("held back").empty()) << dir.Read("pelorin.err");
        fake.clock.AdvanceMs(1);
        log.TellDue();
        EXPECT_EQ(Lines(HeldBackSince(first) + c.told).size(), 1u) << dir.Read("pelorin.err");
        EXPECT_EQ(Lines("held back").size(), 1u);
        EXPECT_EQ(log.DueAt(), -1);
        EXPECT_EQ(Accounted("failed login"), c.senders * c.lines);
        fake.clock.AdvanceMs(RatedLog::kPeriodMs);
    }
}

// The count is never cut off a long line: the sample is.
TEST_F(RatedLogTest, ACountIsNeverCutOffALongLine) {
    const std::string longLine = "junk " + std::string(600, 'x');
    const long long start = Now();
    {
        RatedLog log;
        for (int s = 0; s < 10; ++s) log.Note("junk", S(s), longLine, 3);
    }
    std::vector<std::string> lines = Lines("junk ");
    // The first ones, then the kind's count: the senders' own counts find
    // the kind full as the log goes, so they are in it.
    ASSERT_EQ(lines.size(), 8u + 1);
    EXPECT_NE(lines.back().find(HeldBackSince(start) + "22 lines from 10 senders; the last of them: junk xxx"),
              std::string::npos)
        << lines.back();
    EXPECT_EQ(Accounted("junk "), 30) << dir.Read("pelorin.err");
    const size_t most = ErrorLogger::kLineMax;
    for (const std::string& line : lines) EXPECT_LE(line.size(), most);
}

} // namespace
