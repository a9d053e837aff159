// Single named pipes and pipe pairs on real FIFOs in a temporary directory.
#include "comm/transport/fifo.h"
#include "comm/transport/fifopair.h"
#include "comm/transport/fifonames.h"
#include "comm/server/listener.h"
#include "tests/comm/pipe_fixture.h"
#include "tests/support/fake_clock.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Fixture alias, so these tests share the pipe directory that PipeDirTest provides through
// Pipe(name) and dir.
class FifoTest : public PipeDirTest {};

// Uses lstat, so a symbolic link reports its own mode and not its target's; a path that cannot be
// read gives 0, which fails every S_ISFIFO and permission check.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode;
}

// Each Write sends its text plus the terminating NUL, so "hello" and "world" put 12 bytes in the
// pipe. The first read is offered 3 and takes "hel". The second read is offered 32 and takes the
// remaining 9: "lo", NUL, "world", NUL.
TEST_F(FifoTest, MessagesTravelWithTheirNulAndReadsStayWithinTheRoomOffered) {
    Fifo f(Pipe("p").c_str(), 0666);
    ASSERT_GE(f.Open(), 0);
    EXPECT_EQ(f.IsClosed(), 0);
    ASSERT_EQ(f.Write("hello"), 0);
    ASSERT_EQ(f.Write("world"), 0);

    char buffer[32];
    std::memset(buffer, 'X', sizeof buffer);
    int length = 3;
    // length is in and out: it goes in as the room offered and comes back as the number of bytes
    // read.
    ASSERT_EQ(f.Read(buffer, &length, 100), 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(buffer[3], 'X') << "a read writes no more than it was offered";

    length = sizeof buffer;
    ASSERT_EQ(f.Read(buffer, &length, 100), 0);
    EXPECT_EQ(length, 9); // "lo\0world\0"
    EXPECT_EQ(std::string(buffer, 9), std::string("lo\0world\0", 9));
    EXPECT_EQ(f.Close(), 0);
}

// Under the fake clock the 5000 ms wait passes in fake time, and the test checks that exactly 5000
// ms elapsed. The timed-out Read answers rc::NothingReceived and sets length to -1.
TEST_F(FifoTest, TimedOutReadAnswers62WithLengthMinusOneThroughTheClockSeam) {
    Fifo f(Pipe("p").c_str(), 0666);
    ASSERT_GE(f.Open(), 0);
    ScopedFakeClock fake;
    long long start = fake.clock.NowMs();
    char buffer[80];
    int length = sizeof buffer;
    EXPECT_EQ(f.Read(buffer, &length, 5000), rc::NothingReceived);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(fake.clock.NowMs() - start, 5000);

    // The next read offers its full room again.
    ASSERT_EQ(f.Write("SERVER_CONNECTED"), 0);
    // length must be set again, because the timed-out read left -1 in it.
    length = sizeof buffer;
    ASSERT_EQ(f.Read(buffer, &length, 5000), 0);
    EXPECT_EQ(fifonames::TextOf(buffer, length), "SERVER_CONNECTED");
}

// A default-constructed Fifo has no path and no descriptor. Write and Read fail with their own
// codes, and Read still sets length to -1. Close succeeds without doing anything, and Open fails.
TEST_F(FifoTest, WithoutADescriptorWritesAnswer10AndReads11) {
    Fifo f;
    EXPECT_EQ(f.IsClosed(), 1);
    EXPECT_EQ(f.Write("x"), rc::WriteFailed);
    char buffer[8];
    int length = sizeof buffer;
    EXPECT_EQ(f.Read(buffer, &length, 10), rc::ReadFailed);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(f.Close(), 0) << "closing a closed pipe";
    EXPECT_LT(f.Open(), 0) << "no path";
}

// After Close, GetFd is -1 and IsClosed is 1, so a second Close succeeds and a Write fails with
// rc::WriteFailed.
TEST_F(FifoTest, ClosingForgetsTheDescriptor) {
    Fifo f(Pipe("p").c_str(), 0666);
    ASSERT_GE(f.Open(), 0);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.GetFd(), -1);
    EXPECT_EQ(f.IsClosed(), 1);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.Write("x"), rc::WriteFailed);
}

