// Pipes that clients killed in their handshake leave in the shared pipe
// directory, against pelorin-server and other local users: the server, the
// clients of two users each under a uid of their own (the test runs as
// root and drops to them), some clients in a pid namespace of their own
// sharing the directory, the directory shared and sticky. A client of the
// same user removes them as it attaches; nothing of a live client's is
// touched, nor anything of another user's.
#include "comm/transport/fifoclient.h"
#include "comm/transport/fifoleftovers.h"
#include "foundation/errlogger.h"
#include "tests/server/hostile_peer.h"
#include "tests/server/pipe_users.h"

#include <cstdarg>
#include <fstream>
#include <sys/stat.h>

// This binary is linked with the linker's --wrap of openat: a test acts
// just after the sweep's look at whether anyone reads a pipe, as another
// process may between that look and the unlink.
static std::function<void(const char* name, int result)> afterOpenat;

extern "C" int __real_openat(int dirFd, const char* path, int flags, ...);

extern "C" int __wrap_openat(int dirFd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    int result = __real_openat(dirFd, path, flags, mode);
    static bool acting = false;
    if (afterOpenat && path && !acting) {
        int error = errno;
        acting = true;
        afterOpenat(path, result);
        acting = false;
        errno = error;
    }
    return result;
}

namespace {

using namespace hostile;
using namespace pipeusers;

// One request every client makes, and what its answer holds.
constexpr const char* kRequest = "026|1|vantix|0|6|0|0|207~|";
constexpr const char* kAnswerHolds = "207~";

// A client of the client link's rendezvous, a step at a time, logging to
// the file given (in the working directory):
//   attach   its pipes made and opened: "pipes", or "failed <result>"
//   connect  announces and completes the handshake: "attached", or "failed <result>"
//   ask      one request: "answered" when its answer came, else "unanswered"
int StepClient(Lines& lines, const std::string& log) {
    ErrorLogger logger;
    logger.Set(ErrorLogger::kLogFile, log.c_str());
    FifoClientChannels ch;
    for (std::string command; !(command = lines.Read(60000)).empty();) {
        if (command == "attach") {
            int result = FifoClientAttach(&ch);
            lines.Send(result == 0 ? "pipes" : "failed " + std::to_string(result));
        } else if (command == "connect") {
            int result = FifoClientConnect(&ch, [&] {
                lines.Send("attached");
                return 0;
            });
            if (result != 0) lines.Send("failed " + std::to_string(result));
        } else if (command == "ask") {
            char buffer[8192];
            int length = sizeof buffer;
            bool answered = ch.data && ch.data->Write(kRequest) == 0 &&
                            ch.data->Read(buffer, &length, 9000) == 0 &&
                            std::string(buffer, static_cast<size_t>(length)).find(kAnswerHolds) !=
                                std::string::npos;
            lines.Send(answered ? "answered" : "unanswered");
        }
    }
    return 0;
}

class PipeLeftoversTest : public ::testing::Test {
protected:
    void SetUp() override {
        bool ci = getenv("CI") && std::string(getenv("CI")) == "true";
        if (geteuid() != 0 || !UserOf("pelorn", &serverUser_) || !OwnPidNamespacesWork()) {
            if (ci) FAIL() << "needs root, the user pelorn and pid namespaces";
            GTEST_SKIP() << "needs root, the user pelorn and pid namespaces";
        }
        ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
        ASSERT_EQ(::chmod(dir.TmpPath().c_str(), 01777), 0);
        ServerStart start;
        start.uid = serverUser_.uid;
        start.gid = serverUser_.gid;
        server_ =
            std::make_unique<ServerChild>(dir, std::vector<std::string>{"--pipes"}, 0, 0, start);
        ASSERT_TRUE(server_->Ready()) << server_->FirstLine() << "\n" << server_->Log();
    }

    // A client of the user, its log "client-<label>.err"; with ownPid, in
    // a pid namespace of its own under that pid.
    std::unique_ptr<UserChild> Client(const User& who, const std::string& label, pid_t ownPid = 0) {
        std::string log = "client-" + label + ".err";
        return std::make_unique<UserChild>(
            dir.Path(), who, [log](Lines& lines) { return StepClient(lines, log); }, ownPid);
    }
    std::string ClientLog(const std::string& label) const {
        return dir.Read("client-" + label + ".err");
    }
    static std::string Step(UserChild& c, const std::string& command, int timeoutMs = 20000) {
        c.Talk().Send(command);
        return c.Talk().Read(timeoutMs);
    }
    // Attaches all the way and is answered.
    void ExpectServed(UserChild& c, const std::string& label) {
        ASSERT_EQ(Step(c, "connect"), "attached") << server_->Log() << ClientLog(label);
        EXPECT_EQ(Step(c, "ask"), "answered") << server_->Log() << ClientLog(label);
    }

