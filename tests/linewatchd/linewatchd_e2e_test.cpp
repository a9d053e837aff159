// The daemon for real: started on a pseudo-terminal whose master side plays
// the loop-back cable (echoing, silent, garbled, over-long or cut), with the
// carrier-detect line scripted, its status word read from the System V
// segment, stopped by its signals.
#include "tests/linewatchd/private_ipc_namespace.h"
#include "tests/serial/program_run.h"
#include "tests/support/product_dir.h"
#include "tests/support/pty_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A test that changes a setting of IPC does so in a namespace of its own and
// puts it back: the namespace the binary runs in keeps every one.
class IpcSettingsKept : public ::testing::Environment {
public:
    void SetUp() override { before_ = IpcSettings(); }
    void TearDown() override { EXPECT_EQ(before_, IpcSettings()); }

private:
    std::string before_;
};
const auto* const kIpcSettingsKept = ::testing::AddGlobalTestEnvironment(new IpcSettingsKept);

// The segment's two words, or false when there is no segment for the key.
bool ReadWords(key_t key, int words[2]) {
    int id = shmget(key, 0, 0);
    if (id < 0) return false;
    void* at = shmat(id, nullptr, SHM_RDONLY);
    if (at == reinterpret_cast<void*>(-1)) return false;
    memcpy(words, at, 2 * sizeof(int));
    shmdt(at);
    return true;
}

bool SegmentExists(key_t key) {
    return shmget(key, 0, 0) >= 0;
}

// Waits for status word 0 to show value.
bool WaitForStatus(key_t key, int value, int timeoutMs = 15000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        int words[2];
        if (ReadWords(key, words) && words[0] == value) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Waits for a child of the test (daemons are adopted by it) other than the
// ones listed to end; its pid and status.
std::pair<pid_t, int> WaitForOtherChild(const std::vector<pid_t>& others, int timeoutMs = 30000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0 && std::find(others.begin(), others.end(), pid) == others.end())
            return {pid, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
        std::this_thread::sleep_for(10ms);
    }
    return {-1, -1};
}

uid_t NobodyUid() {
    const struct passwd* pw = getpwnam("nobody");
    return pw ? pw->pw_uid : static_cast<uid_t>(-1);
}

// The attacks need another user beside root, as CI has them.
bool RootWithNobody() {
    if (geteuid() == 0 && NobodyUid() != static_cast<uid_t>(-1)) return true;
    const char* ci = getenv("CI");
    EXPECT_FALSE(ci && std::string(ci) == "true") << "needs root and the user nobody";
    return false;
}

