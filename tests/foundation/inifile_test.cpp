/*
 * Checks how LocalIniFile reads, changes and rewrites an INI settings file, and how Item and
 * Component hold values and defaults. Most tests write pelorin.ini through the IniFileTest
 * fixture, call one LocalIniFile operation and compare the whole file text afterwards. The early
 * tests pin down parsing and layout: names match without regard to case, lines are read in pieces
 * of 254 characters, the first matching section and key win, and a rewritten header comes out as
 * "[ Name ]". Later tests cover how the rewrite treats the file itself: owner and mode kept,
 * symbolic links followed, stale temporaries removed, and forked writers that are limited or
 * killed. Tests that must change owners skip unless run as root.
 */
#include "foundation/component.h"
#include "foundation/inifile.h"
#include "foundation/item.h"
#include "foundation/list.h"
#include "foundation/replacefile.h"
#include "foundation/tattribute.h"
#include "tests/foundation/forked.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Fixture over ProductDirTest's per-test directory `dir`. Every test here works on the single file
// pelorin.ini inside it.
class IniFileTest : public ProductDirTest {
protected:
    std::string Path() const { return dir.File("pelorin.ini"); }
    void WriteIni(const std::string& text) { dir.Write("pelorin.ini", text); }
    std::string ReadIni() const { return dir.Read("pelorin.ini"); }
    // Opens a new LocalIniFile on each call, so every read parses the file as it is on disk now.
    // The return code must equal `expect` (0 unless given), and section/key are printed on a
    // mismatch. The value is returned even when the code is an error, so a caller can check both.
    std::string Get(const char* section, const char* key, int expect = 0) {
        LocalIniFile ini(Path().c_str());
        std::string value;
        EXPECT_EQ(ini.GetValue(section, key, value), expect) << section << "/" << key;
        return value;
    }
};

// Entries whose names start with '.' are left out. That drops "." and ".." and also any hidden
// file. A directory that cannot be opened gives an empty list.
std::vector<std::string> filesIn(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST_F(IniFileTest, HeaderVariantsOpenTheSameSection) {
    // Section headers match without regard to case, blanks inside the brackets are trimmed, a ";
    // remark" after the name is ignored, and a missing closing bracket is still accepted.
    for (const char* header : {"[Ups]", "[ups]", "[UPS]", "[   Ups  ]", "[Ups ; remark]", "[Ups"}) {
        WriteIni(std::string(header) + "\n PortName = /dev/ttyS1\n");
        EXPECT_EQ(Get("Ups", "PortName"), "/dev/ttyS1") << header;
    }
    // With a blank before "[" the line is a key of the section before.
    WriteIni("[A]\n [Ups]\n PortName = x\n");
    // Because of the leading blank, no section named Ups exists. The whole text "[Ups]" becomes a
    // key of A with an empty value, and PortName stays in A.
    Get("Ups", "PortName", rc::SectionMissing);
    EXPECT_EQ(Get("A", "[Ups]"), "");
    EXPECT_EQ(Get("A", "PortName"), "x");
}

TEST_F(IniFileTest, KeyVariantsNameTheSameKey) {
    // Key names also match without regard to case. Blanks and tabs around the name and around '='
    // are stripped.
    for (const char* line : {"PortName=/dev/x", "   PortName = /dev/x", "PortName     =     /dev/x", "PORTNAME = /dev/x",
                             "\tportname\t=\t/dev/x"}) {
        WriteIni(std::string("[Ups]\n") + line + "\n");
        EXPECT_EQ(Get("ups", "PortName"), "/dev/x") << line;
    }
    WriteIni("[Ups]\n Name = two blanks  \n Empty =\n");
    // Blanks after '=' are trimmed, but blanks at the end of the value are kept. An empty value is
    // still found and returns 0, not rc::KeyMissing.
    EXPECT_EQ(Get("Ups", "Name"), "two blanks  ");
    EXPECT_EQ(Get("Ups", "Empty"), "");
    Get("Ups", "Missing", rc::KeyMissing);
    Get("Nope", "Name", rc::SectionMissing);
}

TEST_F(IniFileTest, FirstSectionAndFirstKeyWin) {
    // "k = before" comes before any header, so it belongs to no section. Two sections, [A] and
    // [a], have the same name under case folding. The first k in the first one wins.
    WriteIni("k = before\n[A]\n k = 1\n k = 2\n[a]\n k = 3\n");
    EXPECT_EQ(Get("A", "K"), "1");
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("a", "k", "9"), 0);
    // The write goes to the first [A] and to its first k. Only that header and key are rewritten,
    // with the header spelt as the caller gave it: "[ a ]". The orphan line, the second k and the
    // later [a] stay byte for byte.
    EXPECT_EQ(ReadIni(), "k = before\n[ a ]\n k = 9\n k = 2\n[a]\n k = 3\n");
}

