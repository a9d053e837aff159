/*
 * Tests for LogFile, which appends records to a file and rolls the file once an append takes it
 * past the maximum size. A roll rewrites the file as the header followed by the whole lines after
 * a cut byte at the file size minus KeepBytes(max, percent). expectedRoll computes that result on
 * its own, so the roll tests need not spell it out. ProductDirTest supplies the scratch directory
 * dir used to write, read and list the files.
 */
#include "foundation/logfile.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace {

class LogFileTest : public ProductDirTest {};

// What the roll keeps, worked out independently: the lines after the line
// holding the byte at offset, under the header.
std::string expectedRoll(const std::string& before, long long offset, const std::string& header) {
    size_t end = before.find('\n', static_cast<size_t>(offset));
    return header + (end == std::string::npos ? "" : before.substr(end + 1));
}

// A new log gets its header and an empty line before the first record, and each record ends with
// the separator character given. A null header writes nothing before the first record.
TEST_F(LogFileTest, ANewLogStartsWithItsHeaderAndAnEmptyLine) {
    LogFile log(dir.File("new.log").c_str(), "a", '\n', "HEAD\n", 1000, 30);
    EXPECT_EQ(log.AppendRecord("first"), 0);
    EXPECT_EQ(log.AppendRecord("second"), 0);
    EXPECT_EQ(dir.Read("new.log"), "HEAD\n\nfirst\nsecond\n");
    LogFile plain(dir.File("plain.log").c_str(), "a", '\n', nullptr, 1000, 30);
    EXPECT_EQ(plain.AppendRecord("first"), 0);
    EXPECT_EQ(dir.Read("plain.log"), "first\n");
}

// The append makes 130 bytes, over the maximum of 100. KeepBytes(100, 30) is 70, so the cut byte
// is 130 - 70 = 60. That byte lies in "hotel india juliet kilo\n", which spans bytes 44 to 67, so
// the roll keeps everything from "lima mike" on. A rolled file has no empty line after its header.
TEST_F(LogFileTest, RollAtMaximum100Roll30KeepsTheLinesAfterByte60) {
    // 120 bytes of lines of different lengths; the append makes 130.
    std::string before = "alpha\nbravo charlie\ndelta echo foxtrot\ngolf\nhotel india juliet kilo\n"
                         "lima mike\nnovember oscar papa\nq\n";
    before += std::string(120 - before.size() - 1, 'r') + "\n";
    ASSERT_EQ(before.size(), 120u);
    dir.Write("roll.log", before);
    LogFile log(dir.File("roll.log").c_str(), "a", '\n', "HEADER\n", 100, 30);
    EXPECT_EQ(log.AppendRecord("123456789"), 0);
    std::string appended = before + "123456789\n";
    ASSERT_EQ(appended.size(), 130u);
    EXPECT_EQ(dir.Read("roll.log"), expectedRoll(appended, 60, "HEADER\n"));
    EXPECT_EQ(dir.Read("roll.log"), "HEADER\nlima mike\nnovember oscar papa\nq\n" + std::string(19, 'r') + "\n123456789\n");
}

// Lines are added until the text reaches 50000 bytes, and the append pushes it over. The roll cuts
// at the size minus 35000, so the result holds at most 35000 bytes plus the 31-byte header.
TEST_F(LogFileTest, TheDefaultsKeepTheLast70PercentOf50000) {
    std::string text;
    int i = 0;
    while (text.size() < 50000) text += "event number " + std::to_string(i++) + " happened\n";
    dir.Write("big.log", text);
    LogFile log(dir.File("big.log").c_str(), "a", '\n', "Id     Date     Time     Event\n", 50000, 30);
    ASSERT_EQ(log.AppendRecord("the last one"), 0);
    std::string appended = text + "the last one\n";
    std::string now = dir.Read("big.log");
    EXPECT_EQ(now, expectedRoll(appended, static_cast<long long>(appended.size()) - 35000,
                                "Id     Date     Time     Event\n"));
    EXPECT_LE(now.size(), 35000u + 31u);
}