    std::string PipeOf(const char* kind, long pid) const {
        return dir.TmpPath() + "/" + kind + "." + std::to_string(pid);
    }
    // The FIFO at path, when it is one of the user's; its inode or 0.
    static ino_t PipeOfUser(const std::string& path, const User& who) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != who.uid)
            return 0;
        return st.st_ino;
    }
    // Left a while ago: past the age a pipe must reach before a sweep
    // judges it (a younger one may be a client's between its mkfifo and
    // its open).
    static void DateBack(const std::string& path) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

    // A client of the user killed during the pause after it announced its
    // pipes (after they exist, before its handshake unlinks them); the pid
    // its pipes are named with.
    long KilledInHandshake(const User& who, const std::string& label, pid_t ownPid = 0) {
        auto victim = Client(who, label, ownPid);
        long named = ownPid > 0 ? ownPid : victim->Pid();
        EXPECT_EQ(Step(*victim, "attach"), "pipes") << ClientLog(label);
        victim->Talk().Send("connect");
        usleep(300 * 1000);
        victim->Kill();
        return named;
    }

    // A pid that names no process here and that this namespace hands out
    // again only after a full round: just below the last one handed out.
    static pid_t FreePidHere() {
        std::ifstream in("/proc/sys/kernel/ns_last_pid");
        long last = 0;
        in >> last;
        for (long pid = last - 100; pid > 1000; --pid)
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                return static_cast<pid_t>(pid);
        for (long pid = 30000; pid > last; --pid)
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                return static_cast<pid_t>(pid);
        return 0;
    }

    TempProductDir dir;
    User serverUser_, userA_{4301, 4301}, userB_{4302, 4302};
    std::unique_ptr<ServerChild> server_;
};