TEST_F(IniFileTest, ALineOf300CharactersReadsAsTwoLines) {
    // The line is 300 characters long. The first 254-character piece parses as key "k" with 252
    // x's as its value. The remaining 46 x's form a second line: a key with no '=' and an empty
    // value. That is why the list holds two attributes.
    std::string line = "k=" + std::string(298, 'x');
    WriteIni("[A]\n" + line + "\n");
    LocalIniFile ini(Path().c_str());
    List* list = nullptr;
    // ReadSection allocates the list and the caller owns it. ClearAndDelete frees the attributes,
    // and then the list itself is deleted.
    ASSERT_EQ(ini.ReadSection("A", &list), 0);
    ASSERT_EQ(list->Count(), 2);
    auto* first = static_cast<TAttribute*>(list->First());
    auto* second = static_cast<TAttribute*>(list->Last());
    EXPECT_STREQ(first->GetName(), "k");
    EXPECT_EQ(std::string(first->GetValue()), std::string(252, 'x'));
    EXPECT_EQ(std::string(second->GetName()), std::string(46, 'x'));
    EXPECT_STREQ(second->GetValue(), "");
    list->ClearAndDelete();
    delete list;
}

TEST_F(IniFileTest, ReadAllGivesEverySectionInFileOrder) {
    // ReadAll skips the orphan key and the comment. It keeps the empty section [B], and it keeps
    // [a] as a third component separate from [A], in file order. So Count is 3 even though Get
    // would only ever find the first of A and a.
    WriteIni("orphan = 1\n[A]\n x = 1\n; c\n y = 2\n[B]\n[a]\n z = 3\n");
    LocalIniFile ini(Path().c_str());
    List* all = ini.ReadAll();
    ASSERT_EQ(all->Count(), 3);
    std::string seen;
    for (Node* n = all->GetHead(); n; n = n->GetNext()) {
        auto* c = static_cast<Component*>(n->GetData());
        seen += std::string("[") + c->GetName() + "]";
        for (Node* i = c->GetItems()->GetHead(); i; i = i->GetNext()) {
            auto* item = static_cast<Item*>(i->GetData());
            seen += std::string(item->GetName()) + "=" + item->GetRawValue() + ";";
        }
    }
    EXPECT_EQ(seen, "[A]x=1;y=2;[B][a]z=3;");
    all->ClearAndDelete();
    delete all;
}

// The base file for the rewrite tests. It has comments before, between and after the keys of
// [ups], a header with a remark, and "%s"/"%n" in a value. Any rewrite that passed the text
// through a format string would garble that value.
const char kBase[] =
    "; top comment\n"
    "[ups]\n"
    "; c1\n"
    " a = 1\n"
    "; c2\n"
    "k=old\n"
    "; c3\n"
    " z = 100%s and %n\n"
    "[Next ; remark]\n"
    " n = 3\n";

TEST_F(IniFileTest, SetReplacesTheKeyInPlace) {
    WriteIni(kBase);
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("UPS", "K", "new"), 0);
    // Replacing a key rewrites its section from the header down to that key: comments c1 and c2
    // are dropped, and the key is written as " K = new" in the caller's spelling. Everything after
    // it is copied unchanged, including c3 and the remarked [Next] header.
    EXPECT_EQ(ReadIni(),
              "; top comment\n"
              "[ UPS ]\n"
              " a = 1\n"
              " K = new\n"
              "; c3\n"
              " z = 100%s and %n\n"
              "[Next ; remark]\n"
              " n = 3\n");
}

TEST_F(IniFileTest, SetAddsAMissingKeyAtTheEndOfItsSection) {
    WriteIni(kBase);
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("ups", "added", "v"), 0);
    // A key added at the end of a section passes every line of that section, so all three comments
    // are dropped. The following header is written anew as "[ Next ]", losing its remark. The top
    // comment above the section is kept.
    EXPECT_EQ(ReadIni(),
              "; top comment\n"
              "[ ups ]\n"
              " a = 1\n"
              "k=old\n"
              " z = 100%s and %n\n"
              " added = v\n"
              "[ Next ]\n"
              " n = 3\n");
}

TEST_F(IniFileTest, SetAppendsAMissingSection) {
    WriteIni(kBase);
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("New", "key", "a value"), 0);
    // When the section is missing, the old text is kept exactly and the new header and key are
    // appended after it.
    EXPECT_EQ(ReadIni(), std::string(kBase) + "[ New ]\n key = a value\n");
}

TEST_F(IniFileTest, RemovingWhatIsMissingLeavesTheFileAlone) {
    WriteIni(kBase);
    LocalIniFile ini(Path().c_str());
    // Each failed lookup returns its own code: rc::KeyMissing or rc::SectionMissing. The file
    // stays byte for byte as it was, and no temporary is left in the tmp directory.
    EXPECT_EQ(ini.RemoveKey("ups", "nothing"), rc::KeyMissing);
    EXPECT_EQ(ini.RemoveKey("nothing", "a"), rc::SectionMissing);
    EXPECT_EQ(ini.RemoveSection("nothing"), rc::SectionMissing);
    EXPECT_EQ(ini.RenameSection("nothing", "x"), rc::SectionMissing);
    EXPECT_EQ(ReadIni(), kBase);
    EXPECT_TRUE(filesIn(dir.TmpPath()).empty());
}

