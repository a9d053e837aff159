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
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ("linewatchd: " + path +
                      " not run: it must be a regular file owned by root or by this daemon's user, "
                      "not writable by "
                      "group or others\n",
                  err);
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

} // namespace
