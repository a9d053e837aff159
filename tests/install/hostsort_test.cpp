// hostsort: its rules in-process, and the real program on this machine, in
// a private UTS namespace with another host name, and where its files cannot
// be written (even by root).
#include "tests/install/run_program.h"
#include "tests/support/product_dir.h"
#include "tools/install/hostsort/hostsort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

// Path of the built program, from the HOSTSORT_PROGRAM macro.
const std::string kProgram = HOSTSORT_PROGRAM;

// Expected machine_def body: the five utsname fields in this order, one per line, with aligned '='
// signs.
std::string MachineDef(const struct utsname& u) {
    return std::string("sysname  = ") + u.sysname + "\nnodename = " + u.nodename +
           "\nrelease  = " + u.release + "\nversion  = " + u.version + "\nmachine  = " + u.machine +
           "\n";
}

struct utsname ThisMachine() {
    struct utsname u;
    // Zeroed first, so every field is an empty string if uname fails.
    memset(&u, 0, sizeof u);
    uname(&u);
    return u;
}

bool WriteProc(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    // A short or failed single write counts as failure.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// Moves the calling process into new namespaces of the given kinds: directly
// when it may, else inside a new user namespace where it is root. 0 or 1.
int EnterNamespaces(int flags) {
    // With privilege a plain unshare works. Otherwise a new user namespace gives the capabilities
    // the other namespaces need.
    if (unshare(flags) == 0) return 0;
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | flags) != 0) return 1;
    // setgroups must be set to deny before an unprivileged process may write gid_map.
    if (!WriteProc("/proc/self/setgroups", "deny")) return 1;
    // Maps root inside the namespace to the caller's effective uid, one id wide. The gid map does
    // the same for the group.
    if (!WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")) return 1;
    if (!WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) return 1;
    return 0;
}

class HostsortTest : public ::testing::Test {
protected:
    // Each test gets a fresh TempProductDir, with work as the directory hostsort runs in and io as
    // the second directory given to RunProgram.
    void SetUp() override {
        work = dir.Path() + "/work";
        io = dir.Path() + "/io";
        for (const std::string& d : {work, io})
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    }

    ProgramRun Run(const std::function<int()>& setup = nullptr) {
        // Only PATH is set for the program. setup is a hook that runs on the program's side before
        // it starts, which the namespace and file-size cases rely on.
        return RunProgram({kProgram}, work, io, "", {"PATH=/usr/bin:/bin"}, setup);
    }

    // Whether the namespaces can be made here; under CI they must be.
    bool NamespacesAvailable(int flags) {
        ProgramRun probe =
            RunProgram({"/bin/true"}, work, io, "", {}, [flags] { return EnterNamespaces(flags); });
        if (probe.status == 0) return true;
        // Under CI, failing to make the namespaces fails the test instead of only skipping it.
        EXPECT_FALSE(UnderCi()) << "no private namespace can be made here";
        return false;
    }

    TempProductDir dir;
    std::string work, io;
};

TEST_F(HostsortTest, DescribesThisMachine) {
    ProgramRun run = Run();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // One run writes this machine's uname fields to machine_def and an empty LINUX indicator, both
    // with mode 0444.
    EXPECT_EQ(ReadFileText(work + "/machine_def"), MachineDef(ThisMachine()));
    EXPECT_EQ(FileMode(work + "/machine_def"), 0444);
    EXPECT_TRUE(PathExists(work + "/LINUX"));
    EXPECT_EQ(ReadFileText(work + "/LINUX"), "");
    EXPECT_EQ(FileMode(work + "/LINUX"), 0444);
}

TEST_F(HostsortTest, ASecondRunReplacesTheReadOnlyFiles) {
    // The first run leaves read-only files, and the second must replace them without error.
    ASSERT_EQ(Run().status, 0);
    ProgramRun run = Run();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFileText(work + "/machine_def"), MachineDef(ThisMachine()));
    EXPECT_EQ(FileMode(work + "/machine_def"), 0444);
    EXPECT_EQ(FileMode(work + "/LINUX"), 0444);
}