TEST_F(IniFileTest, RemoveKeyRemoveSectionAndRename) {
    WriteIni(kBase);
    LocalIniFile ini(Path().c_str());
    ASSERT_EQ(ini.RemoveKey("UPS", "k"), 0);
    // Removing a key follows the same pattern as replacing one: comments from the header down to
    // the key go, and c3 onwards stays verbatim.
    EXPECT_EQ(ReadIni(),
              "; top comment\n"
              "[ UPS ]\n"
              " a = 1\n"
              "; c3\n"
              " z = 100%s and %n\n"
              "[Next ; remark]\n"
              " n = 3\n");

    WriteIni(kBase);
    ASSERT_EQ(ini.RemoveSection("ups"), 0);
    // When [ups] is removed, the next header is the first line written after the cut, so it comes
    // out as "[ Next ]" without its remark.
    EXPECT_EQ(ReadIni(), "; top comment\n[ Next ]\n n = 3\n");

    WriteIni(kBase);
    ASSERT_EQ(ini.RemoveSection("next"), 0);
    // When the last section is removed, everything before it is kept verbatim, including the
    // comments of [ups].
    EXPECT_EQ(ReadIni(), "; top comment\n[ups]\n; c1\n a = 1\n; c2\nk=old\n; c3\n z = 100%s and %n\n");

    WriteIni(kBase);
    ASSERT_EQ(ini.RenameSection("ups", "Renamed"), 0);
    std::string expected = kBase;
    // A rename changes only the header line. Comments and keys of the section are kept as they
    // were.
    expected.replace(expected.find("[ups]"), 5, "[ Renamed ]");
    EXPECT_EQ(ReadIni(), expected);
}

TEST_F(IniFileTest, PercentSignsSurviveEveryRewrite) {
    // Three different rewrites run on one object: a replace, an append and a rename. The
    // %-sequences in [A] must come through all three, and so must the "%s" value written as data.
    WriteIni("[A]\n fmt = %s%d%n%x %%\n[B]\n x = 1\n");
    LocalIniFile ini(Path().c_str());
    ASSERT_EQ(ini.SetValue("B", "x", "2"), 0);
    ASSERT_EQ(ini.SetValue("C", "y", "%s"), 0);
    ASSERT_EQ(ini.RenameSection("B", "B2"), 0);
    EXPECT_EQ(ReadIni(), "[A]\n fmt = %s%d%n%x %%\n[ B2 ]\n x = 2\n[ C ]\n y = %s\n");
}

TEST_F(IniFileTest, ALastLineWithoutNewlineIsEndedBeforeAnAppend) {
    // If the file does not end in a newline, one is added before the appended header. Otherwise "x
    // = 1[ B ]" would run together on one line.
    WriteIni("[A]\n x = 1");
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("B", "k", "v"), 0);
    EXPECT_EQ(ReadIni(), "[A]\n x = 1\n[ B ]\n k = v\n");

    WriteIni("[A]\n x = 1");
    // The same happens when adding a key to the last section, and when replacing its last key (the
    // next case).
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("A", "y", "2"), 0);
    EXPECT_EQ(ReadIni(), "[ A ]\n x = 1\n y = 2\n");

    WriteIni("[A]\n x = 1");
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("A", "x", "2"), 0);
    EXPECT_EQ(ReadIni(), "[ A ]\n x = 2\n");
}

TEST_F(IniFileTest, ALongKeyLineGoesWholeWhenReplacedOrRemoved) {
    std::string longLine = " k = " + std::string(300, 'x') + "\n";
    WriteIni("[A]\n" + longLine + " z = 1\n");
    // Reading keeps to the first piece of the line.
    EXPECT_EQ(Get("A", "k"), std::string(249, 'x'));
    // The key's line is longer than one piece. Replacing the key drops the whole physical line,
    // including its 55-character tail, and does not leave the tail behind as a new key.
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("A", "k", "short"), 0);
    EXPECT_EQ(ReadIni(), "[ A ]\n k = short\n z = 1\n");

    WriteIni("[A]\n" + longLine + std::string(" y = ") + std::string(600, 'y') + "\n z = 1\n");
    ASSERT_EQ(LocalIniFile(Path().c_str()).RemoveKey("A", "y"), 0);
    // Removing y drops all 605 characters of its line. The long k line before it is copied whole,
    // while the header is rewritten.
    EXPECT_EQ(ReadIni(), "[ A ]\n" + longLine + " z = 1\n");
}

