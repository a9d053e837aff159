/*
 * Tests System, which execs a program directly, with no shell, and returns its pid without waiting
 * for it. Each case runs inside RunInChild, and the child's exit status carries the result back to
 * the test. The started program is not left as the caller's child, so children that must collect
 * it are made subreapers through Reaper, and WaitProgram turns the outcome into the program's own
 * status or one of the k* codes.
 */
#include "foundation/utils.h"
#include "tests/foundation/forked.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

// Statuses a test child reports besides the started program's own.
constexpr int kNotStarted = 200, kNotOurs = 201, kKilled = 202, kLeftChild = 203, kStarted = 204;

// Waits for a program that System started; the caller must be a subreaper.
int WaitProgram(int pid) {
    // A pid of zero or less means System started nothing.
    if (pid <= 0) return kNotStarted;
    int status = 0;
    // Waits again when a signal interrupts; any other failure means the pid is not a child this
    // process can reap.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return kNotOurs;
    }
    // A program ended by a signal reports kKilled instead of an exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
}

// stderrFile lets a test read what the child writes to stderr; the empty default gives no file
// name.
ChildOptions Reaper(const std::string& err = "") {
    ChildOptions o;
    o.subreaper = true;
    o.stderrFile = err;
    return o;
}

// Expands the array into separate variadic arguments and adds the terminating nullptr that System
// expects.
template <size_t N, size_t... I>
int SystemWith(const char* program, const std::array<const char*, N>& args, std::index_sequence<I...>) {
    return System(RunAsCaller, program, args[I]..., nullptr);
}

// sh -c SCRIPT OUT then fill: N arguments in all.
template <size_t N> int SystemWithArgs(const std::string& script, const std::string& out) {
    std::array<const char*, N> args;
    args.fill("x");
    args[0] = "-c";
    args[1] = script.c_str();
    args[2] = out.c_str();
    return SystemWith<N>("/bin/sh", args, std::make_index_sequence<N>());
}

TEST_F(ProductDirTest, SystemPassesArgumentsUntouchedWithoutAShell) {
    const std::string out = dir.File("out");
    int status = RunInChild(
        [&] {
            // The metacharacters and the empty string reach the program verbatim; the script
            // shifts the output path off $1 and prints each remaining argument followed by |.
            return WaitProgram(System(RunAsCaller, "/bin/sh", "-c", "o=$1; shift; printf '%s|' \"$@\" > \"$o\"",
                                      "sh", out.c_str(), "a", "b c", "$HOME;`x`", "", nullptr));
        },
        Reaper());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.Read("out"), "a|b c|$HOME;`x`||");
}

TEST(System, FindsTheProgramInPathAndHandsBackItsPid) {
    // A bare name is looked up in PATH; status 1 comes from false itself, which shows the returned
    // pid is the program's.
    int status = RunInChild([] { return WaitProgram(System(RunAsCaller, "false", nullptr)); }, Reaper());
    EXPECT_EQ(status, 1); // false's own status: the pid was the program's
}

// When exec fails, the child writes the message to stderr and exits with 127.
TEST_F(ProductDirTest, FailedExecEndsTheChildWith127) {
    ChildOptions options = Reaper(dir.File("err"));
    int status = RunInChild(
        [] { return WaitProgram(System(RunAsCaller, "/no/such/program", "arg", nullptr)); }, options);
    EXPECT_EQ(status, 127);
    EXPECT_EQ(dir.Read("err"), "execvp error : No such file or directory\n");
}

TEST(System, LeavesNoChildBehind) {
    // Without a subreaper the programs belong to init at once: this process has
    // no child left to reap, neither the middle one nor a zombie.
    int status = RunInChild([] {
        for (int i = 0; i < 20; ++i) {
            if (System(RunAsCaller, "/bin/true", nullptr) <= 0) return kNotStarted;
        }
        if (System(RunAsCaller, "/no/such/program", nullptr) <= 0) return kNotStarted;
        errno = 0;
        if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) return kLeftChild;
        return 0;
    }, {false, "/dev/null", ""});
    EXPECT_EQ(status, 0);
}

TEST(System, DoesNotWaitForTheProgram) {
    int status = RunInChild(
        [] {
            int pid = System(RunAsCaller, "/bin/sleep", "30", nullptr);
            if (pid <= 0) return kNotStarted;
            // Still running when System has returned.
            if (waitpid(pid, nullptr, WNOHANG) != 0) return kLeftChild;
            // Kills the program so WaitProgram returns promptly with kKilled.
            kill(pid, SIGKILL);
            return WaitProgram(pid);
        },
        Reaper());
    EXPECT_EQ(status, kKilled);
}

// 48 arguments are accepted, giving 48 - 3 = 45 parameters; with 49, System returns -1 with E2BIG
// before creating any process, so no output file appears.
TEST_F(ProductDirTest, ArgumentCountIsBoundedAt48) {
    const std::string out = dir.File("count");
    const std::string script = "echo $# > \"$0\"";
    // 48 arguments: "-c", the script, its $0 and 45 more.
    int status = RunInChild([&] { return WaitProgram(SystemWithArgs<48>(script, out)); }, Reaper());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.Read("count"), "45\n");

    Remove(out.c_str());
    status = RunInChild(
        [&] {
            errno = 0;
            if (SystemWithArgs<49>(script, out) != -1 || errno != E2BIG) return kStarted;
            // Nothing was started either.
            if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) return kLeftChild;
            return 0;
        },
        Reaper());
    EXPECT_EQ(status, 0);
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

// A null program is refused in the calling process itself, with no child involved.
TEST(System, NullProgramIsRefused) {
    errno = 0;
    EXPECT_EQ(System(RunAsCaller, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

// Runs only where switching to the product user must fail; the child then exits with 126 after a
// "setuid error: " message, and touch never creates the marker.
TEST_F(ProductDirTest, FailedDropToTheProductUserNeverRunsTheProgram) {
    const int uid = GetPelornUid();
    if (uid >= 0 && (geteuid() == 0 || static_cast<uid_t>(uid) == geteuid()))
        GTEST_SKIP() << "the product user exists and the drop would succeed here";
    const std::string marker = dir.File("ran");
    int status = RunInChild(
        [&] { return WaitProgram(System(RunAsProduct, "/usr/bin/touch", marker.c_str(), nullptr)); },
        Reaper(dir.File("err")));
    EXPECT_EQ(status, 126);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the program ran as the caller";
    EXPECT_EQ(dir.Read("err").rfind("setuid error: ", 0), 0u) << dir.Read("err");
}

TEST_F(ProductDirTest, DropToTheProductUserRunsAsThatUser) {
    const int uid = GetPelornUid();
    if (uid < 0 || geteuid() != 0) GTEST_SKIP() << "needs the product user and root";
    const std::string out = dir.File("id");
    // The program runs as the product user, so the directory is opened to all users to let it
    // write its output.
    chmod(dir.Path().c_str(), 0777);
    int status = RunInChild(
        [&] {
            return WaitProgram(System(RunAsProduct, "/bin/sh", "-c", "id -u > \"$0\"", out.c_str(), nullptr));
        },
        Reaper());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.Read("id"), std::to_string(uid) + "\n");
}

} // namespace