// A segment made under the key by a process of that user, and handed by it
// to the owner given (as a creator may), else left its own: its id, or -1.
int MakeSegmentAs(uid_t uid, key_t key, size_t size, int mode,
                  uid_t owner = static_cast<uid_t>(-1)) {
    // Looked up before the fork: the test has threads.
    const struct passwd* pw = getpwuid(uid);
    gid_t gid = pw ? pw->pw_gid : static_cast<gid_t>(uid);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (uid != 0 && (setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)) _exit(1);
        int id = shmget(key, size, IPC_CREAT | IPC_EXCL | mode);
        if (id < 0) _exit(2);
        if (owner == static_cast<uid_t>(-1)) _exit(0);
        // Set whole: a segment of mode 0 cannot be read back by its creator.
        struct shmid_ds ds;
        memset(&ds, 0, sizeof ds);
        ds.shm_perm.uid = owner;
        ds.shm_perm.gid = gid;
        ds.shm_perm.mode = static_cast<unsigned short>(mode);
        _exit(shmctl(id, IPC_SET, &ds) == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return shmget(key, 0, 0);
}

// The helper of other_user.cpp as the user nobody, through setpriv; with
// setUid as a set-uid program of root's that nobody started (real uid
// nobody's, effective uid root's).
std::unique_ptr<ProgramRun> AsOtherUser(const std::vector<std::string>& args, bool setUid = false) {
    std::string uid = std::to_string(NobodyUid());
    std::vector<std::string> all = {setUid ? "--ruid" : "--reuid",
                                    uid,
                                    setUid ? "--rgid" : "--regid",
                                    uid,
                                    "--clear-groups",
                                    OTHER_USER};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<ProgramRun>("/usr/bin/setpriv", all);
}

// Waits for the program's output to end with the text.
bool WaitForOutput(const ProgramRun& run, const std::string& text, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        std::string out = run.Out();
        if (out.size() >= text.size() &&
            out.compare(out.size() - text.size(), text.size(), text) == 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// A symbolic link at name to target, as the user nobody planted it.
int PlantLink(const std::string& target, const std::string& name) {
    if (symlink(target.c_str(), name.c_str()) != 0) return -1;
    return lchown(name.c_str(), NobodyUid(), static_cast<gid_t>(-1));
}

// Whether every signal sent to the process has been taken (none pending).
bool SignalTaken(pid_t pid, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        std::string status = ReadWholeFile("/proc/" + std::to_string(pid) + "/status");
        if (status.find("\nSigPnd:\t0000000000000000\n") != std::string::npos &&
            status.find("\nShdPnd:\t0000000000000000\n") != std::string::npos)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class Daemon : public ::testing::Test {
protected:
    void SetUp() override {
        // Daemons outlive the process that started them; the test adopts
        // them, so it can wait for them and read their exit status.
        ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
        ASSERT_TRUE(peer.Ok());
        peer.SetResponder(PtyPeer::LoopBack());
        key = static_cast<key_t>(0x4c560000 + (getpid() & 0xffff));
        SetCarrier(false);
    }
    void TearDown() override {
        if (pid > 0 && kill(pid, 0) == 0) {
            kill(pid, SIGKILL);
            WaitForProcess(pid, 5000);
        }
        int id = shmget(key, 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }

    void SetCarrier(bool on) {
        std::string temp = dir.File("modem.new");
        dir.Write("modem.new", std::to_string(on ? TIOCM_CAR | TIOCM_DSR : TIOCM_DSR) + "\n");
        rename(temp.c_str(), dir.File("modem").c_str());
    }
    ProgramOptions Options() {
        return ProgramOptions{dir.Path(), {"PELORIN_TEST_MODEM_LINES=" + dir.File("modem")}};
    }

    // Starts the daemon; the launching process ends at once with 0.
    std::unique_ptr<ProgramRun> Start(const std::string& port,
                                      const std::vector<std::string>& env = {}) {
        ProgramOptions options = Options();
        options.env.insert(options.env.end(), env.begin(), env.end());
        auto run = std::make_unique<ProgramRun>(
            LINEWATCHD_E2E, std::vector<std::string>{port, std::to_string(key)}, options);
        EXPECT_EQ(0, run->Wait(10000));
        return run;
    }
    // The daemon's pid from its pid file (once it is another than before).
    pid_t PidFromFile(int timeoutMs = 10000, pid_t before = -1) {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            std::string text = dir.Read("linewatchd.pid");
            if (!text.empty() && text.back() == '\n' && std::stoi(text) != before)
                return static_cast<pid_t>(std::stoi(text));
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    // Starts the daemon held still at one call (gate_seam.cpp) with the gate
    // directory made afresh under the test's directory.
    std::unique_ptr<ProgramRun> StartHeld(const std::string& gate, const std::string& at) {
        for (const char* name : {"paused", "go"})
            unlink(dir.File(gate + "/" + name).c_str());
        mkdir(dir.File(gate).c_str(), 0700);
        ProgramOptions options = Options();
        options.env.push_back("PELORIN_TEST_GATE=" + dir.File(gate));
        options.env.push_back("PELORIN_TEST_GATE_AT=" + at);
        auto run = std::make_unique<ProgramRun>(
            LINEWATCHD_E2E, std::vector<std::string>{peer.SlavePath(), std::to_string(key)},
            options);
        EXPECT_EQ(0, run->Wait(10000));
        return run;
    }
    // The pid of the start held at the gate, once it is there; -1 if it never is.
    pid_t HeldAt(const std::string& gate) {
        for (int waited = 0; waited < 10000; waited += 10) {
            std::string text = dir.Read(gate + "/paused");
            if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stoi(text));
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    void Release(const std::string& gate) { dir.Write(gate + "/go", ""); }
    // A start that was to end at once but did not (WaitForOtherChild found
    // none) runs on as a daemon: ended here, so the next case starts clean.
    void EndIfItRuns(const std::pair<pid_t, int>& ended) {
        if (ended.first >= 0) return;
        pid_t running = PidFromFile(1000);
        if (running > 0 && kill(running, SIGKILL) == 0) WaitForProcess(running, 5000);
    }

    // A stop-services script that notes its parent.
    void InstallStopScript(mode_t mode) {
        dir.Write("stopsvc.sh",
                  "#!/bin/sh\necho $PPID > " + dir.File("stopped") + "\necho noise >&2\n");
        chmod(dir.File("stopsvc.sh").c_str(), mode);
    }

    TempProductDir dir;
    PtyPeer peer;
    key_t key = 0;
    pid_t pid = -1;
};

TEST_F(Daemon, StatusWordFollowsTheLineUntilStopped) {
    auto run = Start(peer.SlavePath());
    pid = PidFromFile();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(std::to_string(pid) + "\n", dir.Read("linewatchd.pid"));

    // Without carrier detect the daemon waits in the open: status 3.
    ASSERT_TRUE(WaitForStatus(key, 3));
    std::this_thread::sleep_for(300ms);
    int words[2] = {-1, -1};
    ASSERT_TRUE(ReadWords(key, words));
    EXPECT_EQ(3, words[0]);
    EXPECT_EQ(0, words[1]);
    struct shmid_ds ds;
    ASSERT_EQ(0, shmctl(shmget(key, 0, 0), IPC_STAT, &ds));
    EXPECT_EQ(0u, ds.shm_perm.mode & 0777);
    EXPECT_EQ(8u, ds.shm_segsz);

    SetCarrier(true);
    EXPECT_TRUE(WaitForStatus(key, 0));
    peer.SetResponder(PtyPeer::Silent());
    EXPECT_TRUE(WaitForStatus(key, 1));
    peer.SetResponder(PtyPeer::LoopBack());
    EXPECT_TRUE(WaitForStatus(key, 0));
    // The probes are "ABC" and its terminator; the checks sent "Y" twice.
    std::string sent = peer.Received();
    EXPECT_EQ("YY", sent.substr(0, 2));
    EXPECT_EQ(std::string("ABC\0ABC\0", 8), sent.substr(2, 8));

    ASSERT_EQ(0, kill(pid, SIGTERM));
    EXPECT_EQ(255, WaitForProcess(pid, 10000));
    pid = -1;
    EXPECT_FALSE(SegmentExists(key));
    int id = -1;
    ASSERT_EQ(1, sscanf(run->Out().c_str(), "linewatchd shmid = %d\n", &id));
    EXPECT_EQ("", run->Err());
    // The checks raised carrier detect in the modem word and dropped it again.
    std::string raised = std::to_string(TIOCM_DTR | TIOCM_RTS | TIOCM_CAR | TIOCM_DSR) + "\n";
    std::string dropped = std::to_string(TIOCM_DTR | TIOCM_RTS | TIOCM_DSR) + "\n";
    EXPECT_EQ(raised + dropped + raised + dropped, ReadWholeFile(dir.File("modem") + ".set"));
}

TEST_F(Daemon, EitherSignalStopsItWhileItWaitsForCarrier) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        auto run = Start(peer.SlavePath());
        pid = PidFromFile();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForStatus(key, 3));
        std::this_thread::sleep_for(200ms);
        ASSERT_EQ(0, kill(pid, sig));
        EXPECT_EQ(255, WaitForProcess(pid, 10000));
        pid = -1;
        EXPECT_FALSE(SegmentExists(key));
        unlink(dir.File("linewatchd.pid").c_str());
    }
}

// A stop request that comes after the daemon last looked for one but before
// its wait for carrier detect began: held there (gate_seam.cpp), signalled,
// its handler run, then let on into the wait, it still ends.
TEST_F(Daemon, EitherSignalJustBeforeTheWaitForCarrierStillStopsIt) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        auto run = StartHeld("gate", "block:1");
        pid = HeldAt("gate");
        ASSERT_GT(pid, 0) << run->Err();
        ASSERT_TRUE(WaitForStatus(key, 3));
        ASSERT_EQ(0, kill(pid, sig));
        ASSERT_TRUE(SignalTaken(pid));
        Release("gate");
        EXPECT_EQ(255, WaitForProcess(pid, 10000));
        pid = -1;
        EXPECT_FALSE(SegmentExists(key));
        unlink(dir.File("linewatchd.pid").c_str());
    }
}

TEST_F(Daemon, ASecondInstanceIsRefusedByTheLock) {
    auto first = Start(peer.SlavePath());
    pid = PidFromFile();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForStatus(key, 3));

    auto second = Start(peer.SlavePath());
    auto ended = WaitForOtherChild({pid});
    EXPECT_EQ(255, ended.second);
    EXPECT_EQ("Instance of linewatchd detected already running with pid " + std::to_string(pid) +
                  ". Quitting.\n",
              second->Err());
    EXPECT_EQ("", second->Out());
    // The first runs on, with its pid in the file and its segment.
    EXPECT_EQ(0, kill(pid, 0));
    EXPECT_EQ(std::to_string(pid) + "\n", dir.Read("linewatchd.pid"));
    SetCarrier(true);
    EXPECT_TRUE(WaitForStatus(key, 0));
}

TEST_F(Daemon, APortThatDoesNotLoopBackRunsTheStopScriptWithoutAShell) {
    InstallStopScript(0755);
    peer.SetResponder([](char) { return std::string("N"); });
    auto run = Start(peer.SlavePath());
    pid_t daemon = PidFromFile();
    auto ended = WaitForOtherChild({});
    EXPECT_EQ(daemon, ended.first);
    EXPECT_EQ(255, ended.second);
    EXPECT_EQ(peer.SlavePath() + " does not seem to be a modem control port. Qutting.\n",
              run->Err());
    // The script's parent is the daemon itself, and its errors went nowhere.
    EXPECT_EQ(std::to_string(daemon) + "\n", dir.Read("stopped"));
    EXPECT_FALSE(SegmentExists(key));
}

TEST_F(Daemon, AStopScriptOthersCanWriteIsNotRun) {
    InstallStopScript(0777);
    chmod(dir.File("stopsvc.sh").c_str(), 0777);
    peer.SetResponder([](char) { return std::string("\xff"); });
    auto run = Start(peer.SlavePath());
    auto ended = WaitForOtherChild({});
    EXPECT_EQ(255, ended.second);
    EXPECT_EQ(peer.SlavePath() + " does not seem to be a modem control port. Qutting.\n" +
                  "linewatchd: ./stopsvc.sh not run: it must be a regular file (not a link) owned "
                  "by root or by this daemon's user, not writable by group or others, in a "
                  "directory that only they can write\n",
              run->Err());
    EXPECT_EQ("", dir.Read("stopped"));
}

TEST_F(Daemon, ASilentPortIsGivenTenSecondsPerCheck) {
    peer.SetResponder(PtyPeer::Silent());
    auto start = std::chrono::steady_clock::now();
    auto run = Start(peer.SlavePath());
    auto ended = WaitForOtherChild({}, 60000);
    EXPECT_EQ(255, ended.second);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 18s);
    EXPECT_EQ(peer.SlavePath() + " does not seem to be a modem control port. Qutting.\n",
              run->Err());
    EXPECT_EQ("YY", peer.Received());
    EXPECT_FALSE(SegmentExists(key));
}

