/*
 * Tests a file wrapper that tracks a name, a mode and an open stream. Also tests a DelimitedFile
 * that appends delimiter-ended records and pages a cached copy of them, and the ViewRecord cursor.
 * Each fixture test works inside the product directory, and failures come back as rc codes or a
 * null stream.
 */
#include "foundation/delimfile.h"
#include "foundation/file.h"
#include "foundation/qorstring.h"
#include "foundation/viewrecord.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileTest : public ProductDirTest {};

// Files compare by name only, whatever their mode. GetSize is -1 for a missing file, and SetName
// refuses null with rc::NullName.
TEST_F(FileTest, NamesSizesAndIdentity) {
    dir.Write("a.txt", "12345");
    File f(dir.File("a.txt").c_str(), "r");
    EXPECT_EQ(f.GetSize(), 5);
    EXPECT_EQ(f.ClassId(), 40);
    File same(dir.File("a.txt").c_str(), "w");
    File other(dir.File("b.txt").c_str(), "r");
    EXPECT_TRUE(f.IsEqual(&same));
    EXPECT_FALSE(f.IsEqual(&other));
    EXPECT_EQ(other.GetSize(), -1);
    EXPECT_EQ(f.SetName(nullptr), rc::NullName);
    EXPECT_EQ(f.SetName(dir.File("b.txt").c_str()), 0);
    EXPECT_TRUE(f.IsEqual(&other));
}

// Open fails while a stream is already open, when the status is rc::FileMissing, or when the file
// is absent. CloseIf closes only when passed the current stream, so passing stdin leaves it open.
TEST_F(FileTest, OpenRefusesASecondOpenAndAMissingFile) {
    dir.Write("a.txt", "x");
    File f(dir.File("a.txt").c_str(), nullptr);
    FILE* s = f.Open("r");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(f.Open("r"), nullptr);
    EXPECT_STREQ(f.GetMode(), "r");
    f.CloseIf(stdin);
    EXPECT_EQ(f.GetStream(), s);
    f.CloseIf(s);
    EXPECT_EQ(f.GetStream(), nullptr);
    f.SetStatus(rc::FileMissing);
    EXPECT_EQ(f.Open("r"), nullptr);
    File none(dir.File("none").c_str(), nullptr);
    EXPECT_EQ(none.Open("r"), nullptr);
}

// CopyTo needs an open source stream and rewrites the target on each call: first the header, then
// the source from the offset. A nonzero offset skips the rest of the line that holds it, while
// offset 0 copies everything. A negative offset gives -1, and a target that cannot be opened gives
// rc::OpenFailed.
TEST_F(FileTest, CopyToSkipsTheLineAtTheOffset) {
    dir.Write("src", "line one\nline two\nline three\n");
    File f(dir.File("src").c_str(), nullptr);
    EXPECT_EQ(f.CopyTo(dir.File("dst").c_str(), 0, nullptr), rc::ReadFailed);
    ASSERT_NE(f.Open("r"), nullptr);
    EXPECT_EQ(f.CopyTo(dir.File("dst").c_str(), 0, "HEAD\n"), 0);
    EXPECT_EQ(dir.Read("dst"), "HEAD\nline one\nline two\nline three\n");
    EXPECT_EQ(f.CopyTo(dir.File("dst").c_str(), 12, "H\n"), 0); // inside "line two"
    EXPECT_EQ(dir.Read("dst"), "H\nline three\n");
    EXPECT_EQ(f.CopyTo(dir.File("dst").c_str(), 9, nullptr), 0); // first byte of "line two"
    EXPECT_EQ(dir.Read("dst"), "line three\n");
    EXPECT_EQ(f.CopyTo(dir.File("no/such/dir").c_str(), 0, nullptr), rc::OpenFailed);
    EXPECT_EQ(f.CopyTo(dir.File("dst").c_str(), -5, nullptr), -1);
}

// Truncate empties the file and leaves a fresh stream open for writing, and Close flushes the new
// text to disk.
TEST_F(FileTest, TruncateEmptiesAndReopens) {
    dir.Write("a", "content");
    File f(dir.File("a").c_str(), nullptr);
    ASSERT_NE(f.Open("a"), nullptr);
    EXPECT_EQ(f.Truncate(), 0);
    EXPECT_EQ(f.GetSize(), 0);
    ASSERT_NE(f.GetStream(), nullptr);
    fputs("new", f.GetStream());
    f.Close();
    EXPECT_EQ(dir.Read("a"), "new");
    File bad(dir.File("no/such").c_str(), nullptr);
    EXPECT_EQ(bad.Truncate(), rc::OpenFailed);
}

