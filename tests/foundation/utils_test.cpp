/*
 * Unit tests for the foundation utilities: directory lookup from PELORN and TMPDIR, file and
 * directory helpers, pid files, password lookups, number and text helpers, day names,
 * 12-to-24-hour times, time helpers and the syslog wrappers. The ProductDirTest cases work in a
 * fixture directory and set or unset the two environment variables inside the test process,
 * reading each fallback off the result as they go. Error paths are checked against the exact text
 * captured from stderr or from a child's stdout. Calls that end the process run in death tests or
 * in forked children.
 */
#include "foundation/cdefine.h"
#include "foundation/syslogw.h"
#include "foundation/utils.h"
#include "tests/foundation/forked.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <shadow.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Fills the buffer with 'x' first, so a missing terminator would show up as trailing x's. Returns
// the text up to the first NUL, which drops the unused tail of the buffer; a failed call is
// recorded but still returns whatever the buffer holds.
std::string TmpDirText(size_t size = 256) {
    std::string buf(size, 'x');
    EXPECT_EQ(GetPelornTmpDirectory(&buf[0], buf.size()), rc::Ok);
    return buf.c_str();
}

// --- Directories --------------------------------------------------------------

TEST_F(ProductDirTest, ProductDirectoryIsPelornWhenSetEvenEmpty) {
    // The fixture points PELORN at its directory. An empty PELORN is used as it is, and only an
    // unset one falls back to the built-in default.
    EXPECT_EQ(std::string(getPelornDirectory()), dir.Path());
    setenv("PELORN", "", 1);
    EXPECT_STREQ(getPelornDirectory(), "");
    unsetenv("PELORN");
    EXPECT_STREQ(getPelornDirectory(), "/usr/lib/pelorin");
}

// Precedence traced: TMPDIR wins even when empty. Without it the result is PELORN plus "/.tmp", so
// an empty PELORN gives "/.tmp" and an unset one gives the default directory plus "/.tmp".
TEST_F(ProductDirTest, TmpDirectoryIsTmpdirWhenSetEvenEmptyElseBelowProductDirectory) {
    EXPECT_EQ(TmpDirText(), dir.TmpPath());
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(TmpDirText(), "");
    unsetenv("TMPDIR");
    EXPECT_EQ(TmpDirText(), dir.Path() + "/.tmp");
    setenv("PELORN", "", 1);
    EXPECT_EQ(TmpDirText(), "/.tmp");
    unsetenv("PELORN");
    EXPECT_EQ(TmpDirText(), "/usr/lib/pelorin/.tmp");
}

TEST_F(ProductDirTest, TmpDirectoryRefusesABufferTooSmall) {
    unsetenv("TMPDIR");
    const std::string want = dir.Path() + "/.tmp";
    // The size must cover the path plus its terminator: want.size() + 1 succeeds here, while
    // want.size() fails below.
    std::string exact(want.size() + 1, 'x');
    EXPECT_EQ(GetPelornTmpDirectory(&exact[0], exact.size()), rc::Ok);
    EXPECT_EQ(exact.c_str(), want);

    char small[8];
    memset(small, 'x', sizeof small);
    // On WriteFailed the buffer holds an empty string, not a partial path. This is checked for an
    // 8-byte buffer and for one a single byte short.
    EXPECT_EQ(GetPelornTmpDirectory(small, sizeof small), rc::WriteFailed);
    EXPECT_STREQ(small, "");
    std::string oneShort(want.size(), 'x');
    EXPECT_EQ(GetPelornTmpDirectory(&oneShort[0], oneShort.size()), rc::WriteFailed);
    EXPECT_STREQ(oneShort.c_str(), "");

    // A null buffer and a zero size both give NullArgument, not WriteFailed.
    EXPECT_EQ(GetPelornTmpDirectory(nullptr, 10), rc::NullArgument);
    EXPECT_EQ(GetPelornTmpDirectory(small, 0), rc::NullArgument);
}