TEST_F(Daemon, ASegmentThatCannotBeMadeRunsTheStopScript) {
    InstallStopScript(0700);
    // No segment of 8 bytes may be made: a limit of the host's own making,
    // set in a namespace of the test's own alone, and put back.
    PrivateIpcNamespace ns;
    ASSERT_TRUE(ns.Ok()) << ns.Error();
    ASSERT_TRUE(ns.Set("shmmax", "4")) << "not root in the IPC namespace";
    auto run = Start(peer.SlavePath());
    auto ended = WaitForOtherChild({});
    EXPECT_EQ(255, ended.second);
    EXPECT_EQ("linewatchd shmid = -1\n", run->Out());
    EXPECT_EQ("linewatchd shmget error : Invalid argument\nerrno = 22\n"
              "linewatchd unable to init shared memory. Quitting.\nnoise\n",
              run->Err());
    EXPECT_NE("", dir.Read("stopped"));
    EXPECT_EQ("", peer.Received()); // the port was never touched
}

// A limit that leaves no room for the daemon's segment even without other
// users' segments (the host's own setting of 0, or one its own user's
// segments fill) is no attack: the daemon names the setting and stops the
// services as for any other failure.
TEST_F(Daemon, ALimitOfTheHostsOwnMakingIsNamedAndRunsTheStopScript) {
    InstallStopScript(0700);
    struct Case {
        const char* name;
        const char* setting;
        const char* value;
        int ownSegments; // of one page each, made by root first
        const char* limit;
        bool oldKernel; // one without SHM_STAT_ANY, where SHM_STAT reads the segments
    } cases[] = {
        {"no segments at all", "shmmni", "0", 0,
         "the system's limit on shared memory segments (kernel.shmmni = 0, 0 in use)", false},
        {"no shared pages at all", "shmall", "0", 0,
         "the system's limit on shared memory pages (kernel.shmall = 0, 0 in use)", false},
        {"segments that root's own fill", "shmmni", "2", 2,
         "the system's limit on shared memory segments (kernel.shmmni = 2, 2 in use)", false},
        {"pages that root's own fill", "shmall", "1", 1,
         "the system's limit on shared memory pages (kernel.shmall = 1, 1 in use)", false},
        {"segments that root's own fill, on an older kernel", "shmmni", "2", 2,
         "the system's limit on shared memory segments (kernel.shmmni = 2, 2 in use)", true},
        {"pages that root's own fill, on an older kernel", "shmall", "1", 1,
         "the system's limit on shared memory pages (kernel.shmall = 1, 1 in use)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(dir.File("stopped").c_str());
        PrivateIpcNamespace ns;
        ASSERT_TRUE(ns.Ok()) << ns.Error();
        ASSERT_TRUE(ns.Set(c.setting, c.value)) << "not root in the IPC namespace";
        for (int i = 0; i < c.ownSegments; ++i)
            ASSERT_GE(shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600), 0);

        auto run =
            Start(peer.SlavePath(),
                  c.oldKernel ? std::vector<std::string>{"PELORIN_TEST_WITHOUT_SHM_STAT_ANY=1"}
                              : std::vector<std::string>{});
        auto ended = WaitForOtherChild({});
        EXPECT_EQ(255, ended.second);
        EXPECT_EQ("linewatchd shmid = -1\n", run->Out());
        EXPECT_EQ("linewatchd shmget error : No space left on device\nerrno = 28\n"
                  "linewatchd unable to init shared memory: " +
                      std::string(c.limit) +
                      " leaves no room for its segment even without other users' segments: a "
                      "setting of this host's to raise. Quitting.\nnoise\n",
                  run->Err());
        EXPECT_NE("", dir.Read("stopped"));
        EXPECT_FALSE(SegmentExists(key));
        EXPECT_EQ("", peer.Received());
        unlink(dir.File("linewatchd.pid").c_str());
    }
}