// The 077 umask is in force only while the constructor runs. The constructor makes the FIFO
// (MadeIt is 1), and its permission bits still end at 0666, although that umask would have cleared
// the group and other bits.
TEST_F(FifoTest, APipeMadeHereGetsItsFullModeWhateverTheUmask) {
    mode_t old = umask(077);
    Fifo f(Pipe("p").c_str(), 0666);
    umask(old);
    EXPECT_EQ(f.MadeIt(), 1);
    ASSERT_GE(f.Open(), 0);
    EXPECT_TRUE(S_ISFIFO(ModeOf(Pipe("p"))));
    EXPECT_EQ(ModeOf(Pipe("p")) & 0777, 0666u);
}

// A FIFO made beforehand with 0600 is reported as not made here. Open keeps its 0600 and does not
// apply the 0666 passed to the constructor.
TEST_F(FifoTest, AnExistingPipeIsUsedAsItIsAndKeepsItsMode) {
    ASSERT_EQ(mkfifo(Pipe("p").c_str(), 0600), 0);
    Fifo f(Pipe("p").c_str(), 0666);
    EXPECT_EQ(f.GetStatus(), 0);
    EXPECT_EQ(f.MadeIt(), 0);
    ASSERT_GE(f.Open(), 0);
    EXPECT_EQ(ModeOf(Pipe("p")) & 0777, 0600u) << "another owner's pipe is not changed";
}

// The constructor made the pipe; unlinking it before Open checks that Open makes it again, and as
// a FIFO.
TEST_F(FifoTest, APipeRemovedBeforeItsOpenIsMadeAgainNeverAsAPlainFile) {
    Fifo f(Pipe("p").c_str(), 0666);
    ASSERT_EQ(unlink(Pipe("p").c_str()), 0);
    ASSERT_GE(f.Open(), 0);
    EXPECT_TRUE(S_ISFIFO(ModeOf(Pipe("p"))));
}

// Four names stand where a pipe should be: a link to a regular file, a link to a real FIFO, a
// regular file, and a link to nothing. Each Open must fail and leave the Fifo closed. Afterwards
// victim is still empty and the link target "nowhere" does not exist, so no link was followed for
// writing or creating.
TEST_F(FifoTest, LinksAndPlainFilesInPlaceOfAPipeAreRefused) {
    dir.Write("victim", "");
    ASSERT_EQ(mkfifo(Pipe("real").c_str(), 0666), 0);
    ASSERT_EQ(symlink(dir.File("victim").c_str(), Pipe("to_file").c_str()), 0);
    ASSERT_EQ(symlink(Pipe("real").c_str(), Pipe("to_pipe").c_str()), 0);
    dir.Write("tmp/plain", "");
    ASSERT_EQ(symlink(dir.File("nowhere").c_str(), Pipe("dangling").c_str()), 0);

    // SCOPED_TRACE adds the name being tried to any failure inside the loop.
    for (const char* name : {"to_file", "to_pipe", "plain", "dangling"}) {
        SCOPED_TRACE(name);
        Fifo f(Pipe(name).c_str(), 0666);
        EXPECT_LT(f.Open(), 0);
        EXPECT_EQ(f.IsClosed(), 1);
        EXPECT_EQ(f.Write("x"), rc::WriteFailed);
    }
    EXPECT_EQ(dir.Read("victim"), "");
    EXPECT_NE(access(dir.File("nowhere").c_str(), F_OK), 0) << "a dangling link made nothing";
}

// The directory plus PathSize characters cannot fit in the Fifo's path. The constructor answers
// rc::NullName and keeps an empty path rather than a shortened one, so Open fails.
TEST_F(FifoTest, APathThatDoesNotFitIsRefusedNotCut) {
    std::string longPath = dir.TmpPath() + "/" + std::string(Fifo::PathSize, 'a');
    Fifo f(longPath.c_str(), 0666);
    EXPECT_EQ(f.GetStatus(), rc::NullName);
    EXPECT_STREQ(f.GetPath(), "");
    EXPECT_LT(f.Open(), 0);
}