TEST_F(IniFileTest, ValuesThatWouldBreakTheLineStructureAreRefused) {
    WriteIni(kBase);
    LocalIniFile ini(Path().c_str());
    // A newline in a value or section name would start a new line in the file, so it is refused
    // with rc::NullArgument. A null key or a null new name gets the same code, and the file is
    // left unchanged.
    EXPECT_EQ(ini.SetValue("A", "k", "one\n[Injected]"), rc::NullArgument);
    EXPECT_EQ(ini.SetValue("A\nB", "k", "v"), rc::NullArgument);
    EXPECT_EQ(ini.SetValue("A", nullptr, "v"), rc::NullArgument);
    EXPECT_EQ(ini.RenameSection("ups", nullptr), rc::NullArgument);
    EXPECT_EQ(ReadIni(), kBase);
}

TEST_F(IniFileTest, LinesLongerThanOnePieceAreNeverWritten) {
    // " k = " and the value: 254 characters still read back whole.
    const std::string fits(249, 'v');
    WriteIni("[A]\n k = 1\n");
    // The line " k = " plus 249 characters is 254 characters, exactly one piece, so it reads back
    // whole.
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("A", "k", fits.c_str()), 0);
    EXPECT_EQ(Get("A", "k"), fits);

    // One more and the tail would be read as a line of its own: here a header
    // and a key of a section the caller never named.
    const std::string before = ReadIni();
    // Trace of the pieces: " k = " plus 249 v's fills the first piece of 254. The second piece is
    // "[Security]" plus 244 blanks, which is also 254. The third piece, " RunCommandFilesAsRoot =
    // YES", would read as a key of that section.
    std::string injected = std::string(249, 'v') + "[Security]";
    injected += std::string(254 - 10, ' ') + " RunCommandFilesAsRoot = YES";
    LocalIniFile ini(Path().c_str());
    EXPECT_EQ(ini.SetValue("A", "k", injected.c_str()), rc::NullArgument);
    EXPECT_EQ(ini.SetValue("A", "k", (fits + "v").c_str()), rc::NullArgument);
    // Section names are bounded the same way: "[ " + 251 + " ]" is 255 characters and is refused,
    // while 250 gives 254 and is accepted below.
    EXPECT_EQ(ini.SetValue(std::string(251, 's').c_str(), "k", "v"), rc::NullArgument);
    EXPECT_EQ(ini.RenameSection("A", std::string(251, 's').c_str()), rc::NullArgument);
    EXPECT_EQ(ReadIni(), before);
    Get("Security", "RunCommandFilesAsRoot", rc::SectionMissing);

    ASSERT_EQ(ini.RenameSection("A", std::string(250, 's').c_str()), 0);
    EXPECT_EQ(Get(std::string(250, 's').c_str(), "k"), fits);
}

TEST_F(IniFileTest, AMissingFileAnswers46ForLife) {
    // The file does not exist yet when the object is constructed, so its status is
    // rc::FileMissing. The object keeps that status even after the file appears.
    LocalIniFile ini(Path().c_str());
    EXPECT_EQ(ini.GetStatus(), rc::FileMissing);
    WriteIni("[A]\n x = 1\n");
    std::string value;
    EXPECT_EQ(ini.GetValue("A", "x", value), rc::NotAvailable);
    EXPECT_EQ(ini.SetValue("A", "x", "2"), rc::NotAvailable);
    EXPECT_EQ(ini.RemoveSection("A"), rc::NotAvailable);
    EXPECT_EQ(ini.RemoveKey("A", "x"), rc::NotAvailable);
    EXPECT_EQ(ini.RenameSection("A", "B"), rc::NotAvailable);
    List* list = nullptr;
    // Even with rc::NotAvailable, ReadSection hands back an empty list that the caller must
    // delete. ReadAll does the same.
    EXPECT_EQ(ini.ReadSection("A", &list), rc::NotAvailable);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 0);
    delete list;
    List* all = ini.ReadAll();
    EXPECT_EQ(all->Count(), 0);
    delete all;
    EXPECT_EQ(ReadIni(), "[A]\n x = 1\n");
}

TEST_F(IniFileTest, ReadSectionOfAMissingSectionGivesAnEmptyList) {
    WriteIni("[A]\n x = 1\n");
    List* list = nullptr;
    // A section that is not found still yields an allocated, empty list, which the caller frees.
    EXPECT_EQ(LocalIniFile(Path().c_str()).ReadSection("B", &list), rc::SectionMissing);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 0);
    delete list;
}

TEST_F(IniFileTest, TheRewriteKeepsModeAndLeavesNoTemporaryFile) {
    WriteIni("[A]\n x = 1\n");
    ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
    // With umask 0, a file created fresh would not get 0640 by accident, so the 0640 check shows
    // the rewrite copies the old mode. The umask is restored before any ASSERT can leave the test
    // early.
    mode_t old = umask(0);
    int result = LocalIniFile(Path().c_str()).SetValue("A", "x", "2");
    umask(old);
    ASSERT_EQ(result, 0);
    struct stat st;
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(filesIn(dir.TmpPath()).empty());
    // Only the settings file and the fixture's tmp directory may remain beside it.
    for (const std::string& name : filesIn(dir.Path())) EXPECT_TRUE(name == "pelorin.ini" || name == "tmp") << name;
}

