// The rendezvous of the pipe server in the test's own process, on the test
// clock: whom it greets, in what order, and how often one user may start a
// session.
#include "foundation/cdefine.h"
#include "tests/server/open_hook.h"
#include "tests/server/pipe_clients_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

class PipeRendezvousTest : public PipeClientsServerTest {
protected:
    // Whether the client's greeting came since the last look.
    static bool Greeted(HandClient& c) {
        Texts got = c.Replies();
        return std::find(got.begin(), got.end(), "SERVER_CONNECTED") != got.end();
    }
    std::unique_ptr<HandClient> Client(long pid) {
        return std::make_unique<HandClient>(dir.TmpPath(), pid);
    }
    long long Now() { return fake_.clock.NowMs(); }
    // Turns the loop until one of the clients is greeted, at most withinMs
    // of test time: its index, or -1. The loop waits as long as the server
    // says it may, so a greeting comes when the server wakes for it.
    int NextGreeted(std::vector<std::unique_ptr<HandClient>>& clients, long withinMs) {
        long long end = Now() + withinMs;
        // Bounded in turns too: a server that wakes at once for nothing
        // would never move the clock.
        for (int turns = 0; Now() < end && turns < 10000; ++turns) {
            server_->Poll(static_cast<long>(end - Now()));
            for (size_t i = 0; i < clients.size(); ++i)
                if (clients[i] && Greeted(*clients[i])) return static_cast<int>(i);
        }
        return -1;
    }
    // The client's pause after it announces, without a turn at its end:
    // the next turn greets it.
    void PauseOnly() {
        Turn();
        fake_.clock.AdvanceMs(PipeServer::kClientPauseMs);
    }
};

// The pid is digits a client chose for its own pipe names: clients are
// greeted in the order they announced, whichever pid is the smaller.
TEST_F(PipeRendezvousTest, ClientsAreGreetedInTheOrderTheyAnnouncedNeverByPid) {
    for (auto pids : {std::pair<long, long>{1102, 1101}, std::pair<long, long>{1201, 1202}}) {
        SCOPED_TRACE(std::to_string(pids.first) + " announces first");
        MakeServer();
        auto first = Client(pids.first), second = Client(pids.second);
        ASSERT_TRUE(first->Announce());
        Turn(1);
        ASSERT_TRUE(second->Announce());
        Pause();
        EXPECT_EQ(first->Replies(), Texts{"SERVER_CONNECTED"});
        EXPECT_EQ(second->Replies(), Texts{});
        ASSERT_TRUE(first->AnswerGreeting());
        Turn();
        EXPECT_EQ(second->Replies(), Texts{"SERVER_CONNECTED"});
        ASSERT_TRUE(second->AnswerGreeting());
        Turn();
        EXPECT_EQ(server_->ClientCount(), 2u);
        server_.reset();
    }
}

// A user may have as many announcements waiting as sessions it may hold:
// four windows started together all attach. A fifth announced with them is
// refused, and so is one announced while the four are attached: the user's
// share of the slots is full.
TEST_F(PipeRendezvousTest, OneUsersFourClientsAnnouncedTogetherAllAttachAndNoMore) {
    MakeServer();
    std::vector<std::unique_ptr<HandClient>> clients;
    for (long pid = 1301; pid <= 1305; ++pid) {
        clients.push_back(Client(pid));
        ASSERT_TRUE(clients.back()->Announce());
    }
    PauseOnly();
    EXPECT_EQ(LogLines("1305 of uid " + std::to_string(getuid()) +
                       " refused: that user has 4 announced already"),
              1);
    std::vector<std::unique_ptr<HandClient>> attached;
    for (size_t i = 0; i < 4; ++i) {
        int greeted = NextGreeted(clients, 100);
        ASSERT_EQ(greeted, static_cast<int>(i));
        ASSERT_TRUE(clients[i]->AnswerGreeting());
        Turn();
        attached.push_back(std::move(clients[i]));
    }
    EXPECT_EQ(server_->ClientCount(), 4u);
    EXPECT_EQ(NextGreeted(clients, 3000), -1);
    auto sixth = Client(1306);
    ASSERT_TRUE(sixth->Announce());
    Pause();
    EXPECT_EQ(sixth->Replies(), Texts{});
    EXPECT_EQ(LogLines("1306 of uid " + std::to_string(getuid()) +
                       " refused: that user holds 4 pipe clients already"),
              1);
    EXPECT_EQ(server_->ClientCount(), 4u);
}