// The copy has the original's descriptor and path. When the copy leaves its scope the descriptor
// stays open, which the original shows by reading what the copy wrote.
TEST_F(FifoTest, ACopyNamesTheSameDescriptorAndDestroyingItClosesNothing) {
    Fifo f(Pipe("p").c_str(), 0666);
    ASSERT_GE(f.Open(), 0);
    {
        Fifo copy(f);
        EXPECT_EQ(copy.GetFd(), f.GetFd());
        EXPECT_STREQ(copy.GetPath(), f.GetPath());
        EXPECT_EQ(copy.Write("via copy"), 0);
    }
    char buffer[32];
    int length = sizeof buffer;
    ASSERT_EQ(f.Read(buffer, &length, 100), 0);
    EXPECT_EQ(fifonames::TextOf(buffer, length), "via copy");
}

// peerIn and peerOut open the same two FIFOs as the other side. The pair's Open returns the write
// FIFO's descriptor, while GetFd gives the read FIFO's. Pair writes reach peerOut, and what peerIn
// writes the pair reads. Close leaves both pipes usable; only the pair's destruction closes them.
TEST_F(FifoTest, APairReadsItsReadPipeWritesItsWritePipeAndClosesBothWhenDestroyed) {
    Fifo in(Pipe("in").c_str(), 0666);
    Fifo out(Pipe("out").c_str(), 0666);
    Fifo peerIn(Pipe("in").c_str(), 0666);
    Fifo peerOut(Pipe("out").c_str(), 0666);
    ASSERT_GE(peerIn.Open(), 0);
    ASSERT_GE(peerOut.Open(), 0);
    int readFd;
    {
        FifoPair pair(in, out);
        EXPECT_EQ(pair.IsClosed(), 1);
        EXPECT_EQ(pair.Initialize(), 0);
        int fd = pair.Open();
        ASSERT_GE(fd, 0);
        EXPECT_EQ(fd, pair.GetWriteFifo()->GetFd());
        EXPECT_EQ(pair.IsClosed(), 0);
        readFd = pair.GetFd();
        EXPECT_EQ(readFd, pair.GetReadFifo()->GetFd());

        ASSERT_EQ(pair.Write("request"), 0);
        char buffer[32];
        int length = sizeof buffer;
        ASSERT_EQ(peerOut.Read(buffer, &length, 100), 0);
        EXPECT_EQ(fifonames::TextOf(buffer, length), "request");

        ASSERT_EQ(peerIn.Write("reply"), 0);
        length = sizeof buffer;
        ASSERT_EQ(pair.Read(buffer, &length, 100), 0);
        EXPECT_EQ(fifonames::TextOf(buffer, length), "reply");

        EXPECT_EQ(pair.Close(), 0);
        EXPECT_EQ(pair.Write("still open"), 0) << "Close of a pair closes nothing";
    }
    // fcntl with F_GETFD answers -1 for a descriptor number that is not open.
    EXPECT_EQ(fcntl(readFd, F_GETFD), -1) << "the pair closed its pipes";
}

// The read path is a link to nothing, so the read FIFO fails. Open returns a negative value and
// the write FIFO's descriptor stays -1.
TEST_F(FifoTest, APairWhoseReadPipeFailsStaysClosed) {
    ASSERT_EQ(symlink(dir.File("x").c_str(), Pipe("in").c_str()), 0);
    FifoPair pair(Fifo(Pipe("in").c_str(), 0666), Fifo(Pipe("out").c_str(), 0666));
    EXPECT_LT(pair.Open(), 0);
    EXPECT_EQ(pair.IsClosed(), 1);
    EXPECT_EQ(pair.GetWriteFifo()->GetFd(), -1) << "the write pipe was not opened after the failure";
}