TEST_F(ProductDirTest, MakeDirectoryAndDirectoryExists) {
    const std::string sub = dir.File("sub");
    EXPECT_EQ(DirectoryExists(sub.c_str()), 0);
    EXPECT_EQ(MakeDirectory(sub.c_str(), 0700), 0);
    EXPECT_EQ(DirectoryExists(sub.c_str()), 1);
    struct stat st;
    ASSERT_EQ(stat(sub.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Creating an existing directory returns -1 and prints "mkdir failure: " followed by the
    // strerror text.
    CaptureStderr();
    EXPECT_EQ(MakeDirectory(sub.c_str(), 0700), -1);
    EXPECT_EQ(GetCapturedStderr(), "mkdir failure: File exists\n");

    // DirectoryExists gives 0 for a plain file and for null, so it checks the kind of entry and
    // not only that it is present.
    dir.Write("plain", "x");
    EXPECT_EQ(DirectoryExists(dir.File("plain").c_str()), 0);
    EXPECT_EQ(DirectoryExists(nullptr), 0);
}

TEST_F(ProductDirTest, ChangeFileOwnerAndRemove) {
    dir.Write("f", "x");
    const std::string f = dir.File("f");
    // Setting the owner to the caller's own uid and gid needs no privilege, so this passes for any
    // user.
    EXPECT_EQ(ChangeFileOwner(f.c_str(), static_cast<int>(getuid()), static_cast<int>(getgid())),
              0);

    CaptureStderr();
    // The path is missing, so the call fails with -1 and a chown message whatever owner is asked
    // for.
    EXPECT_EQ(ChangeFileOwner(dir.File("missing").c_str(), 0, 0), -1);
    EXPECT_EQ(GetCapturedStderr(), "chown failed: No such file or directory\n");

    EXPECT_EQ(Remove(f.c_str()), 0);
    EXPECT_NE(access(f.c_str(), F_OK), 0);
    // The file is already gone, so a second Remove returns -1.
    EXPECT_EQ(Remove(f.c_str()), -1);
}

TEST(ProductUser, UidIsThePasswdEntryOrMinusOne) {
    struct passwd* pw = getpwnam("pelorn");
    // The expected value comes from the same passwd lookup, so the test holds whether or not the
    // pelorn user exists on the host.
    EXPECT_EQ(GetPelornUid(), pw ? static_cast<int>(pw->pw_uid) : -1);
}

// --- Pid files ----------------------------------------------------------------

TEST_F(ProductDirTest, PidFileIsCreatedWithMode0644AndHoldsOnlyTheLastPid) {
    const std::string path = dir.File("x.pid");
    // The umask is set to 022 around the open, so the 0644 check does not depend on the runner's
    // umask. It is restored right after.
    mode_t old = umask(022);
    int fd = OpenPidFile(path.c_str());
    umask(old);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // The pid is written in decimal followed by a newline.
    EXPECT_EQ(WritePidFile(&fd, 123456), 0);
    EXPECT_EQ(ReadWholeFile(path), "123456\n");
    // A shorter pid replaces the longer one from the start: no old digits,
    // no hole of NULs before it.
    EXPECT_EQ(WritePidFile(&fd, 42), 0);
    EXPECT_EQ(ReadWholeFile(path), "42\n");
    close(fd);
}

TEST_F(ProductDirTest, PidFileKeepsNothingOfAnOlderText) {
    // The old text is longer than any pid here. After one write only "7\n" remains, so
    // WritePidFile empties the file before it writes.
    dir.Write("old.pid", "99999999 left from before\n");
    int fd = OpenPidFile(dir.File("old.pid").c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WritePidFile(&fd, 7), 0);
    EXPECT_EQ(dir.Read("old.pid"), "7\n");
    close(fd);
}

// The directory may be one that others can write: a name planted there is
// refused, and what it leads to is neither read nor written.
TEST_F(ProductDirTest, PidFileRefusesWhatItDidNotMakeItself) {
    // Every planted name is one OpenPidFile must refuse: a symlink to a 0600 file, a dangling
    // symlink, a second hard link to that file, and a FIFO.
    dir.Write("secret", "root only\n");
    ASSERT_EQ(chmod(dir.File("secret").c_str(), 0600), 0);
    ASSERT_EQ(symlink(dir.File("secret").c_str(), dir.File("link.pid").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("nowhere").c_str(), dir.File("dangling.pid").c_str()), 0);
    ASSERT_EQ(link(dir.File("secret").c_str(), dir.File("hard.pid").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo.pid").c_str(), 0666), 0);
    std::vector<std::string> names = {"link.pid", "dangling.pid", "hard.pid", "fifo.pid"};
    dir.Write("theirs.pid", "");
    // Giving a file to uid 4321 only works with privilege, so the other-owner case is added only
    // when this chown succeeds.
    if (chown(dir.File("theirs.pid").c_str(), 4321, 4321) == 0) names.push_back("theirs.pid");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        CaptureStderr();
        EXPECT_EQ(OpenPidFile(path.c_str()), -1);
        // Every kind of plant gets the same -1 and the same message, which names the full path.
        EXPECT_EQ(GetCapturedStderr(),
                  "Error opening pid file " + path +
                      ": refused, it is not a plain file of this user's (a link, or another "
                      "user's file); remove it and start again\n");
    }
    // The target keeps its text and the dangling link's target was never created, so nothing was
    // followed or written through.
    EXPECT_EQ(dir.Read("secret"), "root only\n");
    struct stat st;
    EXPECT_NE(stat(dir.File("nowhere").c_str(), &st), 0);
}

TEST_F(ProductDirTest, PidFileFailures) {
    CaptureStderr();
    EXPECT_EQ(OpenPidFile(dir.File("no/such/x.pid").c_str()), -1);
    // The name before the colon is empty in this message, and strerror follows it.
    EXPECT_EQ(GetCapturedStderr(), "Error opening pid file : No such file or directory\n");

    int bad = -1;
    // An invalid descriptor and a null pointer both make WritePidFile return -1; systFtruncate
    // returns -1 for the invalid descriptor.
    EXPECT_EQ(WritePidFile(&bad, 1), -1);
    EXPECT_EQ(WritePidFile(nullptr, 1), -1);
    EXPECT_EQ(systFtruncate(&bad, 0), -1);

    // Read-only descriptor: the truncation already fails.
    dir.Write("ro.pid", "5\n");
    int ro = open(dir.File("ro.pid").c_str(), O_RDONLY);
    ASSERT_GE(ro, 0);
    // Truncation fails first on the read-only descriptor, so the file keeps its old "5\n".
    EXPECT_EQ(WritePidFile(&ro, 1), -1);
    close(ro);
    EXPECT_EQ(dir.Read("ro.pid"), "5\n");
}

TEST_F(ProductDirTest, SystFtruncateEmptiesTheFile) {
    dir.Write("t", "some text");
    int fd = open(dir.File("t").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The length argument does not set the size: even with 99 the file ends up empty.
    EXPECT_EQ(systFtruncate(&fd, 99), 0);
    close(fd);
    EXPECT_EQ(dir.Read("t"), "");
}

// --- Passwords ------------------------------------------------------------------

TEST(Passwords, PasswdFieldOfAKnownUserAndMinusOneForAnUnknownOne) {
    // out starts as a non-null dummy value, so the check below proves that an unknown user stores
    // nullptr.
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(getPassword("no-such-user-pelorin", &out), -1);
    EXPECT_EQ(out, nullptr);
    struct passwd* pw = getpwuid(0);
    ASSERT_NE(pw, nullptr);
    // The name and field are copied first, because getpwuid returns static storage that a later
    // passwd lookup may overwrite.
    std::string name = pw->pw_name, field = pw->pw_passwd;
    // A found user gives 1 and a heap copy of the field, which the caller frees.
    ASSERT_EQ(getPassword(name.c_str(), &out), 1);
    EXPECT_EQ(std::string(out), field);
    free(out);
}

TEST(Passwords, ShadowHashOfAKnownUserAndMinusOneForAnUnknownOne) {
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(getShadowPassword("no-such-user-pelorin", &out), -1);
    EXPECT_EQ(out, nullptr);
    struct spwd* sp = getspnam("root");
    // getspnam needs read access to the shadow file, which is normally root only, so the test
    // skips without it.
    if (!sp) GTEST_SKIP() << "the shadow file is not readable here";
    std::string hash = sp->sp_pwdp;
    // The hash is copied and endspent closes the shadow database before getShadowPassword does its
    // own lookup.
    endspent();
    ASSERT_EQ(getShadowPassword("root", &out), 1);
    EXPECT_EQ(std::string(out), hash);
    free(out);
}

// --- Numbers and texts -------------------------------------------------------------

TEST(Itoa, WritesBaseTenNumbers) {
    char buf[kItoaSize];
    EXPECT_EQ(itoa(-42, buf, 10), buf);
    EXPECT_STREQ(buf, "-42");
    // INT_MIN and LONG_MIN are the most negative values, and their magnitude does not fit in the
    // positive range.
    EXPECT_STREQ(itoa(INT_MIN, buf, 10), "-2147483648");
    char lbuf[kLtoaSize];
    EXPECT_STREQ(ltoa(LONG_MIN, lbuf, 10), std::to_string(LONG_MIN).c_str());
    EXPECT_STREQ(ltoa(1234567890123L, lbuf, 10), "1234567890123");
}

TEST(Itoa, SizedFormsStayInsideTheBuffer) {
    char buf[8];
    memset(buf, '#', sizeof buf);
    // With a size of 4, -1234567 is cut to three characters plus the terminator, giving "-12", and
    // buf[4] keeps its '#'.
    itoa(-1234567, buf, 4, 10);
    EXPECT_STREQ(buf, "-12");
    EXPECT_EQ(buf[4], '#');
    // A size of 5 leaves room for four digits: "9876".
    ltoa(987654321L, buf, 5, 10);
    EXPECT_STREQ(buf, "9876");
}

TEST(ItoaDeathTest, OtherBasesEndTheProcessWith255) {
    char buf[kItoaSize];
    // Any base other than 10 ends the process with status 255. EXPECT_EXIT runs each call in a
    // child process.
    EXPECT_EXIT(itoa(255, buf, 16), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(ltoa(255L, buf, 8), testing::ExitedWithCode(255), "");
}

TEST_F(ProductDirTest, OtherBasesPrintTheirWarningOnStandardOutput) {
    ChildOptions options;
    options.stdoutFile = dir.File("out");
    char buf[kLtoaSize];
    // The warning goes to stdout, so each call runs in a RunInChild child whose stdout goes to a
    // file. The lambda never reaches return 0, because the call exits with 255.
    EXPECT_EQ(RunInChild(
                  [&] {
                      itoa(1, buf, 16);
                      return 0;
                  },
                  options),
              255);
    EXPECT_EQ(dir.Read("out"), "WARNING: UNIX itoa assumes base 10\n");
    EXPECT_EQ(RunInChild(
                  [&] {
                      ltoa(1L, buf, 2);
                      return 0;
                  },
                  options),
              255);
    // ltoa prints its own prefix, and the file holds only the second child's line.
    EXPECT_EQ(dir.Read("out"), "Qor DEBUG: UNIX ltoa assumes base 10\n");
}

TEST(Texts, StruprWorksInPlaceOnLongTexts) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "ab-z9";
    std::string want;
    for (int i = 0; i < 1000; ++i)
        want += "AB-Z9";
    char* p = &text[0];
    // A 5000-character text checks that the whole string is converted in place and that the
    // argument itself is returned.
    EXPECT_EQ(strupr(p), p);
    EXPECT_EQ(text, want);
    char latin[] = "caf\xe9";
    // Only ASCII letters change; digits, '-' and the byte 0xE9 are left as they are.
    EXPECT_STREQ(strupr(latin), "CAF\xe9");
}

TEST(Texts, CaseInsensitiveComparisons) {
    EXPECT_EQ(strcmpi("Hello", "hELLO"), 0);
    // A negative result means the first text sorts lower when case is ignored: "abc" comes before
    // "ABD".
    EXPECT_LT(strcmpi("abc", "ABD"), 0);
    EXPECT_EQ(strnicmp("ABCdef", "abcXYZ", 3), 0);
    // Only the first n characters count: they are equal for 3, and differ once the fourth pair,
    // 'd' against 'X', is included.
    EXPECT_NE(strnicmp("ABCdef", "abcXYZ", 4), 0);
}

TEST(Texts, HexDigitsAndHexStrings) {
    struct {
        char c;
        int value;
    } digits[] = {{'0', 0},  {'9', 9}, {'a', 10}, {'f', 15}, {'F', 15},
                  {'A', 10}, {'g', 0}, {' ', 0},  {'/', 0}};
    // A character that is not a hex digit maps to 0, the same value as '0', so UtilHexCharToInt
    // alone cannot tell the two apart.
    for (auto& d : digits)
        EXPECT_EQ(UtilHexCharToInt(d.c), d.value) << d.c;
    EXPECT_EQ(UtilHexStringToInt("ff"), 255);
    // A leading 0x is skipped, so "0x1A" is 26.
    EXPECT_EQ(UtilHexStringToInt("0x1A"), 26);
    // Parsing stops at the first character that is not hex: "7fz" reads as 0x7f, which is 127. No
    // digits, or null, give 0.
    EXPECT_EQ(UtilHexStringToInt("7fz"), 127);
    EXPECT_EQ(UtilHexStringToInt("zz"), 0);
    EXPECT_EQ(UtilHexStringToInt(nullptr), 0);
}

TEST(Texts, StoreStringReusesALongEnoughBuffer) {
    char* p = nullptr;
    // p is taken by reference and may be replaced by a new buffer when the text does not fit.
    UtilStoreString(p, "a longer text");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "a longer text");
    char* before = p;
    UtilStoreString(p, "short");
    // "short" fits in the existing buffer, so the pointer stays the same.
    EXPECT_EQ(p, before);
    EXPECT_STREQ(p, "short");
    UtilStoreString(p, "a text longer than the first one");
    EXPECT_STREQ(p, "a text longer than the first one");
    // The source lies inside p itself and must survive any reallocation. The result drops the
    // first two characters, "a ".
    UtilStoreString(p, p + 2); // overlapping source
    EXPECT_STREQ(p, "text longer than the first one");
    // A null source leaves p set to nullptr.
    UtilStoreString(p, nullptr);
    EXPECT_EQ(p, nullptr);
}

TEST(Texts, ClipStringTakesTheHeadAndMovesTheRest) {
    char buf[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // head is a separate allocation released with free. Only its first 4 bytes are compared, since
    // no terminator is checked.
    char* head = clip_string(4, buf, 8);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(std::string(head, 4), "abcd");
    free(head);
    // Three bytes moved to the front; the rest keeps its old bytes.
    EXPECT_EQ(std::string(buf, 8), "efgdefgh");
}

TEST(Texts, ClipStringWithNothingAfterTheHeadLeavesTheBuffer) {
    char buf[4] = {'w', 'x', 'y', 'z'};
    char* head = clip_string(4, buf, 4);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(std::string(head, 4), "wxyz");
    free(head);
    EXPECT_EQ(std::string(buf, 4), "wxyz");
    // A head longer than the buffer reads no further than the buffer.
    head = clip_string(10, buf, 4);
    ASSERT_NE(head, nullptr);
    // The 4 buffer bytes are followed by 6 zero bytes.
    EXPECT_EQ(std::string(head, 10), std::string("wxyz\0\0\0\0\0\0", 10));
    free(head);
    EXPECT_EQ(std::string(buf, 4), "wxyz");
    // A negative length or a null buffer gives nullptr.
    EXPECT_EQ(clip_string(-1, buf, 4), nullptr);
    EXPECT_EQ(clip_string(1, nullptr, 4), nullptr);
}

TEST(Texts, IsIPStringReadsFourNumbersFromTheStart) {
    struct {
        const char* text;
        bool ip;
    } cases[] = {
        {"10.0.0.1", true},  {"192.168.1.254", true},
        {"999.1.1.1", true}, {"1.2.3.4 trailing", true},
        {"1.2.3.4.5", true}, {" 1. 2. 3. 4", true},
        {"-1.2.3.4", true},  {"99999999999.1.1.1", true},
        {"10.0.0", false},   {"localhost", false},
        {"", false},         {"1..2.3", false},
        {"1.2.3.", false},   {"a1.2.3.4", false},
        {"1 .2.3.4", false},
    };
    // From the cases: a number may carry a sign, leading spaces and any size, and anything after
    // the fourth number is ignored. A space before a dot, a leading letter, an empty part or a
    // missing fourth number fails.
    for (auto& c : cases)
        EXPECT_EQ(IsIPString(c.text), c.ip) << '"' << c.text << '"';
    // A null text is not an IP string.
    EXPECT_FALSE(IsIPString(nullptr));
}

TEST(Texts, CopyStringIsBounded) {
    char buf[6];
    memset(buf, '#', sizeof buf);
    // With a size of 4, three characters and a terminator are written, buf[4] keeps its '#', and
    // buf is returned.
    EXPECT_EQ(CopyString(buf, 4, "abcdef"), buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], '#');
    EXPECT_STREQ(CopyString(buf, sizeof buf, "hi"), "hi");
    // A null source gives an empty string.
    EXPECT_STREQ(CopyString(buf, sizeof buf, nullptr), "");
}

// --- Days and times -------------------------------------------------------------

TEST(Days, NamesAndNumbers) {
    const char* names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                           "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 7; ++i) {
        // Index 0 is Sunday, and the two functions are inverses for 0 to 6.
        EXPECT_STREQ(UtilDayOfWeekToDay(i), names[i]);
        EXPECT_EQ(UtilDayToDayOfWeek(names[i]), i);
    }
    // Name lookup ignores case but needs the full name. Unknown names, abbreviations and null all
    // give 0, the same value as Sunday.
    EXPECT_EQ(UtilDayToDayOfWeek("SATURDAY"), 6);
    EXPECT_EQ(UtilDayToDayOfWeek("friDAY"), 5);
    EXPECT_EQ(UtilDayToDayOfWeek("Someday"), 0);
    EXPECT_EQ(UtilDayToDayOfWeek("Sun"), 0);
    EXPECT_EQ(UtilDayToDayOfWeek(nullptr), 0);
    // An index outside 0 to 6 gives an empty string.
    EXPECT_STREQ(UtilDayOfWeekToDay(7), "");
    EXPECT_STREQ(UtilDayOfWeekToDay(-1), "");
}

TEST(Time12to24, Table) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"12:05 am", "0:05"},
        {"12:05 pm", "12:05"},
        {"1:30 PM", "13:30"},
        {"7:15", "7:15"},
        {"10:30 pm", "22:30"},
        {"10:30 AM", "10:30"},
        {"12:00 AM", "0:00"},
        {"11:59 p", "23:59"},
        {"12:30 xm", "0:30"},
        {"9:45 Pm", "21:45"},
        {"::10:30 pm", "22:30"},
        {"10:30  pm", "22:30"},
        {"07:15 am", "7:15"},
        {"07:15", "07:15"},
        {"10:30pm", "10:30pm"},
        {"10:30 pm extra", "22:30"},
        {"7", "7:"},
        {"7:", "7:"},
        {"7: ", "7:"},
    };
    for (auto& c : cases) {
        char out[32];
        // From the table: with a marker, the hour is read as a number, so 12 becomes 0 unless the
        // marker starts with 'p', and any other hour gains 12 only for 'p' (either case). Leading
        // colons and extra spaces or words are skipped. Without a space-separated marker, the text
        // is copied as it is, so "07:15" and "10:30pm" stay unchanged. A missing minute gives just
        // "7:".
        EXPECT_EQ(UtilTime12to24(c.in, out, sizeof out), rc::Ok) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(Time12to24, NoHourPartLeavesTheOutputAlone) {
    for (const char* text : {"", ":", ":::"}) {
        char out[8] = "keep";
        // Empty text or only colons give BadReply, and out keeps its old content.
        EXPECT_EQ(UtilTime12to24(text, out, sizeof out), rc::BadReply) << '"' << text << '"';
        EXPECT_STREQ(out, "keep");
    }
}

TEST(Time12to24, OutputIsBoundedAndPartsAreCutAt31) {
    char out[6];
    // "22:30" plus its terminator needs exactly 6 bytes. With 5 the call gives WriteFailed and
    // leaves an empty string.
    EXPECT_EQ(UtilTime12to24("10:30 pm", out, sizeof out), rc::Ok);
    EXPECT_STREQ(out, "22:30");
    char small[5];
    EXPECT_EQ(UtilTime12to24("10:30 pm", small, sizeof small), rc::WriteFailed);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(UtilTime12to24(nullptr, out, sizeof out), rc::NullArgument);
    EXPECT_EQ(UtilTime12to24("1:00", nullptr, 8), rc::NullArgument);

    const std::string longPart(100, '1');
    char big[200];
    EXPECT_EQ(UtilTime12to24((longPart + ":" + longPart).c_str(), big, sizeof big), rc::Ok);
    // Each part is cut to 31 characters, so 100 ones on each side give 31 ones, a colon and 31
    // ones.
    EXPECT_EQ(std::string(big), std::string(31, '1') + ":" + std::string(31, '1'));
    // A huge hour does not overflow.
    EXPECT_EQ(UtilTime12to24("99999999999:00 pm", big, sizeof big), rc::Ok);
    // The hour saturates at INT_MAX and pm adds 12 without wrapping, giving 2147483659:00.
    EXPECT_EQ(std::string(big), std::to_string(static_cast<long long>(INT_MAX) + 12) + ":00");
}

TEST(Time, ConversionsAndWaits) {
    struct timeval tv;
    // Milliseconds are split into seconds and microseconds: 1500 gives 1 s and 500000 µs, and 999
    // gives 0 s and 999000 µs.
    FormatTimeStruct(1500, &tv);
    EXPECT_EQ(tv.tv_sec, 1);
    EXPECT_EQ(tv.tv_usec, 500000);
    FormatTimeStruct(999, &tv);
    EXPECT_EQ(tv.tv_sec, 0);
    EXPECT_EQ(tv.tv_usec, 999000);
    EXPECT_EQ(MilliToMicro(700), 700000);

    // ClockNowMs reads the fake clock, and Wait(700) moves it by exactly 700 ms.
    ScopedFakeClock fake;
    long long start = ClockNowMs();
    Wait(700);
    EXPECT_EQ(ClockNowMs() - start, 700);
}

TEST(Time, SystemTimeStringComesFromTheClock) {
    ScopedFakeClock fake(1234567890);
    char buf[50];
    EXPECT_EQ(GetSystemTimeString(buf, sizeof buf), rc::Ok);
    // The text is the clock's seconds in decimal.
    EXPECT_STREQ(buf, "1234567890");
    char small[10];
    // Ten digits plus a terminator do not fit in 10 bytes, so the call gives WriteFailed and
    // leaves an empty string.
    EXPECT_EQ(GetSystemTimeString(small, sizeof small), rc::WriteFailed);
    EXPECT_STREQ(small, "");
    fake.clock.Set(static_cast<time_t>(4102444800)); // past 2038
    EXPECT_EQ(GetSystemTimeString(buf, sizeof buf), rc::Ok);
    // 4102444800 exceeds the 32-bit signed range, so the value is kept and printed at full width.
    EXPECT_STREQ(buf, "4102444800");
}

// --- System log ---------------------------------------------------------------------

TEST(Syslog, MissingTextsAreHarmless) {
    // A null text or a null tag must not crash. Nothing is checked beyond the calls returning.
    SyslogNotice("pelorin-test", nullptr);
    SyslogWarning(nullptr, "pelorin test suite: syslog wrapper check");
}

} // namespace
