// The rated log on the clock seam: each sender and each kind as a whole are
// bounded in a period, and every line held back is told in a count.
#include "foundation/errlogger.h"
#include "foundation/ratedlog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/held_back.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string S(int n) { return "10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250); }

class RatedLogTest : public ::testing::Test {
protected:
    RatedLogTest() { logger.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str()); }

    std::vector<std::string> Lines(const std::string& text) const {
        std::vector<std::string> found;
        std::istringstream in(dir.Read("pelorin.err"));
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }
    // The lines that hold the text, each with the lines it stands for: itself
    // and the count it carries.
    long Accounted(const std::string& text) const { return LinesAccountedFor(dir.Read("pelorin.err"), text); }

    TempProductDir dir;
    ScopedFakeClock fake;
    ErrorLogger logger;
};

// Many senders of one kind in a period: a few lines, then one count for the
// rest once the period is over, with how many senders sent them.
TEST_F(RatedLogTest, ManySendersOfAKindWriteAFewLinesAndOneCountAPeriod) {
    struct Case {
        bool each;   // NoteEach: the caller rates each sender
        int senders; // each sending `lines` lines
        int lines;
        size_t written; // lines of the kind within the period
        std::string told; // the count told after it ("" none)
    };
    const Case cases[] = {
        {false, 1, 1000, 1, ""},
        {false, 8, 1, 8, ""},
        {false, 9, 1, 8, "junk from 10.0.0.8 (held back from 1 sender: 0 more like it since the last)"},
        {false, 20, 50, 8, "junk from 10.0.0.19 (held back from 12 senders: 599 more like it since the last)"},
        {false, 2000, 1, 8,
         "junk from 10.0.7.249 (held back from at least 1024 senders: 1991 more like it since the last)"},
        {true, 1, 20, 8, "junk from 10.0.0.0 (held back from 1 sender: 11 more like it since the last)"},
        {true, 1000, 1, 8, "junk from 10.0.3.249 (held back from 992 senders: 991 more like it since the last)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.senders) + " senders of " + std::to_string(c.lines) +
                     (c.each ? ", each rated by the caller" : ""));
        logger.Set(ErrorLogger::kLogClear, nullptr);
        {
            RatedLog log;
            for (int s = 0; s < c.senders; ++s)
                for (int i = 0; i < c.lines; ++i) {
                    if (c.each) log.NoteEach("junk", S(s), "junk from " + S(s));
                    else log.Note("junk", S(s), "junk from " + S(s));
                }
            fake.clock.AdvanceMs(RatedLog::kPeriodMs - 1);
            log.Note("other", "late", "other line");
            EXPECT_EQ(Lines("junk from ").size(), c.written);
            EXPECT_TRUE(Lines("held back").empty());
            fake.clock.AdvanceMs(1);
            log.Note("junk", "later", "junk late");
            std::vector<std::string> told = Lines("held back");
            if (c.told.empty()) {
                EXPECT_TRUE(told.empty()) << told.front();
            } else {
                ASSERT_EQ(told.size(), 1u) << dir.Read("pelorin.err");
                EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
            }
            EXPECT_EQ(Lines("junk late").size(), 1u);
        }
        // What senders held is told when the log goes: nothing is lost.
        EXPECT_EQ(Accounted("junk"), c.senders * c.lines + 1) << dir.Read("pelorin.err");
        fake.clock.AdvanceMs(RatedLog::kPeriodMs);
    }
}

// A sender that has its line in the period keeps its own count, past the
// kind's bound too; one sender's flood takes one of the kind's lines only;
// kinds do not share their bound; a count is told on any later line once
// its period is over.
TEST_F(RatedLogTest, SendersKeepTheirOwnCountsAndKindsTheirOwnBound) {
    RatedLog log;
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
    // Both kinds' counts come with the next line of any kind.
    std::vector<std::string> told = Lines("held back");
    ASSERT_EQ(told.size(), 2u) << dir.Read("pelorin.err");
    EXPECT_NE(told[0].find("junk from 10.0.0.99 (held back from 92 senders: 91 more like it since the last)"),
              std::string::npos)
        << told[0];
    EXPECT_NE(told[1].find("stray from 10.0.0.8 (held back from 1 sender: 0 more like it since the last)"),
              std::string::npos)
        << told[1];
    log.Note("junk", S(0), "junk from " + S(0));
    EXPECT_EQ(Lines("junk from 10.0.0.0 (599 more like it since the last)").size(), 1u)
        << dir.Read("pelorin.err");
    EXPECT_EQ(Accounted("junk"), 500 + 7 + 92 + 100 + 1);
    EXPECT_EQ(Accounted("stray"), 9);
    // A sender whose period is over comes back when the kind is full: what
    // it held goes into the kind's count.
    for (int i = 0; i < 10; ++i) log.Note("junk", S(0), "junk from " + S(0));
    fake.clock.AdvanceMs(RatedLog::kPeriodMs);
    for (int s = 200; s < 208; ++s) log.Note("junk", S(s), "junk from " + S(s));
    log.Note("junk", S(0), "junk from " + S(0));
    fake.clock.AdvanceMs(RatedLog::kPeriodMs);
    log.Note("other", "x", "something else");
    EXPECT_EQ(Lines("junk from 10.0.0.0 (held back from 1 sender: 10 more like it since the last)").size(), 1u)
        << dir.Read("pelorin.err");
    EXPECT_EQ(Accounted("junk"), 700 + 10 + 8 + 1);
}

// Senders come and go over many periods: once their table is full the ones
// whose period is over are let go, and what they held is told then.
TEST_F(RatedLogTest, QuietSendersAreLetGoWithTheirCountsWhenTheirTableIsFull) {
    const int periods = static_cast<int>(RatedLog::kMaxKeys) / RatedLog::kLinesPerKind + 8;
    {
        RatedLog log;
        int sender = 0;
        for (int p = 0; p < periods; ++p) {
            for (int s = 0; s < RatedLog::kLinesPerKind; ++s, ++sender)
                log.Note("junk", S(sender), "junk from " + S(sender), 3);
            fake.clock.AdvanceMs(RatedLog::kPeriodMs);
        }
        EXPECT_FALSE(Lines("(1 more like it since the last)").empty()) << dir.Read("pelorin.err");
    }
    EXPECT_EQ(Accounted("junk"), 3L * periods * RatedLog::kLinesPerKind);
}

// The count is never cut off a long line.
TEST_F(RatedLogTest, ACountIsNeverCutOffALongLine) {
    const std::string longLine = "junk " + std::string(600, 'x');
    {
        RatedLog log;
        for (int s = 0; s < 10; ++s) log.Note("junk", S(s), longLine, 3);
    }
    std::vector<std::string> lines = Lines("junk ");
    ASSERT_EQ(lines.size(), 8u + 1 + 8); // the first ones, the kind's count, the senders' counts
    EXPECT_EQ(Accounted("junk "), 30) << dir.Read("pelorin.err");
    const size_t most = ErrorLogger::kLineMax;
    for (const std::string& line : lines) EXPECT_LE(line.size(), most);
}

} // namespace