// One user attaching and leaving as fast as it can: four sessions at once,
// then one each kSessionEveryMs.
TEST_F(PipeRendezvousTest, OneUserStartsFourSessionsAtOnceThenOneEachPeriod) {
    MakeServer();
    std::vector<std::unique_ptr<HandClient>> clients;
    std::vector<long long> greetedAt;
    auto attachAndLeave = [&](size_t from) {
        PauseOnly();
        for (size_t n = from; n < from + 4; ++n) {
            int i = NextGreeted(clients, 3000);
            ASSERT_GE(i, 0) << "greeting " << n;
            greetedAt.push_back(Now());
            ASSERT_TRUE(clients[static_cast<size_t>(i)]->AnswerGreeting());
            Turn(1);
            clients[static_cast<size_t>(i)]->Vanish();
            clients[static_cast<size_t>(i)].reset();
        }
    };
    for (long pid = 1501; pid <= 1504; ++pid) {
        clients.push_back(Client(pid));
        ASSERT_TRUE(clients.back()->Announce());
    }
    attachAndLeave(0);
    for (long pid = 1505; pid <= 1508; ++pid) {
        clients.push_back(Client(pid));
        ASSERT_TRUE(clients.back()->Announce());
    }
    attachAndLeave(4);
    ASSERT_EQ(greetedAt.size(), 8u);
    const long long every = PipeServer::kSessionEveryMs;
    EXPECT_LT(greetedAt[3] - greetedAt[0], every) << "four at once";
    // The eighth within four periods of the first (of which the sessions
    // five to eight each wait their period out), and not much later.
    EXPECT_GE(greetedAt[7] - greetedAt[0], 4 * every);
    EXPECT_GE(greetedAt[6] - greetedAt[0], 3 * every);
    EXPECT_LE(greetedAt[7] - greetedAt[0], 4 * every + 50);
    Turn();
    EXPECT_EQ(server_->ClientCount(), 0u);
}

// Half an announcement (a data path whose alert path never comes) is let go
// after kAnnounceMs, so it holds none of its user's announcements.
TEST_F(PipeRendezvousTest, HalfAnnouncementsAreLetGoInTheirTime) {
    MakeServer();
    std::vector<std::unique_ptr<HandClient>> halves;
    for (long pid = 2001; pid <= 2004; ++pid) {
        halves.push_back(Client(pid));
        int fd = ::open(Pipe("pub_dlisten").c_str(), O_WRONLY | O_NONBLOCK);
        std::string path = Pipe("d_client." + std::to_string(pid));
        ASSERT_EQ(::write(fd, path.c_str(), path.size() + 1),
                  static_cast<ssize_t>(path.size() + 1));
        ::close(fd);
    }
    Turn();
    fake_.clock.AdvanceMs(PipeServer::kAnnounceMs);
    Turn();
    auto whole = Client(2005);
    EXPECT_TRUE(Attach(*whole));
    for (auto& half : halves)
        EXPECT_EQ(half->Replies(), Texts{});
}

// A whole announcement not greeted within kGreetingWaitMs is let go: its
// client has given up waiting. Here its user's greetings go unanswered, so
// its third waits past that time.
TEST_F(PipeRendezvousTest, AnAnnouncementNotGreetedInItsTimeIsLetGo) {
    MakeServer();
    std::vector<std::unique_ptr<HandClient>> clients;
    for (long pid = 2101; pid <= 2103; ++pid) {
        clients.push_back(Client(pid));
        ASSERT_TRUE(clients.back()->Announce());
    }
    long long announced = Now();
    PauseOnly();
    ASSERT_EQ(NextGreeted(clients, 100), 0);
    ASSERT_EQ(NextGreeted(clients, 5000), 1);
    EXPECT_LT(Now() - announced, PipeServer::kGreetingWaitMs);
    EXPECT_EQ(NextGreeted(clients, 10000), -1);
    EXPECT_EQ(LogLines("Unable to verify dataConnection of pipe client 2101"), 1);
}