TEST_F(IniFileTest, TheRewriteKeepsTheOwner) {
    // Making the file belong to another owner needs chown, which needs root. The test is skipped
    // otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "only root can give the file to another owner to begin with";
    WriteIni("[A]\n x = 1\n");
    ASSERT_EQ(chown(Path().c_str(), 4321, 4322), 0);
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("A", "x", "2"), 0);
    struct stat st;
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

// Another user saves a settings file that is open to all (or its own) in a
// directory it may or may not write: the file keeps its owner, group and
// mode, going through a temporary where that can be given them and in place
// where not, and a file that user may not write stays as it was.
TEST_F(IniFileTest, AnotherUsersRewriteKeepsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    // A user id other than root's. The children below switch to it, and the "users" directory and
    // some files are given to it.
    const uid_t other = 65534;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    struct Dir {
        const char* name;
        mode_t mode;
        uid_t owner;
    } dirs[] = {{"root", 0755, 0}, {"open", 0777, 0}, {"sticky", 01777, 0}, {"users", 0755, other}};
    for (const Dir& d : dirs) {
        ASSERT_EQ(mkdir(dir.File(d.name).c_str(), 0700), 0);
        ASSERT_EQ(chown(dir.File(d.name).c_str(), d.owner, 0), 0);
        ASSERT_EQ(chmod(dir.File(d.name).c_str(), d.mode), 0);
    }
    // Renamed means the new text lands in a new inode; InPlace means the same inode is rewritten;
    // Refused means rc::NotAvailable and the old text untouched. In every case, owner, group and
    // mode must be unchanged.
    enum Way { Renamed, InPlace, Refused };
    struct Case {
        const char* name;
        const char* dir;
        uid_t owner;
        gid_t group;
        mode_t mode;
        Way way;
    } cases[] = {
        {"open to all, in a directory the user cannot write", "root", 0, 0, 0666, InPlace},
        {"open to all, in a directory the user may write", "open", 0, 0, 0666, InPlace},
        {"open to all, in a sticky directory", "sticky", 0, 0, 0666, InPlace},
        {"root's alone, in a directory the user may write", "open", 0, 0, 0644, Refused},
        {"the user's, of a group not the user's", "users", other, 0, 0664, InPlace},
        {"the user's, in its own directory", "users", other, other, 0640, Renamed},
    };
    const std::string oldText = "[A]\n x = 1\n y = a value long enough to be cut off\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.dir) + "/pelorin.ini");
        dir.Write(std::string(c.dir) + "/pelorin.ini", oldText);
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        // Held open, so a file renamed away keeps its number for the comparison.
        int old = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat before;
        ASSERT_EQ(fstat(old, &before), 0);

        int status = RunInChild([&] {
            // The group is dropped first, because once the uid is no longer root, setresgid would
            // fail. Exit status 100 marks a failed drop, and 101 marks SetValue and RemoveKey
            // disagreeing.
            if (setresgid(other, other, other) != 0 || setresuid(other, other, other) != 0)
                return 100;
            LocalIniFile ini(path.c_str());
            int set = ini.SetValue("A", "x", "2");
            // Shorter than before: nothing of the old text may stay behind it.
            int removed = set == rc::Ok ? ini.RemoveKey("A", "y") : set;
            // A refused SetValue skips RemoveKey and exits with its own code. So a Refused case
            // exits with rc::NotAvailable, and a successful one with rc::Ok.
            return set == removed ? set : 101;
        });
        struct stat after;
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        if (c.way == Refused) {
            EXPECT_EQ(status, rc::NotAvailable);
            EXPECT_EQ(ReadWholeFile(path), oldText);
        } else {
            EXPECT_EQ(status, rc::Ok);
            EXPECT_EQ(ReadWholeFile(path), "[ A ]\n x = 2\n");
            // In place it stays the same file; renamed, a new one.
            EXPECT_EQ(after.st_ino == before.st_ino, c.way == InPlace);
        }
        // The directory may hold only the settings file afterwards, whether the rewrite went in
        // place or through a temporary.
        EXPECT_EQ(filesIn(dir.File(c.dir)), std::vector<std::string>{"pelorin.ini"});
        close(old);
        unlink(path.c_str());
    }
}