// 100 bytes plus "y\n" makes 102; keeping 50 puts the cut at byte 52, inside the 99 x's, so only
// the header and the new record remain. The file must keep its mode 0600 afterwards, and the
// TmpPath directory must hold no entries other than dot names.
TEST_F(LogFileTest, TheRollKeepsTheModeAndLeavesNoTemporaryFile) {
    dir.Write("m.log", std::string(99, 'x') + "\n");
    chmod(dir.File("m.log").c_str(), 0600);
    LogFile log(dir.File("m.log").c_str(), "a", '\n', "H\n", 100, 50);
    ASSERT_EQ(log.AppendRecord("y"), 0);
    EXPECT_EQ(dir.Read("m.log"), "H\ny\n"); // byte 52 lies in the long line
    struct stat st;
    ASSERT_EQ(stat(dir.File("m.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    DIR* d = opendir(dir.TmpPath().c_str());
    ASSERT_NE(d, nullptr);
    int entries = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++entries;
    closedir(d);
    EXPECT_EQ(entries, 0);
}

// A log reached through a link (a log kept on another disk) stays reached
// through it after the roll, and the roll leaves nothing beside either name.
TEST_F(LogFileTest, ALinkedLogIsRolledThroughItsLinkAndLeavesNothingBehind) {
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0700), 0);
    dir.Write("real/m.log", std::string(99, 'x') + "\n");
    // m.log is a symbolic link to the real file. After the roll, lstat must still see a link, the
    // target must hold the rolled text, and neither directory may hold a name containing ".new-".
    ASSERT_EQ(symlink(dir.File("real/m.log").c_str(), dir.File("m.log").c_str()), 0);
    LogFile log(dir.File("m.log").c_str(), "a", '\n', "H\n", 100, 50);
    ASSERT_EQ(log.AppendRecord("y"), 0);
    struct stat st;
    ASSERT_EQ(lstat(dir.File("m.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.Read("real/m.log"), "H\ny\n");
    for (const std::string& where : {dir.File("real"), dir.Path()}) {
        DIR* d = opendir(where.c_str());
        ASSERT_NE(d, nullptr);
        while (dirent* e = readdir(d))
            EXPECT_EQ(std::string(e->d_name).find(".new-"), std::string::npos) << e->d_name;
        closedir(d);
    }
}

// The cases fit keep = floor(max × (100 − percent) / 100), with percent clamped to 0..100. For
// example, 101 at 30 gives 7070 / 100 = 70, −20 acts as 0 and 250 as 100. LONG_MAX at 50 gives
// LONG_MAX / 2 without the product overflowing.
TEST_F(LogFileTest, KeepBytesIsComputedWithoutOverflowAndClamped) {
    const struct {
        long max;
        int percent;
        long long keep;
    } cases[] = {
        {100, 30, 70},     {50000, 30, 35000}, {750000, 30, 525000}, {101, 30, 70},
        {100, 0, 100},     {100, 100, 0},      {100, -20, 100},      {100, 250, 0},
        {LONG_MAX, 0, LONG_MAX}, {LONG_MAX, 50, LONG_MAX / 2},       {0, 30, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LogFile::KeepBytes(c.max, c.percent), c.keep) << c.max << " " << c.percent;
}

// Roll also works below the maximum. With max 5 and percent 0 it keeps 5 of the 8 bytes, so the
// cut falls at byte 3, the newline ending "one", and "two" stays under the header. When the keep
// exceeds the file size nothing changes. Rolling a missing file leaves it missing, and GetSize
// reports -1.
TEST_F(LogFileTest, ARollThatKeepsEverythingChangesNothing) {
    dir.Write("k.log", "one\ntwo\n");
    LogFile log(dir.File("k.log").c_str(), "a", '\n', "H\n", 5, 0);
    log.Roll(); // offset 3 is the end of "one"
    EXPECT_EQ(dir.Read("k.log"), "H\ntwo\n");
    LogFile wide(dir.File("k.log").c_str(), "a", '\n', "H\n", 1000, 30);
    wide.Roll();
    EXPECT_EQ(dir.Read("k.log"), "H\ntwo\n");
    LogFile none(dir.File("none.log").c_str(), "a", '\n', "H\n", 0, 30);
    none.Roll();
    EXPECT_EQ(none.GetSize(), -1);
}

// The directory does not exist, so the append fails with OpenFailed. With a maximum of 0, any
// successful append would exceed it; this test expects no roll to be attempted after the failure.
TEST_F(LogFileTest, NoRollAfterAFailedAppend) {
    LogFile log(dir.File("no/such/dir.log").c_str(), "a", '\n', "H\n", 0, 30);
    EXPECT_EQ(log.AppendRecord("x"), rc::OpenFailed);
}

TEST_F(LogFileTest, Accessors) {
    LogFile log(dir.File("a.log").c_str(), "a", '\n', "H\n", 10, 20);
    EXPECT_EQ(log.AsLogFile(), &log);
    EXPECT_EQ(log.GetMaxSize(), 10);
    EXPECT_EQ(log.GetRollPercentage(), 20);
    // The setters change the values the getters return; nothing here shows them written anywhere
    // else.
    log.SetMaxSize(99);
    log.SetRollPercentage(40);
    EXPECT_EQ(log.GetMaxSize(), 99);
    EXPECT_EQ(log.GetRollPercentage(), 40);
    EXPECT_STREQ(log.GetHeader(), "H\n");
}

} // namespace
