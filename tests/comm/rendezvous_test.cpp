// The pipe rendezvous across two real processes: the client's steps against
// the library's FifoListener, or against a hand-made server end.
#include "comm/transport/fifo.h"
#include "comm/transport/fifoclient.h"
#include "comm/transport/fifoleftovers.h"
#include "comm/transport/fifolock.h"
#include "comm/server/fifolistener.h"
#include "comm/transport/fifonames.h"
#include "comm/transport/fifopair.h"
#include "foundation/list.h"
#include "foundation/rlock.h"
#include "tests/comm/pipe_fixture.h"
#include "tests/support/fake_clock.h"

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

using fifonames::TextOf;

// Adds the rendezvous helpers to the fixture's product directory, working directory and error log.
class RendezvousTest : public PipeDirTest {
protected:
    // The server end, accepting until one client is through or tries run out.
    static List* AcceptOne(FifoListener& listener, int tries = 8) {
        // Accept returns null when its wait ends with no client through, so it is retried; eight
        // tries by default.
        for (int i = 0; i < tries; ++i)
            if (List* l = listener.Accept()) return l;
        return nullptr;
    }
    static std::string ReadText(Stream* s, int timeoutMs) {
        char buffer[1024];
        int length = sizeof buffer;
        if (s->Read(buffer, &length, timeoutMs) != 0) return "<none>";
        return TextOf(buffer, length);
    }
    // lstat, so a link or pipe counts as existing without being followed or opened.
    bool Exists(const std::string& path) const {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
};

TEST_F(RendezvousTest, FullRendezvousAndSignOnAgainstTheListener) {
    Gate ready;
    // The server runs in a forked child so the rendezvous crosses two real processes. Its exit
    // codes 10 to 14 name the step that failed.
    Child server([&] {
        FifoListener listener;
        if (listener.GetStatus() != 0) return 10;
        // The gate opens only once the listener is up, so the client never attaches before the
        // shared pipes exist.
        ready.Open();
        std::unique_ptr<List> channels(AcceptOne(listener));
        if (!channels || channels->Count() != 2) return 11;
        // The list holds the data channel first and the alert channel last; both are deleted when
        // the child returns from any step.
        std::unique_ptr<Stream> data(static_cast<Stream*>(channels->First()));
        std::unique_ptr<Stream> alert(static_cast<Stream*>(channels->Last()));
        if (ReadText(data.get(), 10000) != "SIGN ON") return 12;
        if (data->Write("SIGNED ON") != 0) return 13;
        if (alert->Write("AN ALERT") != 0) return 14;
        return 0;
    });
    ASSERT_TRUE(ready.WaitOpen());

    FifoClientChannels ch;
    // Attach names the client's two pipes after its own pid in the pipe directory.
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    EXPECT_EQ(ch.dataPath, Pipe("d_client." + std::to_string(getpid())));
    EXPECT_EQ(ch.alertPath, Pipe("a_client." + std::to_string(getpid())));
    std::string signOnAnswer;
    // Connect runs the callback once both channels are verified and returns the callback's result,
    // here the sign-on exchange.
    int result = FifoClientConnect(&ch, [&] {
        if (ch.data->Write("SIGN ON") != 0) return 99;
        signOnAnswer = ReadText(ch.data.get(), 9000);
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(signOnAnswer, "SIGNED ON");
    // The alert is written only after the sign-on answer, so it waits on the alert channel by the
    // time it is read.
    EXPECT_EQ(ReadText(ch.alert.get(), 5000), "AN ALERT");
    EXPECT_EQ(server.Wait(), 0);

    // The server unlinked the client's names; the shared pipes stay.
    EXPECT_FALSE(Exists(ch.dataPath));
    EXPECT_FALSE(Exists(ch.alertPath));
    for (const char* name : {"pub_dlisten", "pub_alisten", "d_fifo", "a_fifo"}) EXPECT_TRUE(Exists(Pipe(name))) << name;
    // Lock files live only while an end holds them.
    EXPECT_FALSE(Exists(dir.File(".init_fifo")));
    EXPECT_FALSE(Exists(dir.File(".fifo_connect")));
    // No "Unable" line means neither end failed a lock or a connection.
    EXPECT_EQ(LogLines("Unable"), 0);
}

TEST_F(RendezvousTest, AWhenVerifiedFailureIsTheAnswer) {
    Gate ready;
    Child server([&] {
        FifoListener listener;
        ready.Open();
        std::unique_ptr<List> channels(AcceptOne(listener));
        if (!channels) return 11;
        channels->ClearAndDelete();
        return 0;
    });
    ASSERT_TRUE(ready.WaitOpen());
    FifoClientChannels ch;
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    // The server accepts and then drops the channels; the callback's own 118 comes back from
    // Connect unchanged.
    EXPECT_EQ(FifoClientConnect(&ch, [] { return 118; }), 118);
    EXPECT_EQ(server.Wait(), 0);
}

// A hand-made server end that greets each channel with the given bytes and
// reports by its exit status which answers came back (1 data, 2 alert).
int GreetingServer(const std::string& tmp, const std::string& greeting, Gate& ready) {
    // The server side is built by hand: both listen pipes and both shared reply pipes are opened
    // before the gate opens, then the client's announced data and alert paths are read.
    Fifo dl((tmp + "/pub_dlisten").c_str(), 0666), al((tmp + "/pub_alisten").c_str(), 0666);
    Fifo df((tmp + "/d_fifo").c_str(), 0666), af((tmp + "/a_fifo").c_str(), 0666);
    if (dl.Open() < 0 || al.Open() < 0 || df.Open() < 0 || af.Open() < 0) return 100;
    ready.Open();
    char b[80];
    int n = sizeof b;
    if (dl.Read(b, &n, 10000) != 0) return 101;
    std::string dpath = TextOf(b, n);
    n = sizeof b;
    if (al.Read(b, &n, 10000) != 0) return 102;
    std::string apath = TextOf(b, n);
    Fifo dc(dpath.c_str(), 0666), ac(apath.c_str(), 0666);
    if (dc.Open() < 0 || ac.Open() < 0) return 103;
    int answers = 0;
    // Raw write(2), so the greeting's bytes, NULs and all, reach the client exactly as given. The
    // reply is then waited for 1500 ms on the shared data pipe.
    if (write(dc.GetFd(), greeting.data(), greeting.size()) != static_cast<ssize_t>(greeting.size())) return 104;
    n = sizeof b;
    if (df.Read(b, &n, 1500) == 0 && TextOf(b, n) == "CLIENT_CONNECTED") answers |= 1;
    if (write(ac.GetFd(), greeting.data(), greeting.size()) != static_cast<ssize_t>(greeting.size())) return 105;
    n = sizeof b;
    if (af.Read(b, &n, 1500) == 0 && TextOf(b, n) == "CLIENT_CONNECTED") answers |= 2;
    // Bit 1 is the data answer and bit 2 the alert answer; setup failures return 100 to 105, above
    // the answers' range of 0 to 3.
    return answers;
}

struct GreetingCase {
    const char* name;
    std::string bytes;
    int result;
    int answers;
};

void PrintTo(const GreetingCase& c, std::ostream* os) { *os << c.name; }

class GreetingTest : public RendezvousTest, public ::testing::WithParamInterface<GreetingCase> {};

// The client compares the greeting up to its first NUL, ignoring case. A refusal logs one line for
// each channel, so the alert greeting is still checked after the data one is refused.
TEST_P(GreetingTest, TheClientComparesTheGreetingUpToItsFirstNulInAnyCase) {
    const GreetingCase& c = GetParam();
    Gate ready;
    std::string tmp = dir.TmpPath();
    Child server([&] { return GreetingServer(tmp, c.bytes, ready); });
    ASSERT_TRUE(ready.WaitOpen());
    FifoClientChannels ch;
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    EXPECT_EQ(FifoClientConnect(&ch), c.result);
    EXPECT_EQ(server.Wait(), c.answers);
    int refused = c.result == 0 ? 0 : 1;
    EXPECT_EQ(LogLines("Client could not verify data connection"), refused);
    EXPECT_EQ(LogLines("Client could not verify alert connection"), refused);
}

INSTANTIATE_TEST_SUITE_P(
    Greetings, GreetingTest,
    ::testing::Values(GreetingCase{"exact", std::string("SERVER_CONNECTED\0", 17), 0, 3},
                      GreetingCase{"lower_case", std::string("server_connected\0", 17), 0, 3},
                      GreetingCase{"bytes_after_nul", std::string("SERVER_CONNECTED\0trailing junk\0more", 35), 0, 3},
                      GreetingCase{"no_nul", "SERVER_CONNECTED", 0, 3},
                      GreetingCase{"longer_text", std::string("SERVER_CONNECTED!\0", 18), rc::ConnectFailed, 0},
                      GreetingCase{"eighty_bytes_no_nul", std::string(80, 'S'), rc::ConnectFailed, 0}),
    [](const ::testing::TestParamInfo<GreetingCase>& info) { return info.param.name; });

TEST_F(RendezvousTest, WithoutAServerTheClientGivesUp85AfterItsWaitsOnTheClockSeam) {
    FifoClientChannels ch;
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    // The fake clock advances on each wait instead of sleeping, so the whole give-up path costs
    // under two real seconds.
    ScopedFakeClock fake;
    long long start = fake.clock.NowMs();
    auto realStart = std::chrono::steady_clock::now();
    EXPECT_EQ(FifoClientConnect(&ch), rc::ConnectFailed);
    // One second's pause and two 5000 ms greeting reads.
    EXPECT_EQ(fake.clock.NowMs() - start, 11000);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
    EXPECT_EQ(LogLines("Client could not verify"), 0) << "a read that failed logs nothing";
    // The client's own pipe names go with the handshake, failed or not: a
    // later process of this id, of any user, finds them free.
    EXPECT_FALSE(Exists(ch.dataPath));
    EXPECT_FALSE(Exists(ch.alertPath));
}

// A server may greet on the alert channel late, counting on the client's
// second of pause: the alert read still ends a whole second plus its own
// wait after the announcement.
TEST_F(RendezvousTest, TheAlertReadGetsWhatThePauseDidNotUse) {
    FifoClientChannels ch;
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    // The test plays the server for one channel: the greeting is written into the client's own
    // data pipe before Connect, so only the alert greeting is missing.
    Fifo dc(ch.dataPath.c_str(), 0666);
    ASSERT_GE(dc.Open(), 0);
    ASSERT_EQ(dc.Write("SERVER_CONNECTED"), 0);
    ScopedFakeClock fake;
    long long start = fake.clock.NowMs();
    EXPECT_EQ(FifoClientConnect(&ch), rc::ConnectFailed);
    EXPECT_EQ(fake.clock.NowMs() - start, 6000) << "no pause, then 1000 + 5000 ms for the alert greeting";
    dc.Close();
}

TEST_F(RendezvousTest, TheTemporaryDirectoryIsMadeWithMode0744WhenMissing) {
    // With TMPDIR unset the pipe directory is .tmp under the working directory. A known umask of
    // 022 leaves mode 0744 intact (0744 & ~022 = 0744), and it is restored before any assertion
    // can return.
    unsetenv("TMPDIR");
    mode_t old = umask(022);
    FifoClientChannels ch;
    int result = FifoClientAttach(&ch);
    umask(old);
    ASSERT_EQ(result, 0);
    struct stat st;
    ASSERT_EQ(stat(dir.File(".tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0744u);
    EXPECT_EQ(ch.dataPath, dir.File(".tmp/d_client." + std::to_string(getpid())));
    // Attach also makes the shared pipes, d_fifo among them.
    EXPECT_TRUE(Exists(dir.File(".tmp/d_fifo")));
}

struct LockCase {
    const char* name;
    // The lock's path as the client uses it, relative to the working directory.
    const char* lockFile;
    int result;
    const char* logText;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class HeldLockTest : public RendezvousTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(HeldLockTest, ALockHeldByAnotherProcessForFiveSecondsEndsTheStepWithOneLogLine) {
    const LockCase& c = GetParam();
    FifoClientChannels ch;
    // Connect needs attached channels, so for the connect lock Attach runs first, before the lock
    // is held; for the init lock Attach is itself the step under test.
    if (std::string(c.lockFile) == fifonames::kConnectLock) {
        ASSERT_EQ(FifoClientAttach(&ch), 0);
    }

    Gate locked, release;
    Child holder([&] {
        RecordLock lock(c.lockFile, 0);
        // A write lock from offset 0 with length 0 covers the whole file; the child keeps it until
        // release opens.
        if (lock.Write_Lock(0, SEEK_SET, 0) < 0) return 1;
        locked.Open();
        release.WaitOpen(60);
        return 0;
    });
    ASSERT_TRUE(locked.WaitOpen());

    int result;
    // On the fake clock each one-second retry is counted in sleeps instead of spent.
    ScopedFakeClock fake;
    if (std::string(c.lockFile) == fifonames::kInitLock)
        result = FifoClientAttach(&ch);
    else
        result = FifoClientConnect(&ch);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(fake.clock.sleeps, 5) << "five one-second waits, then the client gives up";
    EXPECT_EQ(LogLines(c.logText), 1);
    // The holder is let go only after the client has given up.
    release.Open();
    EXPECT_EQ(holder.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, HeldLockTest,
    ::testing::Values(LockCase{"init", fifonames::kInitLock, rc::NoProtocol, "Unable to attach to Server"},
                      LockCase{"connect", fifonames::kConnectLock, rc::ConnectFailed,
                               "Unable to make data and alert connections"}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return info.param.name; });

// What may stand at a lock file's name in a working directory others may
// write: a link to someone's file, a plain file of another user's that
// someone holds locked, a pipe. The client's steps neither follow, truncate
// nor wait on any of them, and say why; the file linked to is left whole.
struct PlantCase {
    const char* name;
    const char* lockFile;
    // The planted object at the lock's name.
    const char* plant; // "link", "foreign", "pipe"
    const char* said;
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

class PlantedLockTest : public RendezvousTest, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(PlantedLockTest, AClientNeitherFollowsTruncatesNorWaitsOnALockFileNotItsOwn) {
    const PlantCase& c = GetParam();
    std::string plant = std::string(c.plant);
    // A victim with known content shows any write or truncation made through a link.
    dir.Write("victim", "precious");
    FifoClientChannels ch;
    if (std::string(c.lockFile) == fifonames::kConnectLock) {
        ASSERT_EQ(FifoClientAttach(&ch), 0);
    }
    Gate locked, release;
    std::unique_ptr<Child> holder;
    if (plant == "link") {
        ASSERT_EQ(symlink(dir.File("victim").c_str(), c.lockFile), 0);
    } else if (plant == "pipe") {
        ASSERT_EQ(mkfifo(c.lockFile, 0666), 0);
    } else {
        // Another user's lock file, held locked the whole time.
        dir.Write(c.lockFile, "");
        // Giving the file to uid 4242 needs privilege to change ownership.
        ASSERT_EQ(chown(c.lockFile, 4242, 4242), 0);
        holder = std::make_unique<Child>([&] {
            // The lock is taken on a descriptor of the planted file itself, not by name, so the
            // held lock is on the file the client finds.
            RecordLock lock(open(c.lockFile, O_RDWR));
            if (lock.Write_Lock(0, SEEK_SET, 0) < 0) return 1;
            locked.Open();
            release.WaitOpen(60);
            return 0;
        });
        ASSERT_TRUE(locked.WaitOpen());
    }
    ScopedFakeClock fake;
    if (std::string(c.lockFile) == fifonames::kInitLock) {
        EXPECT_EQ(FifoClientAttach(&ch), 0);
    } else {
        // There is no server here, so Connect fails once the greeting waits are over.
        EXPECT_EQ(FifoClientConnect(&ch), rc::ConnectFailed) << "no server: the greeting never comes";
    }
    // Attach sleeps never. Connect's one sleep matches the single second's pause of the no-server
    // test, so no lock wait was added.
    EXPECT_EQ(fake.clock.sleeps, std::string(c.lockFile) == fifonames::kInitLock ? 0 : 1)
        << "waited on the lock";
    EXPECT_EQ(dir.Read("victim"), "precious");
    // Each refusal logs "Lock file ", the lock's name and the reason, exactly once.
    EXPECT_EQ(LogLines(std::string("Lock file ") + c.lockFile + c.said), 1);
    struct stat st;
    EXPECT_EQ(lstat(c.lockFile, &st), 0) << "someone else's file is left where it is";
    release.Open();
    if (holder) {
        EXPECT_EQ(holder->Wait(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedLockTest,
    ::testing::Values(PlantCase{"init_link", fifonames::kInitLock, "link", " is a link: not used"},
                      PlantCase{"connect_link", fifonames::kConnectLock, "link", " is a link: not used"},
                      PlantCase{"init_foreign", fifonames::kInitLock, "foreign",
                                " belongs to another user (uid 4242): not waited on"},
                      PlantCase{"connect_foreign", fifonames::kConnectLock, "foreign",
                                " belongs to another user (uid 4242): not waited on"},
                      PlantCase{"init_pipe", fifonames::kInitLock, "pipe", " is not a plain file: not used"}),
    [](const ::testing::TestParamInfo<PlantCase>& info) { return info.param.name; });

// A lock file the client makes is its own alone, and an existing one of its
// own is not truncated.
TEST_F(RendezvousTest, ALockFileIsMadePrivateAndNeverTruncated) {
    Gate locked, release;
    Child holder([&] {
        // The child makes the init lock through RendezvousLock and keeps it held while the file is
        // inspected.
        RendezvousLock lock(fifonames::kInitLock);
        if (!lock.Usable() || lock.Hold() != 0) return 1;
        locked.Open();
        release.WaitOpen(60);
        return 0;
    });
    ASSERT_TRUE(locked.WaitOpen());
    struct stat st;
    ASSERT_EQ(stat(fifonames::kInitLock, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A lock file the client makes is a regular file with mode 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    release.Open();
    EXPECT_EQ(holder.Wait(), 0);

    // An existing lock file of this user, with known content, must keep it when a lock is built on
    // it.
    dir.Write(".fifo_connect", "kept");
    {
        RendezvousLock lock(fifonames::kConnectLock);
        EXPECT_TRUE(lock.Usable());
        EXPECT_EQ(dir.Read(".fifo_connect"), "kept");
    }
}

// A listen pipe that is full and whose reader has gone (the server died):
// the announcement fails at once rather than spinning on poll() until its
// wait is over (on the clock seam a spin would never end).
TEST_F(RendezvousTest, AFullListenPipeWhoseReaderHasGoneFailsTheAnnouncementAtOnce) {
    FifoClientChannels ch;
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    // Run in a child whose alarm(20) kills it if Connect spins; a killed child's Wait returns -1
    // and fails the check.
    Child client([&] {
        alarm(20);
        // A nonblocking reader lets the write end open at once and stands in for the server's end.
        int reader = open(Pipe("pub_dlisten").c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0 || ch.dataListen->Open() < 0) return 1;
        std::string fill(4096, 'x');
        // Writes 4096-byte blocks until a write no longer succeeds, leaving the pipe full.
        while (write(ch.dataListen->GetFd(), fill.data(), fill.size()) > 0) {
        }
        // With its only reader closed, the listen pipe is full and readerless before Connect runs.
        close(reader);
        ScopedFakeClock fake;
        return FifoClientConnect(&ch) == rc::ConnectFailed ? 0 : 2;
    });
    EXPECT_EQ(client.Wait(), 0) << "spun until killed";
}

TEST_F(RendezvousTest, ALockReleasedWithinTheWaitsLetsTheClientOn) {
    Gate locked;
    Child holder([&] {
        // The holder frees the lock after 1.5 real seconds with UnLock, not by exiting; pause()
        // then keeps it alive until the Child destructor kills it.
        RecordLock lock(fifonames::kInitLock, 0);
        if (lock.Write_Lock(0, SEEK_SET, 0) < 0) return 1;
        locked.Open();
        usleep(1500 * 1000);
        lock.UnLock(0, SEEK_SET, 0);
        pause();
        return 0;
    });
    ASSERT_TRUE(locked.WaitOpen());
    FifoClientChannels ch;
    // On the real clock the client's one-second retries find the lock free within their five
    // waits, so Attach succeeds and logs nothing.
    EXPECT_EQ(FifoClientAttach(&ch), 0);
    EXPECT_EQ(LogLines("Unable to attach to Server"), 0);
}

TEST_F(RendezvousTest, TwoClientsGetDistinctPipesAndShareTheServerPipes) {
    Gate ready;
    // Each accepted data pair must read from the shared d_fifo and write to a per-client path; the
    // two clients' paths must differ.
    Child server([&] {
        FifoListener listener;
        ready.Open();
        std::string paths[2];
        for (std::string& path : paths) {
            std::unique_ptr<List> channels(AcceptOne(listener));
            if (!channels) return 11;
            auto* data = static_cast<FifoPair*>(channels->First());
            if (std::string(data->GetReadFifo()->GetPath()) != listener.GetDirectory() + "/d_fifo") return 12;
            path = data->GetWriteFifo()->GetPath();
            channels->ClearAndDelete();
        }
        return paths[0] != paths[1] ? 0 : 13;
    });
    ASSERT_TRUE(ready.WaitOpen());
    std::string tmp = dir.TmpPath();
    for (int i = 0; i < 2; ++i) {
        // Clients run one after another, each a child of its own pid, and each checks that its
        // data pipe is named after that pid.
        Child client([&] {
            FifoClientChannels ch;
            if (FifoClientAttach(&ch) != 0) return 1;
            if (ch.dataPath != tmp + "/d_client." + std::to_string(getpid())) return 2;
            return FifoClientConnect(&ch) == 0 ? 0 : 3;
        });
        EXPECT_EQ(client.Wait(), 0) << "client " << i;
    }
    EXPECT_EQ(server.Wait(), 0);
}

TEST_F(RendezvousTest, TheClientRefusesALinkInPlaceOfItsOwnPipeAndAnnouncesNothing) {
    dir.Write("victim", "precious");
    std::string own = Pipe("d_client." + std::to_string(getpid()));
    // A link to the victim sits at the name Attach will use for this process's data pipe.
    ASSERT_EQ(symlink(dir.File("victim").c_str(), own.c_str()), 0);
    FifoClientChannels ch;
    // Attach refuses with rc::OpenFailed, leaves the victim whole and logs the taken name together
    // with advice about TMPDIR.
    EXPECT_EQ(FifoClientAttach(&ch), rc::OpenFailed);
    EXPECT_EQ(dir.Read("victim"), "precious");
    EXPECT_EQ(LogLines("Client pipe " + own + " is taken by a file that is not this client's pipe"),
              1);
    EXPECT_EQ(LogLines("set TMPDIR to a directory of your own"), 1);

    // Nothing reached the listen pipe: a 10 ms read finds rc::NothingReceived, so the refused
    // client announced nothing.
    Fifo listen(Pipe("pub_dlisten").c_str(), 0666);
    ASSERT_GE(listen.Open(), 0);
    char b[80];
    int n = sizeof b;
    EXPECT_EQ(listen.Read(b, &n, 10), rc::NothingReceived);
}

// A rogue client announcing paths straight into the listen pipes.
class AnnounceTest : public RendezvousTest {
protected:
    // An ASSERT here returns from this helper only, not from the calling test.
    void Announce(const std::string& data, const std::string& alert) {
        Fifo dl(Pipe("pub_dlisten").c_str(), 0666), al(Pipe("pub_alisten").c_str(), 0666);
        ASSERT_GE(dl.Open(), 0);
        ASSERT_GE(al.Open(), 0);
        ASSERT_EQ(dl.Write(data.c_str()), 0);
        ASSERT_EQ(al.Write(alert.c_str()), 0);
        // The listener's own descriptors keep the pipes' contents alive.
    }
};

TEST_F(AnnounceTest, TheServerRefusesALinkInPlaceOfAClientPipe) {
    dir.Write("victim", "");
    FifoListener listener;
    ASSERT_EQ(listener.GetStatus(), 0);
    // A link to the victim stands at the announced data path; the alert path is a real pipe.
    ASSERT_EQ(symlink(dir.File("victim").c_str(), Pipe("d_client.4242").c_str()), 0);
    ASSERT_EQ(mkfifo(Pipe("a_client.4242").c_str(), 0666), 0);
    Announce(Pipe("d_client.4242"), Pipe("a_client.4242"));
    ScopedFakeClock fake;
    // The listener refuses to open the client's pipes, so nothing goes through the link and one
    // line is logged.
    EXPECT_EQ(listener.Accept(), nullptr);
    EXPECT_EQ(dir.Read("victim"), "") << "nothing was written through the link";
    EXPECT_EQ(LogLines("Server: unable to open client pipes"), 1);
}

TEST_F(AnnounceTest, TheListenerFollowsNoLinkAtTheLockFilesNames) {
    dir.Write("victim", "precious");
    // Both lock names are links to the victim before the listener starts.
    ASSERT_EQ(symlink(dir.File("victim").c_str(), fifonames::kInitLock), 0);
    ASSERT_EQ(symlink(dir.File("victim").c_str(), fifonames::kConnectLock), 0);
    FifoListener listener;
    // The listener still starts with status 0 when its lock files are links.
    EXPECT_EQ(listener.GetStatus(), 0);
    ASSERT_EQ(mkfifo(Pipe("d_client.78").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo(Pipe("a_client.78").c_str(), 0666), 0);
    Announce(Pipe("d_client.78"), Pipe("a_client.78"));
    ScopedFakeClock fake;
    // No client answers the greeting, so Accept returns null on the fake clock. The victim stays
    // whole, and each lock link is logged once under its "./" name.
    EXPECT_EQ(listener.Accept(), nullptr);
    EXPECT_EQ(dir.Read("victim"), "precious");
    EXPECT_EQ(LogLines("Lock file ./.init_fifo is a link: not used"), 1);
    EXPECT_EQ(LogLines("Lock file ./.fifo_connect is a link: not used"), 1);
}

TEST_F(AnnounceTest, TheServerAcceptsOnlyClientPipePathsOfItsOwnDirectory) {
    std::string t = dir.TmpPath();
    {
        FifoListener listener;
        ASSERT_EQ(listener.GetStatus(), 0);
        struct {
            std::string data, alert;
        } cases[] = {
            {dir.File("victim"), t + "/a_client.5"},
            {"/etc/passwd", t + "/a_client.5"},
            {t + "/../d_client.5", t + "/a_client.5"},
            {t + "/d_client.5/../../victim", t + "/a_client.5"},
            {t + "/d_client.", t + "/a_client."},
            {t + "/d_client.05", t + "/a_client.05"},
            {t + "/d_client.5x", t + "/a_client.5x"},
            {t + "/d_client.5", t + "/a_client.6"},
            {t + "/a_client.5", t + "/d_client.5"},
            {t + "/d_fifo", t + "/a_fifo"},
            {"d_client.5", "a_client.5"},
        };
        // The fake clock keeps each refused Accept's wait from costing real time.
        ScopedFakeClock fake;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.data + " " + c.alert);
            Announce(c.data, c.alert);
            EXPECT_EQ(listener.Accept(), nullptr);
        }
        // Anyone may write the listen pipe: refusals are told once a period,
        // the rest counted.
        EXPECT_EQ(LogLines("Server: refused client pipe paths"), 1);
        EXPECT_FALSE(Exists(t + "/d_client.5")) << "nothing was made for a refused announcement";

        // ClientPid accepts digits after the given prefix: 4242 parses, a prefix mismatch gives
        // -1, and a ten-digit pid gives -1.
        EXPECT_EQ(listener.ClientPid(t + "/d_client.4242", "d_client"), 4242);
        EXPECT_EQ(listener.ClientPid(t + "/d_client.4242", "a_client"), -1);
        EXPECT_EQ(listener.ClientPid(t + "/d_client.1234567890", "d_client"), -1);
    }
    // Every refusal is in the count told as the listener goes (the first
    // on its own line, the other 10 in the count).
    EXPECT_EQ(LogLines(": 10 lines from 1 sender; the last of them: Server: refused client pipe paths"), 1);
}

// Descriptors this process holds open.
int OpenDescriptorCount() {
    // Counts /proc/self/fd entries, skipping "." and "..". The subtracted one is the descriptor
    // opendir itself holds during the count.
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n - 1; // the directory's own
}

TEST_F(AnnounceTest, AListenerGoneLeavesNoListenPipeOpen) {
    // Three listeners made and destroyed in turn must leave the count as it was, so each one
    // closes its listen pipe.
    int before = OpenDescriptorCount();
    for (int i = 0; i < 3; ++i) {
        FifoListener listener;
        ASSERT_EQ(listener.GetStatus(), 0);
        EXPECT_GE(listener.GetFd(), 0);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(RendezvousTest, AttachingAgainClosesTheListenPipesItReplaces) {
    FifoClientChannels ch;
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    // The count is taken before the two listen pipes are opened, so an equal count after the
    // second Attach means both were closed when replaced.
    int before = OpenDescriptorCount();
    ASSERT_GE(ch.dataListen->Open(), 0);
    ASSERT_GE(ch.alertListen->Open(), 0);
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(AnnounceTest, NothingAnnouncedMeansNoChannelsAfterTheListenWait) {
    FifoListener listener;
    ScopedFakeClock fake;
    long long start = fake.clock.NowMs();
    // With nothing announced, Accept waits 2500 ms on the fake clock and returns no channels.
    EXPECT_EQ(listener.Accept(), nullptr);
    EXPECT_EQ(fake.clock.NowMs() - start, 2500);
}

TEST_F(AnnounceTest, AClientThatNeverAnswersTheGreetingIsNotAccepted) {
    FifoListener listener;
    // Real pipes stand at the announced names, but nothing ever reads them or answers a greeting.
    ASSERT_EQ(mkfifo(Pipe("d_client.77").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo(Pipe("a_client.77").c_str(), 0666), 0);
    Announce(Pipe("d_client.77"), Pipe("a_client.77"));
    ScopedFakeClock fake;
    EXPECT_EQ(listener.Accept(), nullptr);
    // Only the alert verification failure is logged; no data-verification line appears.
    EXPECT_EQ(LogLines("Server: unable to verify alertConnection"), 1);
    EXPECT_EQ(LogLines("Server: Unable to verify dataConnection"), 0);
    EXPECT_TRUE(Exists(Pipe("d_client.77"))) << "a failed handshake leaves the client's pipes";
}

// Pipes left in the pipe directory by clients that went away in their
// handshake, and what a client of the same user sweeps of them.
class LeftoverTest : public RendezvousTest {
protected:
    // A pid that named a process a moment ago and names none now.
    static long GonePid() {
        // Forks a child that exits at once and reaps it, so the pid was in use a moment ago and
        // names no process now.
        pid_t pid = fork();
        if (pid == 0) _exit(0);
        waitpid(pid, nullptr, 0);
        return pid;
    }
    // Dated back past the age a pipe must reach before it is judged.
    static bool DateBack(const std::string& path) {
        // The access time is left alone and the modification time is set one hour back;
        // AT_SYMLINK_NOFOLLOW dates a link itself, not its target.
        struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
        return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
    }
    bool MakePipe(const std::string& path, bool old) {
        // mkfifo with mode 0600, then dated back only when old is asked for.
        return mkfifo(path.c_str(), 0600) == 0 && (!old || DateBack(path));
    }
};

enum class Made { Pipe, Link, File, Directory, Socket };
enum class PidIs { Gone, Alive, Written }; // Written: the name holds its digits itself

// One planted entry and whether the sweep is expected to remove it.
struct LeftoverCase {
    const char* what;
    const char* before; // the name up to its pid
    PidIs pid;
    const char* after; // the name after it
    Made made;
    bool otherUser; // owned by another uid
    bool read;      // a live process holds it open as a client does
    bool fresh;     // just made, not dated back
    bool removed;
};

// Only the first two entries are removable: an unread, old pipe of this user whose name is a
// client prefix followed by a gone pid written as a client writes it. Every other entry differs
// from those two by one property.
const LeftoverCase kLeftoverCases[] = {
    {"data pipe of a gone client", "d_client.", PidIs::Gone, "", Made::Pipe, false, false, false,
     true},
    {"alert pipe of a gone client", "a_client.", PidIs::Gone, "", Made::Pipe, false, false, false,
     true},
    {"read by a live client whose pid is not seen here (a pid namespace of its own)", "d_client.",
     PidIs::Gone, "", Made::Pipe, false, true, false, false},
    {"unread, of a live pid (a client between its mkfifo and its open)", "a_client.", PidIs::Alive,
     "", Made::Pipe, false, false, false, false},
    {"unread, fresh, pid not seen here (a client of its own pid namespace between mkfifo and open)",
     "d_client.", PidIs::Gone, "", Made::Pipe, false, false, true, false},
    {"another user's leftover", "d_client.", PidIs::Gone, "", Made::Pipe, true, false, false,
     false},
    {"a link to an unread pipe of this user", "d_client.", PidIs::Gone, "", Made::Link, false,
     false, false, false},
    {"a plain file", "a_client.", PidIs::Gone, "", Made::File, false, false, false, false},
    {"a directory", "d_client.", PidIs::Gone, "", Made::Directory, false, false, false, false},
    {"a socket (whose open fails as an unread pipe's does)", "a_client.", PidIs::Gone, "",
     Made::Socket, false, false, false, false},
    {"a leading zero", "d_client.0", PidIs::Gone, "", Made::Pipe, false, false, false, false},
    {"a letter after the digits", "d_client.", PidIs::Gone, "x", Made::Pipe, false, false, false,
     false},
    {"a suffix after the digits", "a_client.", PidIs::Gone, ".old", Made::Pipe, false, false, false,
     false},
    {"a sign before the digits", "d_client.-", PidIs::Gone, "", Made::Pipe, false, false, false,
     false},
    {"more digits than a client writes", "d_client.1000000007", PidIs::Written, "", Made::Pipe,
     false, false, false, false},
    {"no digits", "a_client.", PidIs::Written, "", Made::Pipe, false, false, false, false},
    {"another prefix", "x_client.", PidIs::Gone, "", Made::Pipe, false, false, false, false},
    {"the server's request pipe", "d_fifo", PidIs::Written, "", Made::Pipe, false, false, false,
     false},
};

TEST_F(LeftoverTest, OnlyUnreadOldPipesOfThisUserWhosePidIsGoneAreRemoved) {
    // The other-user case needs root to lchown; outside root it is skipped with a note, but when
    // CI is "true" the skip also fails the test.
    bool root = geteuid() == 0;
    bool ci = getenv("CI") && std::string(getenv("CI")) == "true";
    Gate never;
    // A child waiting on a gate that never opens gives a pid that stays alive for the whole sweep.
    Child alive([&] {
        never.WaitOpen(60);
        return 0;
    });
    // The link case points at this old pipe of this user, so only refusing to follow links keeps
    // it from being judged.
    ASSERT_TRUE(MakePipe(Pipe("target"), true));
    struct Entry {
        const LeftoverCase* c;
        std::string path;
        int reader = -1;
    };
    std::vector<Entry> entries;
    int expectRemoved = 0;
    for (const LeftoverCase& c : kLeftoverCases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && !root) {
            if (ci) ADD_FAILURE() << "needs root to give a pipe to another uid";
            std::printf("[ note     ] not root: \"%s\" not tried\n", c.what);
            continue;
        }
        std::string name = c.before;
        // The pid goes between the case's prefix and suffix; Written cases carry their digits in
        // the prefix itself.
        if (c.pid == PidIs::Gone) name += std::to_string(GonePid());
        if (c.pid == PidIs::Alive) name += std::to_string(alive.Pid());
        name += c.after;
        std::string path = Pipe(name);
        switch (c.made) {
        case Made::Pipe:
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            break;
        case Made::Link:
            ASSERT_EQ(symlink(Pipe("target").c_str(), path.c_str()), 0);
            break;
        case Made::File: {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            close(fd);
            break;
        }
        case Made::Directory:
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            break;
        // A socket bound at the path and then closed; its file stays for the sweep to find.
        case Made::Socket: {
            struct sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            ASSERT_LT(path.size(), sizeof address.sun_path);
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
            close(fd);
            break;
        }
        }
        if (c.otherUser) {
            // lchown changes the entry itself, so another uid owns it.
            ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
        }
        Entry m{&c, path};
        // As a client holds its own pipe: for reading and writing.
        if (c.read) {
            ASSERT_GE(m.reader = open(path.c_str(), O_RDWR | O_NONBLOCK), 0);
        }
        if (!c.fresh) {
            ASSERT_TRUE(DateBack(path));
        }
        if (c.removed) ++expectRemoved;
        entries.push_back(m);
    }

    fifoleftovers::Sweep sweep;
    // The sweep reports success and counts exactly the entries expected to go.
    EXPECT_EQ(fifoleftovers::RemoveLeftoverClientPipes(dir.TmpPath(), &sweep), 0);
    EXPECT_EQ(sweep.removed, expectRemoved);
    for (const Entry& m : entries) {
        SCOPED_TRACE(m.c->what);
        EXPECT_EQ(Exists(m.path), !m.c->removed) << m.path;
        if (m.reader < 0) continue;
        // The look at who reads it cost the reader nothing: no hang-up, no
        // end of file.
        struct pollfd p = {m.reader, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0) << "revents " << p.revents;
        char byte;
        EXPECT_EQ(read(m.reader, &byte, 1), -1);
        EXPECT_EQ(errno, EAGAIN);
        close(m.reader);
    }
    EXPECT_TRUE(Exists(Pipe("target"))) << "a link is not followed";
    never.Open();
    EXPECT_EQ(alive.Wait(), 0);
}

TEST_F(LeftoverTest, AnAttachSweepsLeftoversOfGoneClientsBeforeMakingItsOwnPipes) {
    // Two gone pids: one gets dated-back pipes, the other pipes too young to judge.
    long gone = GonePid(), young = GonePid();
    for (const char* name : {"d_client.", "a_client."}) {
        ASSERT_TRUE(MakePipe(Pipe(name + std::to_string(gone)), true));
        ASSERT_TRUE(MakePipe(Pipe(name + std::to_string(young)), false));
    }
    FifoClientChannels ch;
    // Attach sweeps first, then makes this process's own pipes, which must exist afterwards.
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    for (const char* name : {"d_client.", "a_client."}) {
        EXPECT_FALSE(Exists(Pipe(name + std::to_string(gone)))) << name;
        EXPECT_TRUE(Exists(Pipe(name + std::to_string(young)))) << name << " too young to judge";
    }
    EXPECT_TRUE(Exists(ch.dataPath));
    EXPECT_TRUE(Exists(ch.alertPath));
}

TEST_F(LeftoverTest, ASweepLooksAtABoundedNumberOfEntriesAndAMissingDirectoryFailsNothing) {
    // Three times the entry limit of plain files, none of them client pipes, fill the directory.
    for (int i = 0; i < 3 * fifoleftovers::kMaxEntries; ++i) {
        int fd = open(Pipe("n." + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    fifoleftovers::Sweep sweep;
    EXPECT_EQ(fifoleftovers::RemoveLeftoverClientPipes(dir.TmpPath(), &sweep), 0);
    // The sweep stops at kMaxEntries examined; the optional third argument lowers that bound to
    // 10.
    EXPECT_EQ(sweep.examined, fifoleftovers::kMaxEntries);
    EXPECT_EQ(fifoleftovers::RemoveLeftoverClientPipes(dir.TmpPath(), &sweep, 10), 0);
    EXPECT_EQ(sweep.examined, 10);

    // A missing directory returns rc::OpenFailed; the reused Sweep is reset on each call, so its
    // counts read zero.
    EXPECT_EQ(fifoleftovers::RemoveLeftoverClientPipes(Pipe("missing"), &sweep), rc::OpenFailed);
    EXPECT_EQ(sweep.examined, 0);
    EXPECT_EQ(sweep.removed, 0);
}

} // namespace