// The in-place write goes into the very file that was read: one put in its
// place since (renamed over it, linked in its place, or one with the same
// number on another file system) is refused and left as it is, as is the one
// that was read.
TEST_F(IniFileTest, AnInPlaceWriteRefusesAFileThatTookTheReadOnesPlace) {
    // Switching to another user and giving files to root both need root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    const uid_t other = 65534;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("open").c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.File("open").c_str(), 0777), 0);
    enum Swap { Renamed, Linked, OtherDevice };
    struct Case {
        const char* name;
        Swap swap;
    } cases[] = {
        {"another file renamed over it", Renamed},
        {"a link to another file in its place", Linked},
        {"a file of the same number on another file system", OtherDevice},
    };
    const std::string path = dir.File("open/pelorin.ini");
    const std::string swapped = dir.File("open/other.ini");
    const std::string oldText = "[A]\n x = 1\n";
    const std::string otherText = "[B]\n y = another file's\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root's, open to all: the other user's temporary cannot be given
        // root as its owner, so the text goes in place.
        dir.Write("open/pelorin.ini", oldText);
        dir.Write("open/other.ini", otherText);
        for (const std::string& file : {path, swapped}) {
            ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
            ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        }
        int status = RunInChild([&] {
            if (setresgid(other, other, other) != 0 || setresuid(other, other, other) != 0)
                return 100;
            struct stat original;
            if (stat(path.c_str(), &original) != 0) return 101;
            // The replacement is made directly, so a swap can be done between writing the text and
            // committing it. That moment cannot be reached through LocalIniFile.
            FileReplacement file(path, FileReplacement::Links::WriteThrough,
                                 FileReplacement::Fallback::InPlace);
            if (!file.Stream() || fputs("[A]\n x = 2\n", file.Stream()) < 0) return 102;
            bool moved = true;
            if (c.swap == Renamed) moved = rename(swapped.c_str(), path.c_str()) == 0;
            if (c.swap == Linked)
                moved = unlink(path.c_str()) == 0 && link(swapped.c_str(), path.c_str()) == 0;
            // Flipping the low bit of the recorded device makes the file on disk look as if it
            // came from another file system, while its inode number still matches.
            if (c.swap == OtherDevice) original.st_dev ^= 1;
            if (!moved) return 103;
            int result = file.CommitKeeping(original);
            if (!file.InPlace()) return 104;
            // Statuses 101 to 105 each name the step that went wrong. The commit must stay in
            // place, fail with rc::OpenFailed and leave errno at ESTALE.
            return result == rc::OpenFailed && errno == ESTALE ? 0 : 105;
        });
        EXPECT_EQ(status, 0);
        // After a rename or a link, the name holds the other file, which must not have received
        // the new text. With the device changed, the original is left with its old text.
        EXPECT_EQ(ReadWholeFile(path), c.swap == OtherDevice ? oldText : otherText);
        if (c.swap != Renamed) {
            EXPECT_EQ(ReadWholeFile(swapped), otherText);
        }
        unlink(path.c_str());
        unlink(swapped.c_str());
    }
}

TEST_F(IniFileTest, NothingOfTheRewriteGoesToTheTemporaryDirectory) {
    // A shared temporary directory (a missing one, or one on another file
    // system) is neither made nor used.
    struct stat st;
    // "newtmp" is never created. The test checks at the end that the rewrite did not create it
    // either.
    std::string missing = dir.File("newtmp");
    std::vector<std::string> tmpDirs = {missing};
    char templ[] = "/dev/shm/plini.XXXXXX";
    // A second TMPDIR under /dev/shm is used only if that directory exists and mkdtemp succeeds.
    // Otherwise only the missing directory is tried.
    if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && mkdtemp(templ))
        tmpDirs.push_back(templ);
    WriteIni("[A]\n x = 1\n");
    ASSERT_EQ(chmod(Path().c_str(), 0604), 0);
    for (const std::string& tmp : tmpDirs) {
        SCOPED_TRACE(tmp);
        setenv("TMPDIR", tmp.c_str(), 1);
        // The value written is the TMPDIR path, so each round changes the file. The file's 0604
        // mode must survive whichever TMPDIR is set.
        ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("A", "x", tmp.c_str()), 0);
        EXPECT_EQ(ReadIni(), "[ A ]\n x = " + tmp + "\n");
        ASSERT_EQ(stat(Path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
        EXPECT_TRUE(filesIn(tmp).empty());
    }
    // templ is removed only when mkdtemp filled it in and it was added to the list.
    if (tmpDirs.size() > 1) rmdir(templ);
    EXPECT_NE(stat(missing.c_str(), &st), 0);
    for (const std::string& name : filesIn(dir.Path()))
        EXPECT_TRUE(name == "pelorin.ini" || name == "tmp") << name;
}