// A client of A killed in its handshake leaves its two pipes, as does one
// of B. While two live clients of A are in their handshake (one here, one
// in a pid namespace of its own whose pid names no process here), A's next
// client attaches: A's leftovers are gone, B's stay, and so do unread
// pipes of A named with the pid of another user's process; the live
// clients' pipes are the same pipes still and both complete their attach.
TEST_F(PipeLeftoversTest, AClientKilledInItsHandshakeLeavesPipesItsUsersNextClientRemoves) {
    auto live = Client(userA_, "live");
    ASSERT_EQ(Step(*live, "attach"), "pipes") << ClientLog("live");
    pid_t ownPid = FreePidHere();
    ASSERT_GT(ownPid, 0);
    auto liveApart = Client(userA_, "live-apart", ownPid);
    ASSERT_EQ(Step(*liveApart, "attach"), "pipes") << ClientLog("live-apart");

    long goneA = KilledInHandshake(userA_, "gone-a");
    long goneB = KilledInHandshake(userB_, "gone-b");
    ino_t liveInodes[4] = {};
    int at = 0;
    for (const char* kind : {"d_client", "a_client"}) {
        ASSERT_NE(PipeOfUser(PipeOf(kind, goneA), userA_), 0u)
            << kind << " of the killed client of A";
        ASSERT_NE(PipeOfUser(PipeOf(kind, goneB), userB_), 0u)
            << kind << " of the killed client of B";
        for (long pid : {goneA, goneB, static_cast<long>(live->Pid()), static_cast<long>(ownPid)})
            DateBack(PipeOf(kind, pid));
        liveInodes[at++] = PipeOfUser(PipeOf(kind, live->Pid()), userA_);
        liveInodes[at++] = PipeOfUser(PipeOf(kind, ownPid), userA_);
    }
    for (ino_t inode : liveInodes)
        ASSERT_NE(inode, 0u);
    // Unread pipes of A named with the pid of a process of another user
    // (the server): A cannot tell that process from a client of its own.
    long others = server_->Pid();
    for (const char* kind : {"d_client", "a_client"}) {
        ASSERT_EQ(mkfifo(PipeOf(kind, others).c_str(), 0600), 0);
        ASSERT_EQ(lchown(PipeOf(kind, others).c_str(), userA_.uid, userA_.gid), 0);
        DateBack(PipeOf(kind, others));
    }

    auto next = Client(userA_, "next");
    ASSERT_EQ(Step(*next, "attach"), "pipes") << ClientLog("next");
    at = 0;
    for (const char* kind : {"d_client", "a_client"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(PipeOfUser(PipeOf(kind, goneA), userA_), 0u) << "A's leftover";
        EXPECT_NE(PipeOfUser(PipeOf(kind, goneB), userB_), 0u) << "B's leftover";
        EXPECT_NE(PipeOfUser(PipeOf(kind, others), userA_), 0u)
            << "named with another user's process";
        EXPECT_EQ(PipeOfUser(PipeOf(kind, live->Pid()), userA_), liveInodes[at++])
            << "the live client's";
        EXPECT_EQ(PipeOfUser(PipeOf(kind, ownPid), userA_), liveInodes[at++])
            << "the live client's of a pid namespace of its own";
    }
    ExpectServed(*next, "next");
    ExpectServed(*live, "live");
    ExpectServed(*liveApart, "live-apart");
}

// A's client killed in its handshake named its pipes with a pid that a
// client of B then gets (each in a pid namespace of its own, so the pid is
// the test's to choose): B's client is refused the names until A's next
// client has attached, then attaches and is served.
TEST_F(PipeLeftoversTest,
       AnotherUsersClientOfTheLeftoversPidAttachesOnceTheirOwnersClientCameBack) {
    pid_t pid = FreePidHere();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(KilledInHandshake(userA_, "gone-a", pid), pid);
    for (const char* kind : {"d_client", "a_client"}) {
        ASSERT_NE(PipeOfUser(PipeOf(kind, pid), userA_), 0u) << kind;
        DateBack(PipeOf(kind, pid));
    }

    auto refused = Client(userB_, "b-refused", pid);
    EXPECT_EQ(Step(*refused, "attach"), "failed " + std::to_string(rc::OpenFailed));
    EXPECT_NE(ClientLog("b-refused").find("is taken by a file that is not this client's pipe"),
              std::string::npos)
        << ClientLog("b-refused");
    refused->Kill();
    EXPECT_NE(PipeOfUser(PipeOf("d_client", pid), userA_), 0u)
        << "B's client leaves A's pipes alone";

    auto owner = Client(userA_, "a-next");
    ASSERT_EQ(Step(*owner, "attach"), "pipes") << ClientLog("a-next");
    ExpectServed(*owner, "a-next");
    for (const char* kind : {"d_client", "a_client"})
        EXPECT_EQ(PipeOfUser(PipeOf(kind, pid), userA_), 0u) << kind;

    auto later = Client(userB_, "b-later", pid);
    ASSERT_EQ(Step(*later, "attach"), "pipes") << ClientLog("b-later");
    ExpectServed(*later, "b-later");
}

// The sweep judges a pipe, then unlinks its name: a client of this user
// that gets the gone client's pid in between makes its pipe anew under the
// name and holds it open. That pipe stays.
TEST(LeftoverSweepRace, APipeMadeAnewUnderAJudgedNameBeforeItsUnlinkStays) {
    TempProductDir dir;
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    std::string name = "d_client." + std::to_string(gone), path = dir.TmpPath() + "/" + name;
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    struct stat old;
    ASSERT_EQ(lstat(path.c_str(), &old), 0);

    int reader = -1;
    bool acted = false;
    afterOpenat = [&](const char* opened, int result) {
        // The look at the old pipe found no reader (once).
        if (acted || name != opened || result >= 0 || errno != ENXIO) return;
        acted = unlink(path.c_str()) == 0 && mkfifo(path.c_str(), 0600) == 0;
        reader = open(path.c_str(), O_RDWR | O_NONBLOCK);
    };
    fifoleftovers::Sweep sweep;
    EXPECT_EQ(fifoleftovers::RemoveLeftoverClientPipes(dir.TmpPath(), &sweep), 0);
    afterOpenat = nullptr;
    ASSERT_TRUE(acted);
    ASSERT_GE(reader, 0);
    struct stat now;
    ASSERT_EQ(lstat(path.c_str(), &now), 0) << "the new pipe was unlinked";
    // The name holds the new pipe (its inode number may be the old one's).
    EXPECT_GT(now.st_mtime, old.st_mtime);
    EXPECT_EQ(sweep.removed, 0);
    close(reader);
}

} // namespace