// After texts in a listen pipe that are no announcement, the listen pipes
// rest kFloodPauseMs: a flood is read in gulps, not a text a turn. Empty
// texts (a stream of NULs) are junk like any other.
TEST_F(PipeRendezvousTest, TheListenPipesRestAfterTextsThatAreNoAnnouncement) {
    const std::string kTexts[] = {std::string("junk", 5), std::string(64, '\0')};
    int logged = 0;
    for (const std::string& junk : kTexts) {
        SCOPED_TRACE(junk.size());
        MakeServer();
        auto polled = [&] {
            std::vector<struct pollfd> fds;
            server_->AddPollFds(&fds);
            server_->Serve(nullptr);
            return fds.size();
        };
        EXPECT_EQ(polled(), 2u);
        int fd = ::open(Pipe("pub_dlisten").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_EQ(::write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
        ::close(fd);
        server_->Poll(0);
        EXPECT_EQ(polled(), 0u);
        EXPECT_EQ(server_->MsUntilDue(), PipeServer::kFloodPauseMs);
        fake_.clock.AdvanceMs(PipeServer::kFloodPauseMs);
        EXPECT_EQ(polled(), 2u);
        EXPECT_EQ(LogLines("refused client pipe paths"), ++logged);
        server_.reset();
    }
}

// Copies of a client's path, written as fast as anyone can, are looked at
// once a read and rest the listen pipes as junk does, without a line in the
// log: the client they copy is greeted in its time all the same.
TEST_F(PipeRendezvousTest, AFloodOfCopiesOfAPathCostsOneLookAndRestsTheListenPipes) {
    MakeServer();
    std::vector<std::unique_ptr<HandClient>> one;
    one.push_back(Client(2901));
    ASSERT_TRUE(one[0]->Announce());
    Turn(1);
    const std::string path = Pipe("d_client.2901");
    std::string copies;
    for (int i = 0; i < 200; ++i)
        copies.append(path.c_str(), path.size() + 1);
    OpenHook looks([&](const std::string& p) { return p == path; }, [](const std::string&) {});
    int fd = ::open(Pipe("pub_dlisten").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_EQ(::write(fd, copies.data(), copies.size()), static_cast<ssize_t>(copies.size()));
    ::close(fd);
    server_->Poll(0);
    EXPECT_LE(looks.Looked(), 2);
    std::vector<struct pollfd> fds;
    server_->AddPollFds(&fds);
    server_->Serve(nullptr);
    EXPECT_EQ(fds.size(), 0u) << "the listen pipes do not rest";
    EXPECT_EQ(LogLines("refused client pipe paths"), 0);
    ASSERT_EQ(NextGreeted(one, PipeServer::kClientPauseMs + 10), 0);
}

// A copy of a client's announcement that someone else writes during the
// client's handshake stands for the pipes it found: it greets nothing into
// the session once attached, and when the same process attaches again
// within the copy's pause, its new pipes under the same names are a new
// announcement, greeted after their own client's pause.
TEST_F(PipeRendezvousTest, ACopyOfAnAnnouncementGreetsNoPipesButThoseItFound) {
    MakeServer();
    std::vector<std::unique_ptr<HandClient>> one;
    auto attachWithACopy = [&](long pid) {
        one.clear();
        one.push_back(Client(pid));
        ASSERT_TRUE(one[0]->Announce());
        PauseOnly();
        ASSERT_EQ(NextGreeted(one, 100), 0);
        ASSERT_EQ(one[0]->Alerts(), Texts{"SERVER_CONNECTED"});
        ASSERT_TRUE(one[0]->Announce()) << "the copy";
        Turn(1);
        ASSERT_TRUE(one[0]->AnswerGreeting());
        Turn();
    };
    // Past the copy's pause, the attached session gets its answer alone.
    attachWithACopy(2701);
    ASSERT_EQ(server_->ClientCount(), 1u);
    fake_.clock.AdvanceMs(PipeServer::kClientPauseMs);
    Turn();
    ASSERT_TRUE(one[0]->Send("ask"));
    Turn();
    EXPECT_EQ(one[0]->Replies(), Texts{"re:ask"});
    EXPECT_EQ(one[0]->Alerts(), Texts{});
    // Within the copy's pause, the process attaches again.
    attachWithACopy(2702);
    fake_.clock.AdvanceMs(300);
    one[0] = Client(2702);
    ASSERT_TRUE(one[0]->Announce());
    long long announced = Now();
    EXPECT_EQ(NextGreeted(one, PipeServer::kClientPauseMs - 1), -1) << "greeted early";
    ASSERT_EQ(NextGreeted(one, 100), 0);
    EXPECT_GE(Now() - announced, PipeServer::kClientPauseMs);
    ASSERT_TRUE(one[0]->AnswerGreeting());
    Turn();
    ASSERT_TRUE(one[0]->Send("again"));
    Turn();
    EXPECT_EQ(one[0]->Replies(), Texts{"re:again"});
}

// Only "d_client.<pid>" and "a_client.<pid>" of the server's directory,
// the pid digits without a leading zero, at most nine: anything else is no
// client of this server, though it is a pipe someone holds open.
class ClientPipeNameTest : public PipeRendezvousTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(ClientPipeNameTest, AnnouncedPipesOfAnotherNameAreNeverGreeted) {
    MakeServer();
    std::string data = Pipe(std::string("d_client.") + GetParam());
    std::string alert = Pipe(std::string("a_client.") + GetParam());
    ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(alert.c_str(), 0600), 0);
    int reply = ::open(data.c_str(), O_RDWR | O_NONBLOCK);
    int alerts = ::open(alert.c_str(), O_RDWR | O_NONBLOCK);
    for (auto pair : {std::make_pair("pub_dlisten", data), std::make_pair("pub_alisten", alert)}) {
        int fd = ::open(Pipe(pair.first).c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GT(::write(fd, pair.second.c_str(), pair.second.size() + 1), 0);
        ::close(fd);
    }
    Pause();
    char buffer[64];
    EXPECT_LE(::read(reply, buffer, sizeof buffer), 0) << "greeted";
    EXPECT_EQ(LogLines("refused client pipe paths"), 1);
    ::close(reply);
    ::close(alerts);
}

INSTANTIATE_TEST_SUITE_P(Names, ClientPipeNameTest,
                         ::testing::Values("0123", "1234567890", "12a", "", "-5", "+5", " 5"));

// A client pipe outside the server's directory is never opened, though its
// name is a client pipe's and a process reads it: the server would write
// into a pipe of someone else's choosing.
TEST_F(PipeRendezvousTest, ClientPipesOutsideThePipeDirectoryAreNeverOpened) {
    ASSERT_EQ(::mkdir(Pipe("sub").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir.Path() + "/elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir.TmpPath() + "x").c_str(), 0700), 0);
    const std::string kDirs[] = {dir.Path() + "/elsewhere", Pipe("sub"), dir.TmpPath() + "x",
                                 dir.TmpPath() + "/../elsewhere"};
    MakeServer();
    long pid = 2800;
    for (const std::string& where : kDirs) {
        SCOPED_TRACE(where);
        ++pid;
        std::string data = where + "/d_client." + std::to_string(pid);
        std::string alert = where + "/a_client." + std::to_string(pid);
        ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo(alert.c_str(), 0600), 0);
        int reply = ::open(data.c_str(), O_RDWR | O_NONBLOCK);
        int alerts = ::open(alert.c_str(), O_RDWR | O_NONBLOCK);
        OpenHook opens([&](const std::string& path) { return path == data || path == alert; },
                       [](const std::string&) {});
        for (auto pair : {std::make_pair("pub_dlisten", data), std::make_pair("pub_alisten", alert)}) {
            int fd = ::open(Pipe(pair.first).c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GT(::write(fd, pair.second.c_str(), pair.second.size() + 1), 0);
            ::close(fd);
        }
        Pause();
        EXPECT_EQ(opens.Acted(), 0) << "opened";
        char buffer[64];
        EXPECT_LE(::read(reply, buffer, sizeof buffer), 0) << "greeted";
        ::close(reply);
        ::close(alerts);
        fake_.clock.AdvanceMs(PipeServer::kGreetingWaitMs);
        Turn();
    }
}

// A client pipe replaced by a file after it was announced is not opened
// when its client's turn comes: only a pipe is.
TEST_F(PipeRendezvousTest, AnAnnouncedPipeReplacedByAFileIsNotOpened) {
    MakeServer();
    auto c = Client(2201);
    ASSERT_TRUE(c->Announce());
    Turn();
    std::string path = Pipe("d_client.2201");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    dir.Write("tmp/d_client.2201", "someone's file");
    Pause();
    EXPECT_EQ(dir.Read("tmp/d_client.2201"), "someone's file");
    EXPECT_EQ(LogLines("refused client pipe " + path + ": not a pipe"), 1);
    EXPECT_EQ(c->Alerts(), Texts{});
}

// Clients of other users: the test runs as root and gives their pipes away.
class OtherUsersRendezvousTest : public PipeRendezvousTest {
protected:
    void SetUp() override {
        PipeRendezvousTest::SetUp();
        if (geteuid() != 0) {
            const char* ci = getenv("CI");
            if (ci && std::string(ci) == "true")
                FAIL() << "needs root to give pipes to other users";
            GTEST_SKIP() << "needs root to give pipes to other users";
        }
    }
    static constexpr uid_t kSlow = 4101, kOther = 4102;
};

// A greeting left unanswered costs its user: that user's next client,
// announced before another user's, is greeted after it, and only once the
// cost is paid.
TEST_F(OtherUsersRendezvousTest, AnUnansweredGreetingDelaysItsUsersNextWhileAnotherUserGoesFirst) {
    MakeServer();
    std::vector<std::unique_ptr<HandClient>> clients;
    for (auto who : {std::pair<long, uid_t>{1601, kSlow}, {1602, kSlow}, {1603, kOther}}) {
        clients.push_back(Client(who.first));
        ASSERT_TRUE(clients.back()->GiveTo(who.second));
        ASSERT_TRUE(clients.back()->Announce());
        Turn(1);
    }
    PauseOnly();
    ASSERT_EQ(NextGreeted(clients, 100), 0);
    long long unansweredFrom = Now();
    ASSERT_EQ(NextGreeted(clients, 3000), 2) << "the other user's client goes first";
    long long expired = Now();
    EXPECT_LE(expired - unansweredFrom, PipeServer::kAnswerMs + 50);
    ASSERT_TRUE(clients[2]->AnswerGreeting());
    Turn();
    EXPECT_EQ(server_->ClientCount(), 1u);
    EXPECT_EQ(LogLines("Unable to verify dataConnection of pipe client 1601"), 1);
    // The slow user's next waits: a greeting left unanswered costs more
    // than a burst's worth of sessions.
    ASSERT_EQ(NextGreeted(clients, 5000), 1);
    EXPECT_GE(Now() - expired, PipeServer::kUnansweredCostMs -
                                   PipeServer::kSessionBurst * PipeServer::kSessionEveryMs);
    ASSERT_TRUE(clients[1]->AnswerGreeting());
    Turn();
    EXPECT_EQ(server_->ClientCount(), 2u);
}

// A client whose two pipes belong to two users is never greeted: one user
// could otherwise have its answers written into another's pipe.
TEST_F(OtherUsersRendezvousTest, AClientWhosePipesBelongToTwoUsersIsRefused) {
    MakeServer();
    auto split = Client(1801);
    ASSERT_TRUE(split->GiveTo(kSlow));
    ASSERT_EQ(::chown(Pipe("a_client.1801").c_str(), kOther, static_cast<gid_t>(-1)), 0);
    ASSERT_TRUE(split->Announce());
    Pause();
    EXPECT_EQ(split->Replies(), Texts{});
    EXPECT_EQ(LogLines("pipe client 1801 refused: its pipes belong to two users"), 1);
    auto next = Client(1802);
    ASSERT_TRUE(next->GiveTo(kOther));
    EXPECT_TRUE(Attach(*next));
}

// A pipe another user reads, as that user's client pipe would be: its
// read end, or -1.
int OthersReadPipe(const std::string& path, uid_t uid) {
    if (::mkfifo(path.c_str(), 0600) != 0 ||
        ::chown(path.c_str(), uid, static_cast<gid_t>(-1)) != 0)
        return -1;
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// What a pipe's read end holds now.
std::string Pending(int fd) {
    std::string all;
    char chunk[4096];
    ssize_t n;
    while (fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0)
        all.append(chunk, static_cast<size_t>(n));
    return all;
}

// A client's pipes swapped for another user's between the server's look at
// them and its open: the server opens what the name now stands for, and
// that is not the pipe it looked at, so the client is refused and nothing
// reaches the other user's pipes.
TEST_F(OtherUsersRendezvousTest, ClientPipesSwappedBetweenTheLookAndTheOpenAreRefused) {
    MakeServer();
    auto c = Client(2301);
    ASSERT_TRUE(c->GiveTo(kSlow));
    int othersData = OthersReadPipe(Pipe("others.d"), kOther);
    int othersAlert = OthersReadPipe(Pipe("others.a"), kOther);
    ASSERT_GE(othersData, 0);
    ASSERT_GE(othersAlert, 0);
    const std::string data = Pipe("d_client.2301"), alert = Pipe("a_client.2301");
    OpenHook swap([&](const std::string& path) { return path == data || path == alert; },
                  [&](const std::string& path) {
                      std::rename((path == data ? Pipe("others.d") : Pipe("others.a")).c_str(),
                                  path.c_str());
                  });
    ASSERT_TRUE(c->Announce());
    Pause();
    EXPECT_EQ(swap.Acted(), 2);
    EXPECT_EQ(Pending(othersData), "");
    EXPECT_EQ(Pending(othersAlert), "");
    EXPECT_EQ(LogLines("refused client pipe " + data + ": replaced while opened"), 1);
    EXPECT_EQ(server_->ClientCount(), 0u);
    ::close(othersData);
    ::close(othersAlert);
    auto next = Client(2302);
    ASSERT_TRUE(next->GiveTo(kSlow));
    EXPECT_TRUE(Attach(*next));
}

// The server's fresh pipe for a client swapped, just as the server opens it,
// for a pipe of another user's: the server never puts that pipe in place
// as its own, so that user holds no end of the client's session.
TEST_F(OtherUsersRendezvousTest, AFreshPipeSwappedAsTheServerOpensItIsNeverPutInPlace) {
    MakeServer();
    auto c = Client(2401);
    ASSERT_TRUE(c->GiveTo(kSlow));
    const std::string fresh = Pipe("d_fifo.");
    int others = -1;
    OpenHook swap(
        [&](const std::string& path) {
            return others < 0 && path.compare(0, fresh.size(), fresh) == 0;
        },
        [&](const std::string& path) {
            ::unlink(path.c_str());
            others = OthersReadPipe(path, kOther);
        });
    ASSERT_TRUE(c->Announce());
    Pause();
    ASSERT_EQ(swap.Acted(), 1);
    EXPECT_GE(others, 0);
    struct stat st;
    EXPECT_TRUE(::lstat(Pipe("d_fifo").c_str(), &st) != 0 || st.st_uid != kOther)
        << "another user's pipe stands as the server's";
    EXPECT_EQ(c->Replies(), Texts{});
    EXPECT_EQ(LogLines("fifo open failure " + fresh), 1);
    EXPECT_EQ(server_->ClientCount(), 0u);
    if (others >= 0) ::close(others);
    auto next = Client(2402);
    ASSERT_TRUE(next->GiveTo(kSlow));
    EXPECT_TRUE(Attach(*next));
}

// Announcements of all users together wait kMaxAnnounced at most, more
// than the users who can fill every client slot can hold: six users' four
// each, and the last user's are refused with the holders named.
TEST_F(OtherUsersRendezvousTest, AnnouncementsOfAllUsersWaitUpToTheirTotal) {
    MakeServer();
    const uid_t users = PipeServer::kMaxAnnounced / PipeServer::kMaxPerUser + 1;
    ASSERT_GT(users - 1, PipeServer::kMaxClients / PipeServer::kMaxPerUser)
        << "fewer users fill the announcements than the client slots";
    std::vector<std::unique_ptr<HandClient>> clients;
    for (uid_t user = 4201; user < 4201 + users; ++user)
        for (long n = 0; n < 4; ++n) {
            clients.push_back(Client(1900 + 10 * (user - 4200) + n));
            ASSERT_TRUE(clients.back()->GiveTo(user));
            ASSERT_TRUE(clients.back()->Announce());
        }
    Turn();
    ASSERT_EQ(clients.size(), PipeServer::kMaxAnnounced + 4);
    EXPECT_EQ(LogLines("announcement places are taken"), 1);
    EXPECT_EQ(LogLines("pipe client 1960 of uid 4206 refused: all 20 announcement places are taken, "
                       "by uid 4201 (4), uid 4202 (4), uid 4203 (4), uid 4204 (4), uid 4205 (4)"),
              1);
}

// Pipes of a user's clients that are gone (nobody reads them), announced by
// anyone as often as they like, cost that user none of its announcements:
// its live client attaches.
TEST_F(OtherUsersRendezvousTest, PipesNoProcessReadsCostTheirOwnerNothing) {
    MakeServer();
    std::vector<std::unique_ptr<HandClient>> gone;
    for (long pid = 2601; pid < 2601 + static_cast<long>(PipeServer::kMaxPerUser); ++pid) {
        gone.push_back(Client(pid));
        ASSERT_TRUE(gone.back()->GiveTo(kSlow));
        gone.back()->Vanish();
    }
    for (int round = 0; round < 3; ++round)
        for (auto& g : gone) {
            ASSERT_TRUE(g->Announce());
            Turn(1);
        }
    EXPECT_EQ(LogLines("refused client pipe " + Pipe("d_client.2601") + ": no process reads it"), 1);
    auto own = Client(2611);
    ASSERT_TRUE(own->GiveTo(kSlow));
    EXPECT_TRUE(Attach(*own));
    EXPECT_EQ(LogLines("announced already"), 0);
}

// The pipe directory as the server finds it: one that another user owns,
// or that others may write without the sticky bit, could have its pipes
// replaced by someone else, so it is refused and the reason said.
struct DirectoryCase {
    const char* name;
    uid_t owner;
    mode_t mode;
    const char* refusal; // null: served
};

void PrintTo(const DirectoryCase& c, std::ostream* os) {
    *os << c.name;
}

class PipeDirectoryOwnerTest : public OtherUsersRendezvousTest,
                               public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(PipeDirectoryOwnerTest, TheDirectoryIsServedOnlyWhenNobodyElseCanReplaceItsPipes) {
    const DirectoryCase& c = GetParam();
    ASSERT_EQ(::chown(dir.TmpPath().c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(dir.TmpPath().c_str(), c.mode), 0);
    PipeServer server(nullptr);
    if (!c.refusal) {
        EXPECT_EQ(server.GetStatus(), 0);
        EXPECT_EQ(server.Failure(), "");
        return;
    }
    EXPECT_EQ(server.GetStatus(), rc::OpenFailed);
    EXPECT_EQ(server.Failure(), "pipe directory " + dir.TmpPath() + " " + c.refusal);
    struct stat st;
    EXPECT_NE(::stat(Pipe("pub_dlisten").c_str(), &st), 0) << "no pipe made there";
}

const DirectoryCase kDirectories[] = {
    {"the server's own", 0, 0700, nullptr},
    {"shared and sticky", 0, 01777, nullptr},
    {"another user's", 4301, 0700, "belongs to another user: refused"},
    {"another user's, shared and sticky", 4301, 01777, "belongs to another user: refused"},
    {"writable by others without the sticky bit", 0, 0777,
     "is writable by others and not sticky: refused"},
    {"writable by its group without the sticky bit", 0, 0770,
     "is writable by others and not sticky: refused"},
};

INSTANTIATE_TEST_SUITE_P(Directories, PipeDirectoryOwnerTest, ::testing::ValuesIn(kDirectories),
                         [](const ::testing::TestParamInfo<DirectoryCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// Bytes someone else wrote into a listen pipe without a NUL stand before
// the next client's announcement: it is found all the same, also when the
// server's read ends inside it (a read takes 16 KiB at most), and the
// client attaches.
struct JunkCase {
    const char* name;
    const char* listen;
    size_t junk;
};

void PrintTo(const JunkCase& c, std::ostream* os) {
    *os << c.name;
}

class JunkBeforeAnnouncementTest : public PipeRendezvousTest,
                                   public ::testing::WithParamInterface<JunkCase> {};

TEST_P(JunkBeforeAnnouncementTest, TheAnnouncementAfterItIsFoundAndItsClientAttaches) {
    MakeServer();
    int fd = ::open(Pipe(GetParam().listen).c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string junk(GetParam().junk, 'j');
    ASSERT_EQ(::write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
    ::close(fd);
    auto c = Client(1701);
    EXPECT_TRUE(Attach(*c));
}

const JunkCase kJunk[] = {
    {"a few bytes before a data path", "pub_dlisten", 5},
    {"a few bytes before an alert path", "pub_alisten", 5},
    {"a read ends inside the data path", "pub_dlisten", 16384 - 10},
    {"a read ends inside the alert path", "pub_alisten", 16384 - 10},
    {"more than a read before the data path", "pub_dlisten", 3 * 16384 + 100},
};

INSTANTIATE_TEST_SUITE_P(Junk, JunkBeforeAnnouncementTest, ::testing::ValuesIn(kJunk),
                         [](const ::testing::TestParamInfo<JunkCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

} // namespace
