// The stop-services script: started without a shell, and only when nobody
// but root (or the daemon's user) could have changed it. Runs outside the
// IPC namespace, so a file can be given to another user.
#include "linewatchd/stopsvc.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The stop-services script ------------------------------------------------------------

class StopScriptTest : public ProductDirTest {
protected:
    std::string Script(const std::string& body, mode_t mode) {
        std::string path = dir.File("stopsvc.sh");
        dir.Write("stopsvc.sh", body);
        chmod(path.c_str(), mode);
        return path;
    }
    std::string Marker() { return dir.Read("ran"); }
};

TEST_F(StopScriptTest, ATrustedScriptRunsWithoutAShell) {
    std::string path = Script("#!/bin/sh\necho $PPID > " + dir.File("ran") + "\nexit 3\n", 0755);
    EXPECT_EQ(3, RunStopScript(path.c_str(), false));
    // Started straight from the caller: no shell in between.
    EXPECT_EQ(std::to_string(getpid()) + "\n", Marker());
}

TEST_F(StopScriptTest, AScriptWithoutInterpreterLineIsReadBySh) {
    std::string path = Script("echo sh > " + dir.File("ran") + "\n", 0700);
    EXPECT_EQ(0, RunStopScript(path.c_str(), false));
    EXPECT_EQ("sh\n", Marker());
}

TEST_F(StopScriptTest, QuietErrorsSendTheScriptsErrorsAway) {
    std::string path =
        Script("#!/bin/sh\necho oops >&2\necho out > " + dir.File("ran") + "\n", 0755);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0, RunStopScript(path.c_str(), true));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("out\n", Marker());
}

std::string Refusal(const std::string& path) {
    return "linewatchd: " + path +
           " not run: it must be a regular file (not a link) owned by root or by this daemon's "
           "user, not writable by group or others, in a directory that only they can write\n";
}

TEST_F(StopScriptTest, AnUntrustedScriptIsNotRun) {
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner; // (uid_t)-1: unchanged
    } cases[] = {
        {"writable by others", 0757, static_cast<uid_t>(-1)},
        {"writable by group", 0775, static_cast<uid_t>(-1)},
        {"owned by another user", 0755, 4242},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Script("#!/bin/sh\necho ran > " + dir.File("ran") + "\n", c.mode);
        chmod(path.c_str(), c.mode);
        if (c.owner != static_cast<uid_t>(-1) &&
            chown(path.c_str(), c.owner, static_cast<gid_t>(-1)) != 0) {
            ADD_FAILURE() << "cannot give the script away (not root?)";
            continue;
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(-1, RunStopScript(path.c_str(), false));
        EXPECT_EQ(Refusal(path), ::testing::internal::GetCapturedStderr());
        EXPECT_EQ("", Marker());
        unlink(path.c_str());
    }
    // Not a regular file, and no file at all.
    std::string d = dir.File("stopdir");
    mkdir(d.c_str(), 0755);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, RunStopScript(d.c_str(), false));
    EXPECT_NE("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(-1, RunStopScript(dir.File("missing.sh").c_str(), false));
}

// The checks look at the name itself and at its directory: a link to a
// program root trusts, or a trusted script where others may replace it, is
// not run.
TEST_F(StopScriptTest, ALinkOrAScriptInADirectoryOthersCanWriteIsNotRun) {
    const std::string trusted = Script("#!/bin/sh\necho ran > " + dir.File("ran") + "\n", 0755);
    const std::string open = dir.File("open");
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::string path;
        mode_t dirMode;
    } cases[] = {
        {"a link to a trusted script", open + "/link.sh", 0755},
        {"a trusted script in a directory others can write", open + "/stopsvc.sh", 0777},
        {"a trusted script in a directory its group can write", open + "/stopsvc.sh", 0775},
        {"a trusted script in a sticky directory others can write", open + "/stopsvc.sh", 01777},
    };
    ASSERT_EQ(symlink(trusted.c_str(), cases[0].path.c_str()), 0);
    dir.Write("open/stopsvc.sh", "#!/bin/sh\necho ran > " + dir.File("ran") + "\n");
    ASSERT_EQ(chmod(cases[1].path.c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(open.c_str(), c.dirMode), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(-1, RunStopScript(c.path.c_str(), false));
        EXPECT_EQ(Refusal(c.path), ::testing::internal::GetCapturedStderr());
        EXPECT_EQ("", Marker());
    }
    // The same script, where only its owner may write, runs.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    EXPECT_EQ(0, RunStopScript(cases[1].path.c_str(), false));
    EXPECT_EQ("ran\n", Marker());
}

} // namespace