// Every segment in the caller's IPC namespace: whether each has that
// creator and that owner.
bool EverySegmentIs(uid_t creator, uid_t owner) {
    struct shm_info info;
    int highest = shmctl(0, SHM_INFO, reinterpret_cast<struct shmid_ds*>(&info));
    int seen = 0;
    for (int index = 0; index <= highest; ++index) {
        struct shmid_ds ds;
        if (shmctl(index, SHM_STAT, &ds) < 0) continue;
        if (ds.shm_perm.cuid != creator || ds.shm_perm.uid != owner) return false;
        ++seen;
    }
    return seen > 0;
}

// Any local user can use up a limit that every user of the system draws on:
// the daemon names the limit and ends, and stops none of the host's services
// at that user's will. Segments that user made and then handed to root are
// still that user's doing, not the daemon's own kind.
TEST_F(Daemon, ASharedLimitAnotherUserUsedUpStopsNoServices) {
    if (!RootWithNobody()) GTEST_SKIP() << "needs root and the user nobody";
    InstallStopScript(0700);
    struct Case {
        const char* name;
        const char* setting; // changed in the test's namespace first, or null
        const char* value;
        const char* segmentSize;
        bool givenToRoot;  // each segment's owner set to root by the user who made it
        const char* limit; // the text that names it, "%s" for the setting's value
    } cases[] = {
        {"every segment, in one-byte segments", nullptr, nullptr, "1", false,
         "the system's limit on shared memory segments (kernel.shmmni = %s, %s in use)"},
        {"every shared page", "shmall", "16", "4096", false,
         "the system's limit on shared memory pages (kernel.shmall = %s, %s in use)"},
        {"every segment, in segments given to root", "shmmni", "64", "1", true,
         "the system's limit on shared memory segments (kernel.shmmni = %s, %s in use)"},
        {"every shared page, in segments given to root", "shmall", "16", "4096", true,
         "the system's limit on shared memory pages (kernel.shmall = %s, %s in use)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateIpcNamespace ns;
        ASSERT_TRUE(ns.Ok()) << ns.Error();
        if (c.setting) {
            ASSERT_TRUE(ns.Set(c.setting, c.value));
        }
        std::vector<std::string> fillArgs = {"fill", c.segmentSize};
        if (c.givenToRoot) fillArgs.push_back("root");
        auto fill = AsOtherUser(fillArgs);
        fill->Wait();
        ASSERT_NE(std::string::npos, fill->Out().find("shmget: No space left on device"))
            << fill->Out() << fill->Err();
        EXPECT_TRUE(EverySegmentIs(NobodyUid(), c.givenToRoot ? 0 : NobodyUid()));
        std::string value = ns.Get(c.setting ? c.setting : "shmmni");
        char limit[256];
        snprintf(limit, sizeof limit, c.limit, value.c_str(), value.c_str());

        auto run = Start(peer.SlavePath());
        auto ended = WaitForOtherChild({});
        EXPECT_EQ(255, ended.second);
        EXPECT_EQ("linewatchd shmid = -1\n", run->Out());
        EXPECT_EQ("linewatchd shmget error : No space left on device\nerrno = 28\n"
                  "linewatchd unable to init shared memory: " +
                      std::string(limit) +
                      " is used up, which any local user can do; the services are not "
                      "stopped. Quitting.\n",
                  run->Err());
        EXPECT_EQ("", dir.Read("stopped"));
        EXPECT_FALSE(SegmentExists(key));
        EXPECT_EQ("", peer.Received());
    }
}

// Another local user (or a careless one of ours) may take the key first, as
// it shows in ps: the daemon uses only a segment it could have made itself,
// leaves any other alone, and does not stop the host's services for it.
TEST_F(Daemon, AKeyTakenByASegmentItDidNotMakeIsRefusedAndLeftAlone) {
    if (!RootWithNobody()) GTEST_SKIP() << "needs root and the user nobody";
    InstallStopScript(0700);
    struct Case {
        const char* name;
        bool nobody;
        size_t size;
        int mode;
        bool givenToRoot; // its owner set to root by the user who made it
    } cases[] = {
        {"another user's, as the daemon makes it but open to all", true, 8, 0666, false},
        {"another user's, of one byte", true, 1, 0600, false},
        {"another user's, exactly as the daemon makes it", true, 8, 0, false},
        {"another user's, exactly as the daemon makes it, given to root", true, 8, 0, true},
        {"root's, open to all", false, 8, 0666, false},
        {"root's, of another size", false, 16, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int id = MakeSegmentAs(c.nobody ? NobodyUid() : 0, key, c.size, c.mode,
                               c.givenToRoot ? 0 : static_cast<uid_t>(-1));
        ASSERT_GE(id, 0);
        auto run = Start(peer.SlavePath());
        auto ended = WaitForOtherChild({});
        EndIfItRuns(ended);
        EXPECT_EQ(255, ended.second);
        struct shmid_ds ds;
        ASSERT_EQ(0, shmctl(id, IPC_STAT, &ds));
        char mode[8];
        snprintf(mode, sizeof mode, "%03o", c.mode);
        std::string creator = std::to_string(c.nobody ? NobodyUid() : 0);
        std::string owner = c.givenToRoot ? "0" : creator;
        EXPECT_EQ("linewatchd: shared memory key " + std::to_string(key) +
                      " is taken by a segment this daemon did not make (id " + std::to_string(id) +
                      ", creator uid " + creator + ", owner uid " + owner + ", " +
                      std::to_string(c.size) + " bytes, mode " + mode + "); remove it (ipcrm -m " +
                      std::to_string(id) + ") or choose another key. Quitting.\n",
                  run->Err());
        // Left as it was: same segment, same owner, nothing written, nobody attached.
        EXPECT_EQ(id, shmget(key, 0, 0));
        EXPECT_EQ(c.size, ds.shm_segsz);
        EXPECT_EQ(0u, ds.shm_nattch);
        EXPECT_EQ(0, ds.shm_lpid);
        EXPECT_EQ("", dir.Read("stopped"));
        EXPECT_EQ("", peer.Received());
        shmctl(id, IPC_RMID, nullptr);
    }
}

// A segment the daemon left behind (it was killed) is its own: used again.
TEST_F(Daemon, ItsOwnSegmentLeftFromAnEarlierRunIsUsed) {
    int id = MakeSegmentAs(0, key, 8, 0);
    ASSERT_GE(id, 0);
    auto run = Start(peer.SlavePath());
    pid = PidFromFile();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitForStatus(key, 3));
    EXPECT_EQ(id, shmget(key, 0, 0));
    ASSERT_EQ(0, kill(pid, SIGTERM));
    EXPECT_EQ(255, WaitForProcess(pid, 10000));
    pid = -1;
    EXPECT_FALSE(SegmentExists(key));
    EXPECT_EQ("linewatchd shmid = " + std::to_string(id) + "\n", run->Out());
}

// The pid file and the stop script live in the working directory, which may
// be one that others can write: a link planted there neither makes root's
// file take the pid nor runs a program of root's, and a plain file that
// another user put at the lock or pid file's name (open to that user, who
// may read or lock it at will) is not taken for the daemon's own.
TEST_F(Daemon, LinksOrOtherUsersFilesPlantedInItsDirectoryAreNotTaken) {
    if (!RootWithNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::string secret = dir.File("secret");
    dir.Write("secret", "root only\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    struct Planted {
        const char* name;
        const char* what; // the file, as its message names it
        bool link;        // else a plain file of the user nobody's
    } planted[] = {
        {"a link at the lock file", "lock", true},
        {"a link at the pid file", "pid", true},
        {"another user's plain file at the lock file", "lock", false},
        {"another user's plain file at the pid file", "pid", false},
    };
    // Each message names the file as what it is.
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.name);
        for (const char* old : {"linewatchd.lock", "linewatchd.pid"})
            unlink(dir.File(old).c_str());
        const std::string name = std::string("linewatchd.") + p.what;
        const std::string path = dir.File(name);
        if (p.link) {
            ASSERT_EQ(0, PlantLink(secret, path));
        } else {
            dir.Write(name, "planted\n");
            ASSERT_EQ(0, chown(path.c_str(), NobodyUid(), static_cast<gid_t>(-1)));
            ASSERT_EQ(0, chmod(path.c_str(), 0644));
        }
        auto first = Start(peer.SlavePath());
        auto ended = WaitForOtherChild({});
        EndIfItRuns(ended);
        EXPECT_EQ(255, ended.second);
        EXPECT_EQ("Error opening " + std::string(p.what) + " file " + name +
                      ": refused, it is not a plain file of this user's (a link, or another "
                      "user's file); remove it and start again\n"
                      "Error opening " +
                      name + " file. Quitting.",
                  first->Err());
        EXPECT_EQ("root only\n", dir.Read("secret"));
        if (!p.link) {
            // Left as that user made it: nothing written, nothing narrowed.
            struct stat st;
            ASSERT_EQ(0, lstat(path.c_str(), &st));
            EXPECT_EQ(NobodyUid(), st.st_uid);
            EXPECT_EQ(0644u, st.st_mode & 07777);
            EXPECT_EQ("planted\n", dir.Read(name));
        }
        EXPECT_FALSE(SegmentExists(key));
        unlink(path.c_str());
    }

    // A program of root's that the stop script's name is made to point to.
    const std::string program = dir.File("rootprog");
    dir.Write("rootprog", "#!/bin/sh\necho ran > " + dir.File("stopped") + "\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    ASSERT_EQ(0, PlantLink(program, dir.File("stopsvc.sh")));
    peer.SetResponder([](char) { return std::string("N"); });
    auto second = Start(peer.SlavePath());
    auto ended = WaitForOtherChild({});
    EXPECT_EQ(255, ended.second);
    EXPECT_NE(std::string::npos, second->Err().find("linewatchd: ./stopsvc.sh not run"));
    EXPECT_EQ("", dir.Read("stopped"));
    EXPECT_EQ("root only\n", dir.Read("secret"));
    EXPECT_FALSE(SegmentExists(key));
}

// The lock file and the pid file are the daemon's alone from the moment each
// is made: another user opens neither, so takes no lock on them. A start held
// (gate_seam.cpp) right after the open that makes one finds it so already; a
// file made open to others and narrowed after would be open to whoever came
// in between.
TEST_F(Daemon, AnotherUserCannotOpenItsLockOrPidFile) {
    if (!RootWithNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::vector<std::string> both = {"linewatchd.pid", "linewatchd.lock"};
    auto onlyOurs = [&](const std::string& name) {
        SCOPED_TRACE(name);
        struct stat st;
        ASSERT_EQ(0, lstat(dir.File(name).c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_EQ(0u, st.st_uid);
        auto other = AsOtherUser({"lock", dir.File(name), "posix"});
        EXPECT_EQ(1, other->Wait(10000));
        EXPECT_EQ("open: Permission denied\n", other->Out());
    };
    for (const std::string& made : both) {
        SCOPED_TRACE("held as " + made + " is made");
        for (const std::string& name : both)
            unlink(dir.File(name).c_str());
        // A umask that leaves new files readable by others: only the mode the
        // open itself gives keeps them out.
        mode_t umaskBefore = umask(022);
        auto run = StartHeld("gate", "open:" + made + ":1");
        umask(umaskBefore);
        pid_t held = HeldAt("gate");
        ASSERT_GT(held, 0) << run->Err();
        onlyOurs(made);
        Release("gate");
        pid = PidFromFile();
        ASSERT_EQ(held, pid) << run->Err();
        EXPECT_TRUE(WaitForStatus(key, 3));
        for (const std::string& name : both)
            onlyOurs(name);
        ASSERT_EQ(0, kill(pid, SIGTERM));
        EXPECT_EQ(255, WaitForProcess(pid, 10000));
        pid = -1;
    }
}

// The names in the directory that begin with "linewatchd", sorted.
std::vector<std::string> DaemonFilesIn(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("linewatchd", 0) == 0) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A lock or pid file that an older start (or an administrator's touch) left
// open to others is narrowed to the daemon's user alone as it starts.
TEST_F(Daemon, AnOlderLockOrPidFileOpenToOthersIsNarrowed) {
    const std::vector<std::string> both = {"linewatchd.lock", "linewatchd.pid"};
    struct Case {
        const char* name;
        std::vector<std::string> older; // made with mode 0644 before the start
    } cases[] = {
        {"the pid file", {"linewatchd.pid"}},
        {"the lock file", {"linewatchd.lock"}},
        {"both", both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : c.older) {
            dir.Write(name, "");
            ASSERT_EQ(0, chmod(dir.File(name).c_str(), 0644));
        }
        auto run = Start(peer.SlavePath());
        pid = PidFromFile();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(WaitForStatus(key, 3));
        for (const std::string& name : both) {
            struct stat st;
            ASSERT_EQ(0, lstat(dir.File(name).c_str(), &st)) << name;
            EXPECT_EQ(0600u, st.st_mode & 07777) << name;
        }
        EXPECT_EQ("", run->Err());
        ASSERT_EQ(0, kill(pid, SIGTERM));
        EXPECT_EQ(255, WaitForProcess(pid, 10000));
        pid = -1;
        for (const std::string& name : both)
            unlink(dir.File(name).c_str());
    }
}

// A pid file that an older start left open to all, or a lock file that an
// administrator made open to all (a touch), may be locked by another user at
// any time, even as a daemon stops: that lock keeps no daemon out, the
// daemon says why it takes a fresh file, and the daemon that starts still
// keeps a second one out.
TEST_F(Daemon, AnotherUsersLockOnTheLockOrPidFileNeverKeepsItFromStarting) {
    if (!RootWithNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string marker = dir.File("marker");
    const std::string pidTaken = "linewatchd: linewatchd.pid is locked by a process that is not "
                                 "this daemon's user's; a fresh pid file takes its place\n";
    const std::string lockNamed = "linewatchd: linewatchd.lock is locked by a process that is "
                                  "not this daemon's user's (pid %d); a fresh lock file takes "
                                  "its place\n";
    const std::string lockUnnamed =
        "linewatchd: linewatchd.lock is locked by a process that may belong to another user: the "
        "lock names no process; a fresh lock file takes its place\n";
    struct Case {
        const char* name;
        const char* file; // the one open to others and locked
        const char* kind;
        bool setUid;
        bool asItStops;
    } cases[] = {
        {"a process lock on the pid file", "linewatchd.pid", "posix", false, false},
        {"an open file description lock on the pid file", "linewatchd.pid", "ofd", false, false},
        {"the lock of a set-uid program that user started on the pid file", "linewatchd.pid",
         "posix", true, false},
        {"a lock on the pid file taken as the daemon stops", "linewatchd.pid", "posix", false,
         true},
        {"a process lock on the lock file", "linewatchd.lock", "posix", false, false},
        {"an open file description lock on the lock file", "linewatchd.lock", "ofd", false, false},
        {"the lock of a set-uid program that user started on the lock file", "linewatchd.lock",
         "posix", true, false},
        {"a process lock on the lock file taken as the daemon stops", "linewatchd.lock", "posix",
         false, true},
        {"an open file description lock on the lock file taken as the daemon stops",
         "linewatchd.lock", "ofd", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool lockFile = std::string(c.file) == "linewatchd.lock";
        const std::string path = dir.File(c.file);
        unlink(marker.c_str());
        // A lock file starts afresh, with no pid file beside it.
        if (lockFile) unlink(dir.File("linewatchd.pid").c_str());
        unlink(path.c_str());
        dir.Write(c.file, "");
        ASSERT_EQ(0, chmod(path.c_str(), 0644));
        std::vector<std::string> args = {"lock", path, c.kind};
        if (c.asItStops) args.push_back(marker);
        auto other = AsOtherUser(args, c.setUid);
        pid_t stopped = -1;
        if (c.asItStops) {
            // Opened while the file was open to all; locked once a daemon
            // that narrowed it stops.
            ASSERT_TRUE(WaitForOutput(*other, "opened\n")) << other->Out();
            auto first = Start(peer.SlavePath());
            pid = PidFromFile();
            stopped = pid;
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(WaitForStatus(key, 3));
            EXPECT_EQ("", first->Err());
            dir.Write("marker", "");
            ASSERT_TRUE(WaitForOutput(*other, "waiting\n")) << other->Out();
            ASSERT_EQ(0, kill(pid, SIGTERM));
            EXPECT_EQ(255, WaitForProcess(pid, 10000));
            pid = -1;
        }
        ASSERT_TRUE(WaitForOutput(*other, "locked\n")) << other->Out();

        auto run = Start(peer.SlavePath());
        pid = PidFromFile(10000, stopped);
        ASSERT_GT(pid, 0) << run->Err();
        EXPECT_TRUE(WaitForStatus(key, 3));
        char named[256];
        snprintf(named, sizeof named, lockNamed.c_str(), static_cast<int>(other->Pid()));
        EXPECT_EQ(!lockFile                      ? pidTaken
                  : std::string(c.kind) == "ofd" ? lockUnnamed
                                                 : std::string(named),
                  run->Err());
        struct stat st;
        ASSERT_EQ(0, lstat(path.c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_EQ(0u, st.st_uid);

        auto second = Start(peer.SlavePath());
        auto ended = WaitForOtherChild({pid, other->Pid()});
        EXPECT_EQ(255, ended.second);
        EXPECT_EQ("Instance of linewatchd detected already running with pid " +
                      std::to_string(pid) + ". Quitting.\n",
                  second->Err());
        EXPECT_EQ(std::to_string(pid) + "\n", dir.Read("linewatchd.pid"));
        EXPECT_EQ(0, kill(pid, 0));

        ASSERT_EQ(0, kill(pid, SIGTERM));
        EXPECT_EQ(255, WaitForProcess(pid, 10000));
        pid = -1;
        // Nothing is left beside the lock file but the pid file.
        EXPECT_EQ((std::vector<std::string>{"linewatchd.lock", "linewatchd.pid"}),
                  DaemonFilesIn(dir.Path()));
    }
}

// Starts that race for a lock file another user holds a lock on: one of them
// puts a fresh lock file in its place and runs, every other one is kept out
// by a daemon of its own user and says so; no two run.
TEST_F(Daemon, StartsAtOnceOnALockFileAnotherUserHoldsLeaveOneDaemon) {
    if (!RootWithNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    constexpr int kStarts = 16;
    const std::string lockFile = dir.File("linewatchd.lock");
    // Made before the forks: the test has threads.
    std::vector<std::string> argText = {LINEWATCHD_E2E, peer.SlavePath(), std::to_string(key)};
    std::vector<std::string> envText = Options().env;
    for (char** e = environ; *e; ++e)
        envText.push_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : argText)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    for (std::string& e : envText)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<std::string> errFiles;
    for (int i = 0; i < kStarts; ++i)
        errFiles.push_back(dir.File("err" + std::to_string(i)));

    for (const char* kind : {"posix", "ofd", "posix", "ofd", "posix", "ofd", "posix", "ofd"}) {
        SCOPED_TRACE(kind);
        unlink(dir.File("linewatchd.pid").c_str());
        unlink(lockFile.c_str());
        dir.Write("linewatchd.lock", "");
        ASSERT_EQ(0, chmod(lockFile.c_str(), 0644));
        auto other = AsOtherUser({"lock", lockFile, kind});
        ASSERT_TRUE(WaitForOutput(*other, "locked\n")) << other->Out();

        // Every start waits at one gate, opened for all at once.
        int gate[2];
        ASSERT_EQ(0, pipe2(gate, O_CLOEXEC));
        std::vector<pid_t> starts;
        for (int i = 0; i < kStarts; ++i) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(gate[1]);
                int err = open(errFiles[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
                if (err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0 ||
                    chdir(dir.Path().c_str()) != 0)
                    _exit(100);
                char c;
                while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
                }
                execve(argv[0], argv.data(), envp.data());
                _exit(101);
            }
            starts.push_back(child);
        }
        close(gate[0]);
        close(gate[1]);
        for (pid_t start : starts)
            EXPECT_EQ(0, WaitForProcess(start, 10000));

        pid = PidFromFile();
        ASSERT_GT(pid, 0);
        for (int i = 1; i < kStarts; ++i) {
            auto ended = WaitForOtherChild({pid, other->Pid()});
            EXPECT_EQ(255, ended.second);
        }
        EXPECT_TRUE(WaitForStatus(key, 3));
        EXPECT_EQ(0, kill(pid, 0));
        int replaced = 0, refused = 0;
        std::string said;
        for (const std::string& file : errFiles) {
            std::string err = ReadWholeFile(file);
            said += err;
            if (err.find("a fresh lock file takes its place\n") != std::string::npos) ++replaced;
            if (err.find("Instance of linewatchd detected already running with pid ") !=
                std::string::npos)
                ++refused;
        }
        EXPECT_EQ(1, replaced) << said;
        EXPECT_EQ(kStarts - 1, refused) << said;

        ASSERT_EQ(0, kill(pid, SIGTERM));
        EXPECT_EQ(255, WaitForProcess(pid, 10000));
        pid = -1;
        EXPECT_EQ((std::vector<std::string>{"linewatchd.lock", "linewatchd.pid"}),
                  DaemonFilesIn(dir.Path()));
    }
}

// A start held still at one call (gate_seam.cpp) while the lock file changes
// under it, as it does when another start replaces it at that moment: what
// the start looked at before is looked at again, and one daemon runs.
TEST_F(Daemon, ALockFileThatChangesUnderAStartIsLookedAtAgain) {
    if (!RootWithNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string lockFile = dir.File("linewatchd.lock");
    auto moveAway = [&](const std::string& name) {
        return rename(dir.File(name).c_str(), dir.File("away-" + name).c_str()) == 0;
    };
    pid_t first = -1;
    std::unique_ptr<ProgramRun> firstRun;
    // A daemon that starts meanwhile takes a fresh lock file.
    auto startFirst = [&] {
        firstRun = Start(peer.SlavePath());
        first = PidFromFile();
        return first > 0 && WaitForStatus(key, 3);
    };
    struct Case {
        const char* name;
        const char* at; // where the start is held
        bool otherUsersLock;
        std::function<bool()> meanwhile;
        bool runs; // else refused by the daemon that started meanwhile
    } cases[] = {
        {"the lock file replaced as the start opened it", "open:linewatchd.lock:1", false,
         [&] { return unlink(lockFile.c_str()) == 0 && startFirst(); }, false},
        // The pid file is moved out of the way too, so that the lock file
        // alone keeps the second start out.
        {"the lock file replaced before the start locked it", "lock:1", false,
         [&] { return moveAway("linewatchd.lock") && startFirst() && moveAway("linewatchd.pid"); },
         false},
        {"the fresh lock file dropped before the start locked it", "lock:3", true,
         [&] { return unlink(dir.File("linewatchd.lock.new").c_str()) == 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name :
             {"linewatchd.lock", "linewatchd.pid", "away-linewatchd.lock", "away-linewatchd.pid"})
            unlink(dir.File(name).c_str());
        dir.Write("linewatchd.lock", "");
        ASSERT_EQ(0, chmod(lockFile.c_str(), 0644));
        std::unique_ptr<ProgramRun> other;
        if (c.otherUsersLock) {
            other = AsOtherUser({"lock", lockFile, "posix"});
            ASSERT_TRUE(WaitForOutput(*other, "locked\n")) << other->Out();
        }
        auto held = StartHeld("gate", c.at);
        const ProgramRun& run = *held;
        ASSERT_GT(HeldAt("gate"), 0) << run.Err();
        first = -1;
        ASSERT_TRUE(c.meanwhile());
        Release("gate");

        std::vector<pid_t> others = {first};
        if (other) others.push_back(other->Pid());
        if (c.runs) {
            pid = PidFromFile();
            ASSERT_GT(pid, 0) << run.Err();
            EXPECT_TRUE(WaitForStatus(key, 3));
            EXPECT_EQ("linewatchd: linewatchd.lock is locked by a process that is not this "
                      "daemon's user's (pid " +
                          std::to_string(other->Pid()) + "); a fresh lock file takes its place\n",
                      run.Err());
        } else {
            auto ended = WaitForOtherChild(others);
            EXPECT_EQ(255, ended.second);
            EXPECT_EQ("Instance of linewatchd detected already running with pid " +
                          std::to_string(first) + ". Quitting.\n",
                      run.Err());
            EXPECT_EQ(0, kill(first, 0));
            pid = first;
        }
        ASSERT_EQ(0, kill(pid, SIGTERM));
        EXPECT_EQ(255, WaitForProcess(pid, 10000));
        pid = -1;
    }
}

// A start that holds "linewatchd.lock.new" as it replaces the lock file and
// ends just as another start looks at it is no other user's: the other
// start looks again, and runs in its place.
TEST_F(Daemon, AStartThatEndsAsAnotherLooksAtItIsNoOtherUsers) {
    if (!RootWithNobody()) GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string lockFile = dir.File("linewatchd.lock");
    dir.Write("linewatchd.lock", "");
    ASSERT_EQ(0, chmod(lockFile.c_str(), 0644));
    auto other = AsOtherUser({"lock", lockFile, "posix"});
    ASSERT_TRUE(WaitForOutput(*other, "locked\n")) << other->Out();

    // The first start is held once it holds the fresh file's lock, as it
    // looks at the lock file again; the second once it has found that lock.
    auto first = StartHeld("gate1", "lock:5");
    pid_t holding = HeldAt("gate1");
    ASSERT_GT(holding, 0) << first->Err();
    auto second = StartHeld("gate2", "lock-after:3");
    ASSERT_GT(HeldAt("gate2"), 0) << second->Err();
    ASSERT_EQ(0, kill(holding, SIGKILL));
    EXPECT_EQ(128 + SIGKILL, WaitForProcess(holding, 10000));
    Release("gate2");

    pid = PidFromFile();
    ASSERT_GT(pid, 0) << second->Err();
    EXPECT_TRUE(WaitForStatus(key, 3));
    EXPECT_EQ("linewatchd: linewatchd.lock is locked by a process that is not this daemon's "
              "user's (pid " +
                  std::to_string(other->Pid()) + "); a fresh lock file takes its place\n",
              second->Err());
    EXPECT_EQ((std::vector<std::string>{"linewatchd.lock", "linewatchd.pid"}),
              DaemonFilesIn(dir.Path()));
}

TEST_F(Daemon, HostileLinesCountAsFailures) {
    struct Case {
        const char* name;
        PtyPeer::Responder line;
    } cases[] = {
        {"three of four bytes",
         [](char c) { return c == '\0' ? std::string() : std::string(1, c); }},
        {"over-long", [](char c) { return std::string(1, c) + "0123456789"; }},
        {"garbage",
         [](char c) { return c == 'A' ? std::string("\x1b\xff\x7f", 3) : std::string(); }},
    };
    auto run = Start(peer.SlavePath());
    pid = PidFromFile();
    ASSERT_GT(pid, 0);
    SetCarrier(true);
    ASSERT_TRUE(WaitForStatus(key, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.SetResponder(c.line);
        EXPECT_TRUE(WaitForStatus(key, 1));
        peer.SetResponder(PtyPeer::LoopBack());
        EXPECT_TRUE(WaitForStatus(key, 0));
    }
}

TEST_F(Daemon, ALineThatStopsTheOutputShowsThreeUntilItResumes) {
    auto run = Start(peer.SlavePath());
    pid = PidFromFile();
    ASSERT_GT(pid, 0);
    SetCarrier(true);
    ASSERT_TRUE(WaitForStatus(key, 0));
    // XOFF: the port takes no more output, so the probe cannot be written.
    peer.SetResponder([](char) { return std::string("\x13"); });
    EXPECT_TRUE(WaitForStatus(key, 3));
    peer.SetResponder(PtyPeer::LoopBack());
    peer.Send("\x11"); // XON
    EXPECT_TRUE(WaitForStatus(key, 0));
}

TEST_F(Daemon, ACutLineEndsTheDaemonAndRemovesTheSegment) {
    auto run = Start(peer.SlavePath());
    pid = PidFromFile();
    ASSERT_GT(pid, 0);
    SetCarrier(true);
    ASSERT_TRUE(WaitForStatus(key, 0));
    peer.Hangup();
    EXPECT_EQ(255, WaitForProcess(pid, 15000));
    pid = -1;
    EXPECT_FALSE(SegmentExists(key));
}

// Bad calls: refused before the daemon forks, so no pid file appears.
TEST(LinewatchdUsage, BadCallsAreRefusedBeforeTheFork) {
    TempProductDir dir;
    const std::string keyText =
        "Error: linewatchd shared memory key must be a decimal number other than 0\nExiting.";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "Error: linewatchd requires a portname as an argument\nExiting."},
        {{"/dev/ttyS0"}, "Error: linewatchd requires a shared memory key as an argument\nExiting."},
        {{"/dev/ttyS0", "0"}, keyText},
        {{"/dev/ttyS0", "abc"}, keyText},
        {{"/dev/ttyS0", "12x"}, keyText},
        {{"/dev/ttyS0", ""}, keyText},
        {{"/dev/ttyS0", "99999999999"}, keyText},
    };
    for (const Case& c : cases) {
        ProgramResult r = RunProgram(LINEWATCHD, c.args, ProgramOptions{dir.Path(), {}});
        EXPECT_EQ(255, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
    EXPECT_EQ("", dir.Read("linewatchd.pid"));
}

// A port that does not exist or is no terminal fails the check: the daemon
// ends after its segment is made, and removes it.
TEST(LinewatchdUsage, APortThatIsMissingOrNoTerminalEndsTheDaemonWithoutASegment) {
    ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
    for (const std::string& port : {std::string("/dev/no-such-port"), std::string("/dev/null")}) {
        SCOPED_TRACE(port);
        TempProductDir dir;
        key_t key = static_cast<key_t>(0x4c550000 + (getpid() & 0xffff));
        ProgramRun run(LINEWATCHD, {port, std::to_string(key)}, ProgramOptions{dir.Path(), {}});
        EXPECT_EQ(0, run.Wait());
        auto ended = WaitForOtherChild({});
        EXPECT_EQ(255, ended.second);
        EXPECT_EQ(port + " does not seem to be a modem control port. Qutting.\n", run.Err());
        EXPECT_FALSE(SegmentExists(key));
    }
}

} // namespace