TEST_F(IniFileTest, ALinkIsWrittenThroughToItsTarget) {
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0700), 0);
    dir.Write("real/settings.ini", "[A]\n x = 1\n");
    ASSERT_EQ(chmod(dir.File("real/settings.ini").c_str(), 0640), 0);
    // The link target is relative, so it resolves against the link's own directory, which is the
    // fixture directory.
    ASSERT_EQ(symlink("real/settings.ini", Path().c_str()), 0);
    ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("A", "x", "2"), 0);
    struct stat st;
    ASSERT_EQ(lstat(Path().c_str(), &st), 0);
    // The name stays a symbolic link. The new text and the 0640 mode end up in the target, and the
    // only entry in the target's directory is still settings.ini.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.Read("real/settings.ini"), "[ A ]\n x = 2\n");
    ASSERT_EQ(stat(dir.File("real/settings.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Get("A", "x"), "2");
    std::vector<std::string> beside = filesIn(dir.File("real"));
    EXPECT_EQ(beside, std::vector<std::string>{"settings.ini"});
}

// Leftovers of killed writers go at the next write once they are a minute
// old; younger ones may belong to a writer still at work, and what is not a
// plain file of ours under the pattern is never touched.
TEST_F(IniFileTest, TheNextWriteRemovesOnlyStaleTemporariesOfItsOwn) {
    WriteIni("[A]\n x = 1\n");
    // Only the first case matches everything: the "pelorin.ini.new-" prefix with six characters
    // after it, a plain file, our own, and old. Each other case differs in one of these ways and
    // must survive.
    struct Case {
        const char* name;
        bool directory;
        uid_t owner; // (uid_t)-1: ours
        bool old;
        bool removed;
    } cases[] = {
        {"pelorin.ini.new-aaaaaa", false, static_cast<uid_t>(-1), true, true},
        {"pelorin.ini.new-bbbbbb", false, static_cast<uid_t>(-1), false, false},
        {"pelorin.ini.new-cccccc", true, static_cast<uid_t>(-1), true, false},
        {"pelorin.ini.new-dddddd", false, 4321, true, false},
        {"pelorin.ini.new-eeeeeeee", false, static_cast<uid_t>(-1), true, false},
        {"other.ini.new-ffffff", false, static_cast<uid_t>(-1), true, false},
    };
    // Taken before the files are made, so the fake clock's now+5 and now+3600 are measured from
    // about the time they were written.
    time_t now = time(nullptr);
    for (const Case& c : cases) {
        std::string path = dir.File(c.name);
        if (c.directory)
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        else
            dir.Write(c.name, "left over\n");
        if (c.owner != static_cast<uid_t>(-1) && chown(path.c_str(), c.owner, c.owner) != 0)
            ADD_FAILURE() << "cannot give " << c.name << " away (not root?)";
    }
    {
        // The clock says an hour later for the "old" ones, a few seconds for the rest.
        ScopedFakeClock clock(now + 5);
        ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("A", "x", "2"), 0);
        for (const Case& c : cases)
            EXPECT_EQ(0, access(dir.File(c.name).c_str(), F_OK)) << c.name;
        // An hour later every temporary counts as stale. The young ones are given that moment as
        // their times, so they again look only just written.
        clock.clock.Set(now + 3600);
        struct timespec fresh[2] = {{now + 3600, 0}, {now + 3600, 0}};
        for (const Case& c : cases)
            if (!c.old) utimensat(AT_FDCWD, dir.File(c.name).c_str(), fresh, AT_SYMLINK_NOFOLLOW);
        // Only this second write may remove anything. After the first write, the assertions showed
        // every leftover still present.
        ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("A", "x", "3"), 0);
    }
    for (const Case& c : cases)
        EXPECT_EQ(c.removed, access(dir.File(c.name).c_str(), F_OK) != 0) << c.name;
    EXPECT_EQ(Get("A", "x"), "3");
}

TEST_F(IniFileTest, AFailedWriteIsReportedAndTheFileKept) {
    // 2000 lines of about 20 bytes each make a file far larger than the 4096-byte limit set in the
    // child. The rewrite therefore hits the limit partway through.
    std::string big = "[A]\n";
    for (int i = 0; i < 2000; ++i) big += " key" + std::to_string(i) + " = some value\n";
    WriteIni(big);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writes past 4 KiB fail with EFBIG instead of killing the process.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {4096, 4096};
        // The limit applies to the child process only, so the test's own files are not affected.
        setrlimit(RLIMIT_FSIZE, &lim);
        int result = LocalIniFile(Path().c_str()).SetValue("A", "key5", "changed");
        // Exit status 0 means rc::WriteFailed. Any other result r exits as 1 + (r & 0x3f), which
        // stays below 65 and is printed back as r at the check below.
        _exit(result == rc::WriteFailed ? 0 : 1 + (result & 0x3f));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "result " << WEXITSTATUS(status) - 1;
    // The old file must be left whole, and the failed temporary must be gone.
    EXPECT_EQ(ReadIni(), big);
    EXPECT_TRUE(filesIn(dir.TmpPath()).empty());
}

TEST_F(IniFileTest, AKilledRewriteLeavesTheOldOrTheNewFileWhole) {
    std::string body;
    for (int i = 0; i < 3000; ++i) body += " key" + std::to_string(i) + " = a value of some length\n";
    const std::string oldText = "[A]\n k = old\n" + body;
    const std::string newText = "[ A ]\n k = new\n" + body;
    // Once any rewrite finishes, the header reads "[ A ]", so the old value can also appear in
    // this rewritten form.
    const std::string oldAgain = "[ A ]\n k = old\n" + body;
    for (int round = 0; round < 8; ++round) {
        WriteIni(oldText);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LocalIniFile ini(Path().c_str());
            // The child loops forever, alternating the value, so the kill below lands at an
            // arbitrary point of some rewrite.
            for (int i = 0;; ++i) ini.SetValue("A", "k", i % 2 ? "old" : "new");
        }
        // The wait grows from 2 ms by 3 ms per round, up to 23 ms, so the kill reaches the writer
        // at different points.
        usleep(2000 + round * 3000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::string now = ReadIni();
        // A torn or mixed file would match none of the three complete texts.
        EXPECT_TRUE(now == oldText || now == newText || now == oldAgain)
            << "round " << round << ": " << now.size() << " bytes";
    }
}