// A write end opens write-only while its maker reads the pipe (so a pipe
// others may write but not read opens), as any pipe when nobody reads it
// yet; and a write after the reader has gone fails without SIGPIPE.
TEST_F(FifoTest, AWriteEndOpensWriteOnlyWhileItsMakerReadsAndOutlivesItsReader) {
    // Mode 0622 lets others write but not read. chmod after mkfifo sets exactly that mode whatever
    // the umask is. The non-blocking read-only open makes a reader exist before the write end
    // opens.
    ASSERT_EQ(::mkfifo(Pipe("server").c_str(), 0622), 0);
    ASSERT_EQ(::chmod(Pipe("server").c_str(), 0622), 0);
    int reader = ::open(Pipe("server").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Fifo end(Pipe("server").c_str(), 0666);
    end.SetWriteEnd();
    ASSERT_GE(end.Open(), 0);
    EXPECT_EQ(::fcntl(end.GetFd(), F_GETFL) & O_ACCMODE, O_WRONLY);
    EXPECT_EQ(ModeOf(Pipe("server")) & 0777, 0622u) << "another's pipe keeps its mode";
    ASSERT_EQ(end.Write("request"), 0);
    char buffer[16];
    // 8 bytes: "request" and its NUL.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 8);

    ::close(reader);
    // With its only reader closed, a write to a FIFO would raise SIGPIPE by default. Write must
    // instead answer rc::WriteFailed, and no SIGPIPE may be left pending.
    EXPECT_EQ(end.Write("after"), rc::WriteFailed); // this process is still here
    sigset_t pending;
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    end.Close();

    // No one has this fresh pipe open for reading, and its write end comes out read-write rather
    // than write-only.
    Fifo unread(Pipe("unread").c_str(), 0666);
    unread.SetWriteEnd();
    ASSERT_GE(unread.Open(), 0);
    EXPECT_EQ(::fcntl(unread.GetFd(), F_GETFL) & O_ACCMODE, O_RDWR);
    unread.Close();
}

// TextOf stops at the first NUL or after length bytes, whichever comes first. A negative length or
// a null pointer gives an empty string.
TEST(TextOf, StopsAtTheFirstNulAndNeverPastTheLength) {
    const char bytes[] = {'a', 'b', '\0', 'c'};
    EXPECT_EQ(fifonames::TextOf(bytes, 4), "ab");
    const char unterminated[] = {'x', 'y', 'z'};
    EXPECT_EQ(fifonames::TextOf(unterminated, 2), "xy");
    EXPECT_EQ(fifonames::TextOf(unterminated, -1), "");
    EXPECT_EQ(fifonames::TextOf(nullptr, 3), "");
}

// Listener's forwarding to its owner.
class Recorder : public UpdateObj {
public:
    // Records what Set received and returns 17. The Listener test checks for 17, so it knows the
    // owner's own answer came back unchanged.
    int Set(int code, const char* value) override {
        lastCode = code;
        lastValue = value ? value : "";
        return 17;
    }
    // Writes a text naming the code and returns 18, for the same check on Get.
    int Get(int code, char* out, size_t size) override {
        snprintf(out, size, "value of %d", code);
        return 18;
    }
    int lastCode = 0;
    std::string lastValue;
};

// Concrete Listener whose overrides are stubs, so only the base class's Get, Set, Kind and
// SetOwner are exercised.
class BareListener : public Listener {
public:
    using Listener::Listener;
    int SpareA() override { return 0; }
    int SpareB() override { return 0; }
    List* Accept() override { return nullptr; }
    int GetHostName(char*, size_t) override { return 0; }
    int GetFd() override { return -1; }
};

// With no owner, Get and Set answer rc::NullArgument. After SetOwner they reach the Recorder and
// pass back its return codes and its output text.
TEST(Listener, ForwardsGetAndSetToItsOwnerAndAnswersKind4) {
    BareListener none;
    char out[32] = "";
    EXPECT_EQ(none.Get(1, out, sizeof out), rc::NullArgument);
    EXPECT_EQ(none.Set(1, "v"), rc::NullArgument);
    EXPECT_EQ(none.Kind(), 4);

    Recorder owner;
    EXPECT_EQ(none.SetOwner(&owner), 0);
    EXPECT_EQ(none.Set(2006, "host"), 17);
    EXPECT_EQ(owner.lastCode, 2006);
    EXPECT_EQ(owner.lastValue, "host");
    EXPECT_EQ(none.Get(207, out, sizeof out), 18);
    EXPECT_STREQ(out, "value of 207");
}

} // namespace