// Remove closes the open stream first; a second call fails with rc::RemoveFailed.
TEST_F(FileTest, Remove) {
    dir.Write("a", "x");
    File f(dir.File("a").c_str(), nullptr);
    ASSERT_NE(f.Open("r"), nullptr);
    EXPECT_EQ(f.Remove(), 0);
    EXPECT_EQ(f.GetStream(), nullptr);
    EXPECT_EQ(f.Remove(), rc::RemoveFailed);
}

// A successful move updates the stored name. A missing source or a null target gives
// rc::MoveFailed.
TEST_F(FileTest, MoveWithinAFileSystem) {
    dir.Write("a", "payload");
    File f(dir.File("a").c_str(), nullptr);
    EXPECT_EQ(f.MoveTo(dir.File("b").c_str()), 0);
    EXPECT_STREQ(f.GetName(), dir.File("b").c_str());
    EXPECT_EQ(dir.Read("b"), "payload");
    EXPECT_EQ(access(dir.File("a").c_str(), F_OK), -1);
    File missing(dir.File("none").c_str(), nullptr);
    EXPECT_EQ(missing.MoveTo(dir.File("c").c_str()), rc::MoveFailed);
    EXPECT_EQ(f.MoveTo(nullptr), rc::MoveFailed);
}

// Between /dev/shm (tmpfs) and the product directory under /tmp, rename()
// fails with EXDEV and the move must copy.
TEST_F(FileTest, MoveAcrossFileSystemsCopies) {
    struct stat shm, tmp;
    if (stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode))
        GTEST_SKIP() << "no /dev/shm on this machine: no second file system to move across";
    ASSERT_EQ(stat(dir.Path().c_str(), &tmp), 0);
    if (shm.st_dev == tmp.st_dev) GTEST_SKIP() << "/dev/shm and /tmp are one file system here";

    std::string content;
    for (int i = 0; i < 5000; ++i) content += "record " + std::to_string(i) + "\n";
    char templ[] = "/dev/shm/plmove.XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    std::string shmFile = std::string(templ) + "/log";
    {
        FILE* out = fopen(shmFile.c_str(), "w");
        ASSERT_NE(out, nullptr);
        fputs(content.c_str(), out);
        fclose(out);
    }
    // The target below already exists, so the move has to replace it, and this 0640 mode has to
    // carry over through the copy.
    chmod(shmFile.c_str(), 0640);

    File f(shmFile.c_str(), nullptr);
    dir.Write("target", "old target");
    EXPECT_EQ(f.MoveTo(dir.File("target").c_str()), 0);
    EXPECT_EQ(dir.Read("target"), content);
    EXPECT_EQ(access(shmFile.c_str(), F_OK), -1);
    EXPECT_STREQ(f.GetName(), dir.File("target").c_str());
    struct stat st;
    ASSERT_EQ(stat(dir.File("target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // And back again.
    EXPECT_EQ(f.MoveTo(shmFile.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(shmFile), content);
    EXPECT_EQ(access(dir.File("target").c_str(), F_OK), -1);
    unlink(shmFile.c_str());
    // Nothing is left behind in either directory.
    EXPECT_EQ(rmdir(templ), 0);
}

// Each record is written followed by the delimiter. A path that cannot be opened makes both
// appending and loading fail with rc::OpenFailed.
TEST_F(FileTest, AppendRecordAddsTheDelimiter) {
    DelimitedFile f(dir.File("d").c_str(), "a", ';');
    EXPECT_EQ(f.AppendRecord("one"), 0);
    EXPECT_EQ(f.AppendRecord("two"), 0);
    EXPECT_EQ(dir.Read("d"), "one;two;");
    EXPECT_EQ(f.GetDelimiter(), ';');
    DelimitedFile bad(dir.File("no/such").c_str(), "a", '\n');
    EXPECT_EQ(bad.AppendRecord("x"), rc::OpenFailed);
    EXPECT_EQ(bad.LoadRecords(), rc::OpenFailed);
}

// GetRecords writes up to five records, starting at an index, into the output. It writes 0 when
// nothing is cached or the index is past the end. Once the last record has been paged, further
// reads give an empty string until LoadRecords runs again, and DropCache returns to the uncached
// 0.
TEST_F(FileTest, RecordsArePagedFiveAtATime) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "r" + std::to_string(i) + "\n";
    dir.Write("log", text + "partial");
    DelimitedFile f(dir.File("log").c_str(), "a", '\n');
    char out[DelimitedFile::kPageSize];
    f.GetRecords(0, out, sizeof out);
    EXPECT_STREQ(out, "0"); // no cache yet
    ASSERT_EQ(f.LoadRecords(), 0);
    f.GetRecords(0, out, sizeof out);
    EXPECT_STREQ(out, "r0\nr1\nr2\nr3\nr4\n");
    f.GetRecords(5, out, sizeof out);
    EXPECT_STREQ(out, "r5\nr6\nr7\nr8\nr9\n");
    f.GetRecords(13, out, sizeof out);
    EXPECT_STREQ(out, "0");
    f.GetRecords(10, out, sizeof out);
    EXPECT_STREQ(out, "r10\nr11\n"); // characters after the last delimiter make no record
    // The last record was read: nothing more until the records are loaded again.
    f.GetRecords(0, out, sizeof out);
    EXPECT_STREQ(out, "");
    ASSERT_EQ(f.LoadRecords(), 0);
    f.GetRecords(12, out, sizeof out);
    EXPECT_STREQ(out, "r11\n");
    // An append reaches the cache as a record of its own (the file glues it
    // to the partial line).
    ASSERT_EQ(f.LoadRecords(), 0);
    EXPECT_EQ(f.AppendRecord("more"), 0);
    f.GetRecords(10, out, sizeof out);
    EXPECT_STREQ(out, "r10\nr11\nmore\n");
    f.DropCache();
    f.GetRecords(0, out, sizeof out);
    EXPECT_STREQ(out, "0");
}

TEST_F(FileTest, LongRecordsAreCutNeverOverflowed) {
    std::string longRec(300, 'L');
    dir.Write("log", longRec + "\nshort\n");
    DelimitedFile f(dir.File("log").c_str(), "a", '\n');
    ASSERT_EQ(f.LoadRecords(), 0);
    ASSERT_EQ(f.GetCache()->Count(), 2);
    char out[DelimitedFile::kPageSize];
    f.GetRecords(0, out, sizeof out);
    // 126 characters and the delimiter were cached; 124 of them are paged.
    EXPECT_EQ(std::string(out), std::string(124, 'L') + "short\n");
    // A small output buffer is filled and terminated, never overrun.
    ASSERT_EQ(f.LoadRecords(), 0);
    char small[10];
    memset(small, 'x', sizeof small);
    f.GetRecords(0, small, 8);
    EXPECT_STREQ(small, "LLLLLLL");
    EXPECT_EQ(small[8], 'x');
    // A record appended while cached keeps what fits the cache's buffer.
    EXPECT_EQ(f.AppendRecord(std::string(1000, 'A').c_str()), 0);
    // The file receives the whole appended record: 301 and 6 bytes of old records, plus 1000
    // characters and the delimiter.
    EXPECT_EQ(dir.Read("log").size(), 301u + 6u + 1001u);
}

// Seek on an empty view gives rc::RecordsEmpty, and an index past the count gives rc::PastEnd.
// Seek to the count itself is accepted.
TEST(ViewRecordTest, Seek) {
    ViewRecord v;
    EXPECT_EQ(v.Seek(0), rc::RecordsEmpty);
    EXPECT_EQ(v.Next(), nullptr);
    ViewRecord w;
    w.Add("a");
    w.Add("b");
    w.Add("c");
    EXPECT_EQ(w.Seek(4), rc::PastEnd);
    EXPECT_EQ(w.Seek(3), 0); // moving from the last record stays there
    EXPECT_STREQ(w.Next()->GetString(), "c");
    EXPECT_EQ(w.Next(), nullptr);
    EXPECT_EQ(w.Seek(0), 0);
    EXPECT_EQ(w.Next(), nullptr); // the end mark stays
}

} // namespace