// Writers killed at any moment: each may leave its temporary behind, but
// only beside the file, and the next write once they are stale takes them
// all away.
TEST_F(IniFileTest, KilledWritersLeaveNoTemporaryAfterTheNextWrite) {
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += " key" + std::to_string(i) + " = a value\n";
    WriteIni("[A]\n k = old\n" + body);
    // Lists everything besides the settings file and the tmp directory, plus each entry of tmp
    // marked with "tmp/", so a temporary left in either place counts.
    auto others = [&] {
        std::vector<std::string> found;
        for (const std::string& name : filesIn(dir.Path()))
            if (name != "pelorin.ini" && name != "tmp") found.push_back(name);
        for (const std::string& name : filesIn(dir.TmpPath()))
            found.push_back("tmp/" + name);
        return found;
    };
    for (int round = 0; round < 300; ++round) {
        // The count before the fork lets the loop below notice the moment a new temporary appears.
        size_t before = others().size();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LocalIniFile ini(Path().c_str());
            for (int i = 0;; ++i)
                ini.SetValue("A", "k", i % 2 ? "old" : "new");
        }
        // Killed once a temporary shows, so most kills land inside a write.
        for (int spins = 0; spins < 20000 && others().size() == before; ++spins)
            sched_yield();
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    size_t left = others().size();
    // Across 300 killed rounds, at least one kill must have left a temporary. Otherwise the
    // clean-up below would prove nothing.
    EXPECT_GT(left, 0u);
    {
        // With the clock one second past kStaleSeconds, every leftover is stale, and this single
        // write must remove all of them.
        ScopedFakeClock later(time(nullptr) + FileReplacement::kStaleSeconds + 1);
        ASSERT_EQ(LocalIniFile(Path().c_str()).SetValue("A", "k", "last"), 0);
    }
    EXPECT_EQ(others(), std::vector<std::string>{});
    EXPECT_EQ(Get("A", "k"), "last");
}

TEST(IniItem, ValuesDefaultsAndEmptyValues) {
    char out[16] = "unchanged";
    // The value is empty and there is no default: rc::NullArgument, and out is not written.
    Item empty("k", "", nullptr);
    EXPECT_EQ(empty.GetValue(out, sizeof out), rc::NullArgument);
    EXPECT_STREQ(out, "unchanged");
    Item withDefault("k", "", "dflt");
    // An empty value falls back to the default, which is copied out with rc::FromDefault.
    EXPECT_EQ(withDefault.GetValue(out, sizeof out), rc::FromDefault);
    EXPECT_STREQ(out, "dflt");
    Item value("k", "a long value here", "dflt");
    // The buffer is 5 bytes, so 4 characters are copied and then the terminator, giving "a lo"
    // with return 0.
    EXPECT_EQ(value.GetValue(out, 5), 0);
    EXPECT_STREQ(out, "a lo");
    value.SetDefault(nullptr);
    value.SetValue(nullptr);
    // With both value and default set to null, nothing is left to copy.
    EXPECT_EQ(value.GetValue(out, sizeof out), rc::NullArgument);
}

TEST(IniComponent, SetItemFindsWithoutCaseAndKeepsUnsetParts) {
    Component c("Ups");
    char out[32];
    // The name is not among the items: rc::NotCached.
    EXPECT_EQ(c.GetItemValue("x", out, sizeof out), rc::NotCached);
    c.AddItem("Port", "");
    // A name differing only in case adds a second item rather than replacing the first.
    c.AddItem("port", "second");
    // The lookup ignores case and finds the first item, "Port". Its value is empty and it has no
    // default, so out is set to an empty string.
    EXPECT_EQ(c.GetItemValue("PORT", out, sizeof out), rc::NullArgument);
    EXPECT_STREQ(out, "");
    // A null value leaves the item's empty value as it was and only sets the default.
    c.SetItem("PORT", nullptr, "dflt");
    EXPECT_EQ(c.GetItemValue("port", out, sizeof out), rc::FromDefault);
    EXPECT_STREQ(out, "dflt");
    // A null default keeps "dflt", while the value is now set. The value then takes precedence,
    // and the call returns 0.
    c.SetItem("Port", "value", nullptr);
    EXPECT_EQ(c.GetItemValue("port", out, sizeof out), 0);
    EXPECT_STREQ(out, "value");
    c.SetItem("Other", nullptr, nullptr);
    // SetItem on an unknown name adds it, so the count is 3: Port, port and Other.
    EXPECT_EQ(c.GetItems()->Count(), 3);
}

} // namespace