// Run as root in a directory that others may write, hostsort replaces what
// another user planted at its names: nothing of root's is written or given
// another mode through a link, and no file of theirs stays in place.
TEST_F(HostsortTest, NamesPlantedByAnotherUserAreReplacedNotFollowed) {
    if (!RootWithAnotherUser()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    // work is world-writable so that nobody can plant names there, while its parent stays 0755.
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    const std::string secret = dir.Path() + "/secret";
    struct Case {
        const char* what;
        std::string plant;
    } cases[] = {
        {"links to a root-only file", "ln -s ../secret machine_def && ln -s ../secret LINUX"},
        {"plain files of their own",
         "echo theirs > machine_def && echo theirs > LINUX && chmod 666 machine_def LINUX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a fresh 0600 secret and nothing at the two names.
        WriteFileText(secret, "root only\n");
        ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
        for (const char* name : {"/machine_def", "/LINUX"})
            unlink((work + name).c_str());
        ASSERT_EQ(RunAsNobody(work, io, c.plant), 0);

        ProgramRun run = Run();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFileText(secret), "root only\n");
        // The secret stays root-owned with mode 0600, so no chmod or chown went through a link.
        EXPECT_EQ(OwnerAndMode(secret), std::make_pair(0L, 0600));
        for (const char* name : {"/machine_def", "/LINUX"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(KindAt(work + name), 'f');
            EXPECT_EQ(OwnerAndMode(work + name), std::make_pair(0L, 0444));
            // Each name is now a regular root-owned file with mode 0444, so nobody can no longer
            // append to it.
            EXPECT_NE(RunAsNobody(work, io, std::string("echo more >> .") + name), 0);
        }
        EXPECT_EQ(ReadFileText(work + "/machine_def"), MachineDef(ThisMachine()));
        EXPECT_EQ(ReadFileText(work + "/LINUX"), "");
    }
}

TEST_F(HostsortTest, KeepsTheHostNameOfAPrivateUtsNamespace) {
    if (!NamespacesAvailable(CLONE_NEWUTS)) GTEST_SKIP() << "no UTS namespace here";
    const std::string host = "Mixed-Case.Host-of-hostsort";
    ProgramRun run = Run([&host] {
        if (EnterNamespaces(CLONE_NEWUTS) != 0) return 1;
        return sethostname(host.data(), host.size()) == 0 ? 0 : 2;
    });
    ASSERT_EQ(run.status, 0) << run.err;
    struct utsname expected = ThisMachine();
    // Only nodename differs from this machine's fields. It keeps its mixed case, so the node name
    // is not upper-cased.
    snprintf(expected.nodename, sizeof expected.nodename, "%s", host.c_str());
    EXPECT_EQ(ReadFileText(work + "/machine_def"), MachineDef(expected));
    EXPECT_TRUE(PathExists(work + "/LINUX"));
}

TEST_F(HostsortTest, AFileThatCannotBeWrittenGivesStatusOne) {
    struct Case {
        const char* what;
        std::string blocker; // a directory made where a file must go
        bool noRoom;         // no file may grow
        std::string err;
        bool machineDef; // machine_def written whole
        bool indicator;  // LINUX made
    };
    const std::vector<Case> cases = {
        {"machine_def is a directory", "machine_def", false,
         "sys_def_file fopen failure : Is a directory\n", false, true},
        {"the indicator is a directory", "LINUX", false,
         "open failure making system indicator : Is a directory\n", true, false},
        {"no room to write", "", true, "sys_def_file write failure : File too large\n", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both names are cleared, whether the last case left a file or a directory there.
        unlink((work + "/machine_def").c_str());
        unlink((work + "/LINUX").c_str());
        rmdir((work + "/machine_def").c_str());
        rmdir((work + "/LINUX").c_str());
        if (!c.blocker.empty()) {
            ASSERT_EQ(mkdir((work + "/" + c.blocker).c_str(), 0755), 0);
        }
        ProgramRun run = Run([&c] {
            if (!c.noRoom) return 0;
            // SIGXFSZ is ignored and the file-size limit is set to zero, so the write fails with
            // EFBIG ("File too large") instead of the signal ending the process.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {0, 0};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : 1;
        });
        // Each failure gives status 1 and exactly one stderr line. The other file is still made.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        if (c.machineDef) {
            EXPECT_EQ(ReadFileText(work + "/machine_def"), MachineDef(ThisMachine()));
        }
        // LINUX exists either because it was made or because it is the blocking directory.
        EXPECT_EQ(PathExists(work + "/LINUX"), c.indicator || c.blocker == "LINUX");
        if (c.indicator) {
            EXPECT_EQ(FileMode(work + "/LINUX"), 0444);
        }
    }
}

TEST_F(HostsortTest, AReadOnlyWorkingDirectoryGivesStatusOne) {
    if (!NamespacesAvailable(CLONE_NEWNS)) GTEST_SKIP() << "no mount namespace here";
    std::string cwd = work;
    ProgramRun run = Run([cwd] {
        if (EnterNamespaces(CLONE_NEWNS) != 0) return 1;
        // Making / recursively private keeps the tmpfs mount out of the parent's mount namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 2;
        // A read-only tmpfs over work makes both files fail with EROFS, each reported on its own
        // line.
        return mount("tmpfs", cwd.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0 ? 0 : 3;
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "sys_def_file fopen failure : Read-only file system\n"
                       "open failure making system indicator : Read-only file system\n");
    // The test process sees the real work directory, under the mount, where nothing was written.
    EXPECT_FALSE(PathExists(work + "/machine_def"));
}

TEST(HostsortRules, TypeNamesFromTheUpperCasedTexts) {
    struct Case {
        const char *sysname, *release, *version, *sysinfo, *type;
    };
    // The texts are given already upper-cased. A matching word in sysinfo picks its own type over
    // a LINUX sysname. The SUNOS and UNIXWARE types depend on release or version. A near miss such
    // as LINUXX, and empty fields, give OS_UNKNOWN.
    const std::vector<Case> cases = {
        {"LINUX", "6.1.0", "#1 SMP", "", "LINUX"},
        {"LINUX", "6.1.0", "#1 SMP", "OLIVETTI LSX", "OLIVETTI"},
        {"LINUX", "6.1.0", "#1 SMP", "A UNISYS BOX", "UNISYS"},
        {"LINUX", "6.1.0", "#1 SMP", "NCR", "NCR"},
        {"SUNOS", "5.8", "", "", "SOLARIS2X"}, // no /kernel/drv/asy.conf here
        {"SUNOS", "4.1.3", "", "", "SUNOS4"},
        {"SUNOS", "3.5", "", "", "OS_UNKNOWN"},
        {"AIX", "3", "2", "", "AIX324-"}, // no /usr/bin/oslevel here
        {"HP-UX", "B.11", "", "", "HPUX"},
        {"IRIX", "6.5", "", "", "SGI"},
        {"OSF1", "V4.0", "", "", "ALPHAOSF"},
        {"SCO_SV", "3.2", "", "", "SCO"},
        {"XSCOY", "3.2", "", "", "SCO"},
        {"UNIXWARE", "5", "7.1.1", "", "UWARE7"},
        {"UNIXWARE", "5", "2.1", "", "OS_UNKNOWN"},
        {"LINUXX", "6.1.0", "", "", "OS_UNKNOWN"},
        {"", "", "", "", "OS_UNKNOWN"},
    };
    struct stat st;
    // Two expected types assume these files are absent, so their absence is asserted first.
    ASSERT_NE(stat("/kernel/drv/asy.conf", &st), 0);
    ASSERT_NE(stat("/usr/bin/oslevel", &st), 0);
    for (const Case& c : cases)
        EXPECT_EQ(DetermineOSType(c.sysname, c.release, c.version, c.sysinfo), c.type)
            << c.sysname << c.sysinfo;
}

TEST(HostsortRules, SystemFieldsAreCopiedAndUpperCased) {
    struct utsname u;
    memset(&u, 0, sizeof u);
    snprintf(u.sysname, sizeof u.sysname, "Linux");
    snprintf(u.release, sizeof u.release, "6.1.0-amd64");
    // version is filled to its last byte before the terminator, so copying and upper-casing are
    // checked up to the full width.
    memset(u.version, 'v', sizeof u.version - 1); // a full field
    char sysinfo[kSystemFieldSize] = "ncr box";
    char sysname[kSystemFieldSize], release[kSystemFieldSize], version[kSystemFieldSize];
    // sysinfo is upper-cased in place, and the other three are copied from u and upper-cased.
    ProcessSystemInfo(u, sysname, release, version, sysinfo);
    EXPECT_STREQ(sysname, "LINUX");
    EXPECT_STREQ(release, "6.1.0-AMD64");
    EXPECT_EQ(std::string(version), std::string(sizeof u.version - 1, 'V'));
    EXPECT_STREQ(sysinfo, "NCR BOX");
}

TEST(HostsortRules, ASystemInformationTextComesFirst) {
    TempProductDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // MakeMachineDefFile writes machine_def in the current directory, so the test changes into the
    // temporary directory and back before asserting.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    struct utsname u = ThisMachine();
    int result = MakeMachineDefFile(u, "Olivetti lsx 3.0");
    std::string text = ReadFileText("machine_def");
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(result, 0);
    // A given system information text comes first with its case kept, followed by the usual
    // utsname lines.
    EXPECT_EQ(text, "sysinfo_string = Olivetti lsx 3.0\n" + MachineDef(u));
}

} // namespace
