// The stand-in server's front ends for real: its pipe server against the
// client's rendezvous steps, its discovery responder on 0.0.0.0 against the
// client's broadcast, each end in its own process.
#include "comm/discovery/binderyloop.h"
#include "comm/discovery/unixbinderyentry.h"
#include "comm/discovery/unixclientbindery.h"
#include "comm/transport/fifoclient.h"
#include "comm/transport/fifonames.h"
#include "foundation/clock.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "server/discoveryserver.h"
#include "server/pipeserver.h"
#include "foundation/ratedlog.h"
#include "tests/comm/pipe_fixture.h"
#include "tests/server/pipe_clients_fixture.h"
#include "tests/support/fake_clock.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

using fifonames::TextOf;

std::string ReadText(Stream* s, int timeoutMs) {
    char buffer[1024];
    int length = sizeof buffer;
    if (s->Read(buffer, &length, timeoutMs) != 0) return "<none>";
    return TextOf(buffer, length);
}

// A server that answers every request with "re:" and the request, and after
// its second client has signed on sends that client an alert.
int RunPipeServer(Gate& ready) {
    int signOns = 0;
    PipeServer server([&](const std::string& request, std::string* reply, const std::string&) {
        *reply = "re:" + request;
        if (request.find("SIGN ON") != std::string::npos) ++signOns;
        return 0;
    });
    if (server.GetStatus() != 0) return 10;
    ready.Open();
    long long end = ClockNowMs() + 30000;
    while (ClockNowMs() < end && signOns < 2) server.Poll(200);
    if (signOns < 2) return 11;
    return server.SendAlert("ALERT FOR THE SECOND") == 0 ? 0 : 12;
}

class PipeServerTest : public PipeDirTest {};

TEST_F(PipeServerTest, ClientsOneAfterAnotherThroughTheRendezvousAndTheSignOnAnswer) {
    Gate ready;
    Child server([&] { return RunPipeServer(ready); });
    ASSERT_TRUE(ready.WaitOpen());

    std::string tmp = dir.TmpPath();
    Child first([&] {
        FifoClientChannels ch;
        if (FifoClientAttach(&ch) != 0) return 1;
        std::string answer;
        int r = FifoClientConnect(&ch, [&] {
            if (ch.data->Write("SIGN ON first") != 0) return 2;
            answer = ReadText(ch.data.get(), 9000);
            return 0;
        });
        if (r != 0) return 3;
        if (answer != "re:SIGN ON first") return 4;
        if (ch.data->Write("GET 207") != 0 || ReadText(ch.data.get(), 9000) != "re:GET 207") return 5;
        return 0;
    });
    EXPECT_EQ(first.Wait(), 0);

    FifoClientChannels ch;
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    std::string answer;
    EXPECT_EQ(FifoClientConnect(&ch,
                                [&] {
                                    if (ch.data->Write("SIGN ON second") != 0) return 2;
                                    answer = ReadText(ch.data.get(), 9000);
                                    return 0;
                                }),
              0);
    EXPECT_EQ(answer, "re:SIGN ON second");
    EXPECT_EQ(ReadText(ch.alert.get(), 9000), "ALERT FOR THE SECOND");
    EXPECT_EQ(server.Wait(), 0);
}

TEST_F(PipeServerTest, WithoutAClientThereIsNoAlertChannel) {
    PipeServer server(nullptr);
    ASSERT_EQ(server.GetStatus(), 0);
    EXPECT_FALSE(server.HasClient());
    EXPECT_EQ(server.SendAlert("x"), rc::NoDataChannel);
}

// A link to someone's file at the name of the server's lock file is not
// followed: the file keeps what it holds, and the server starts all the
// same, saying why it took no lock.
TEST_F(PipeServerTest, ALinkAtTheLockFilesNameIsNeitherFollowedNorTruncated) {
    dir.Write("victim", "precious");
    ASSERT_EQ(::symlink(dir.File("victim").c_str(), fifonames::kInitLock), 0);
    PipeServer server(nullptr);
    EXPECT_EQ(server.GetStatus(), 0);
    EXPECT_EQ(dir.Read("victim"), "precious");
    EXPECT_EQ(LogLines("Lock file ./.init_fifo is a link: not used"), 1);
}

TEST_F(PipeClientsServerTest, EachClientIsAnsweredOnItsOwnPipesAndEveryOneGetsTheAlert) {
    MakeServer();
    std::vector<std::unique_ptr<HandClient>> clients;
    for (long pid : {501, 502, 503}) {
        clients.push_back(std::make_unique<HandClient>(dir.TmpPath(), pid));
        ASSERT_TRUE(Attach(*clients.back())) << pid;
    }
    // The same request texts (the same ids) from all, interleaved.
    for (int round = 0; round < 50; ++round)
        for (size_t i = 0; i < clients.size(); ++i)
            ASSERT_TRUE(clients[i]->Send("019|" + std::to_string(round) + "|c" + std::to_string(i)));
    Turn();
    for (size_t i = 0; i < clients.size(); ++i) {
        Texts want;
        for (int round = 0; round < 50; ++round)
            want.push_back("re:019|" + std::to_string(round) + "|c" + std::to_string(i));
        EXPECT_EQ(clients[i]->Replies(), want) << i;
    }
    int sent = -1;
    EXPECT_EQ(server_->SendAlert("ALERT", &sent), 0);
    EXPECT_EQ(sent, 3);
    for (auto& c : clients) EXPECT_EQ(c->Alerts(), Texts{"ALERT"});
    // One user's attaches are logged at a bounded rate.
    EXPECT_EQ(LogLines("attached; its pipes belong to uid " + std::to_string(getuid())), 1);
}

// Clients announcing together are greeted one after another, in the order
// they came: the next once the one before has answered on the pipes made
// for it, so each opens pipes of its own.
TEST_F(PipeClientsServerTest, ClientsAnnouncingTogetherAreGreetedInTurnEachOnPipesOfItsOwn) {
    MakeServer();
    HandClient first(dir.TmpPath(), 601), second(dir.TmpPath(), 602);
    ASSERT_TRUE(first.Announce());
    ASSERT_TRUE(second.Announce());
    Pause();
    EXPECT_EQ(first.Replies(), Texts{"SERVER_CONNECTED"});
    EXPECT_EQ(second.Replies(), Texts{});
    ASSERT_TRUE(first.AnswerGreeting());
    Turn();
    EXPECT_EQ(second.Replies(), Texts{"SERVER_CONNECTED"});
    ASSERT_TRUE(second.AnswerGreeting());
    Turn();
    EXPECT_EQ(server_->ClientCount(), 2u);
    ASSERT_TRUE(first.Send("from first"));
    ASSERT_TRUE(second.Send("from second"));
    Turn();
    EXPECT_EQ(first.Replies(), Texts{"re:from first"});
    EXPECT_EQ(second.Replies(), Texts{"re:from second"});
}

// A process of the same user holding another client's request pipe
// answers its own greeting there: the stray answer is dropped and logged,
// the first is served on (its reply-id matching drops what it did not ask),
// and the second is never attached.
TEST_F(PipeClientsServerTest,
       AGreetingAnsweredIntoAnotherClientsRequestPipeIsDroppedAndItsOwnerServedOn) {
    MakeServer();
    HandClient first(dir.TmpPath(), 701), second(dir.TmpPath(), 702);
    ASSERT_TRUE(Attach(first));
    ASSERT_TRUE(first.Send("before"));
    Turn();
    EXPECT_EQ(first.Replies(), Texts{"re:before"});
    second.OpenRequestPipe();
    second.UseRequestFdOf(first);
    ASSERT_TRUE(second.Announce());
    Pause();
    EXPECT_EQ(second.Replies(), Texts{"SERVER_CONNECTED"});
    ASSERT_TRUE(second.AnswerGreeting(false));
    ASSERT_TRUE(second.Send("whose?"));
    ASSERT_TRUE(first.Send("whose?"));
    Turn();
    EXPECT_EQ(server_->ClientCount(), 1u);
    EXPECT_EQ(first.Replies(), (Texts{"re:whose?", "re:whose?"}));
    EXPECT_EQ(second.Replies(), Texts{});
    EXPECT_EQ(answered_, 3);
    EXPECT_EQ(LogLines("701: a stray greeting answer on its request pipe dropped"), 1);
    EXPECT_EQ(LogLines(" dropped: "), 0);
}

// Whatever someone wrote into "d_fifo" before a client was greeted is not
// answered into that client's pipe.
TEST_F(PipeClientsServerTest, RequestsWrittenIntoTheRequestPipeBeforeTheGreetingAreNotAnswered) {
    MakeServer();
    HandClient client(dir.TmpPath(), 801);
    int hostile = ::open(Pipe("d_fifo").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(hostile, 0);
    const char junk[] = "019|1|planted\0CLIENT_CONNECTED\0unfinished";
    ASSERT_EQ(::write(hostile, junk, sizeof junk - 1), static_cast<ssize_t>(sizeof junk - 1));
    ASSERT_TRUE(Attach(client));
    ASSERT_TRUE(client.Send("mine"));
    Turn();
    EXPECT_EQ(client.Replies(), Texts{"re:mine"});
    EXPECT_EQ(answered_, 1);
    ::close(hostile);
}

// A client's pipes gone (its process ended), a client that takes no alerts
// until its pipe is full, a client beyond the limit, and announced pipes
// that nobody holds open.
TEST_F(PipeClientsServerTest, GoneFullExcessAndUnreadClientsAreDroppedOrRefused) {
    MakeServer(2);
    HandClient gone(dir.TmpPath(), 901), deaf(dir.TmpPath(), 902), excess(dir.TmpPath(), 903);
    ASSERT_TRUE(Attach(gone));
    ASSERT_TRUE(Attach(deaf));
    ASSERT_TRUE(excess.Announce());
    Pause();
    EXPECT_EQ(excess.Replies(), Texts{});
    EXPECT_EQ(LogLines("903 refused: 2 pipe clients attached already"), 1);

    gone.Vanish();
    Turn();
    EXPECT_EQ(server_->ClientCount(), 1u);
    EXPECT_EQ(LogLines("901 dropped: its pipes are gone"), 1);

    // Alerts wait in its queue while its pipe is full; once the queue is
    // full too the oldest are given up, and when it stays full past its
    // time the client is dropped.
    {
        FakeClock& clock = fake_.clock;
        std::string alert(900, 'a');
        size_t sends = 0;
        for (; sends * alert.size() < 2 * PipeServer::kAlertQueueBytes; ++sends)
            ASSERT_EQ(server_->SendAlert(alert.c_str()), 0);
        EXPECT_EQ(LogLines("902: alert queue full, older alerts given up for newer"), 1);
        clock.AdvanceMs(PipeServer::kAlertStallMs - 100); // a turn moves it a few ms
        Turn();
        EXPECT_TRUE(server_->HasClient());
        clock.AdvanceMs(100);
        Turn();
        // Gone; its line is rated with the user's earlier drop.
        EXPECT_FALSE(server_->HasClient());
    }

    // Pipes announced by a client that is no longer there: not opened, not
    // greeted, and room for a real client after it.
    std::string unread = Pipe("d_client.904"), unreadAlert = Pipe("a_client.904");
    ASSERT_EQ(::mkfifo(unread.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(unreadAlert.c_str(), 0600), 0);
    {
        int d = ::open(Pipe("pub_dlisten").c_str(), O_WRONLY | O_NONBLOCK);
        int a = ::open(Pipe("pub_alisten").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GT(::write(d, unread.c_str(), unread.size() + 1), 0);
        ASSERT_GT(::write(a, unreadAlert.c_str(), unreadAlert.size() + 1), 0);
        ::close(d);
        ::close(a);
    }
    Pause();
    EXPECT_EQ(LogLines("refused client pipe " + unread + ": no process reads it"), 1);
    HandClient next(dir.TmpPath(), 905);
    ASSERT_TRUE(Attach(next));
}

// A client that asks and never reads its replies fills its reply pipe:
// it is dropped, and the log says that the pipe was full, not gone.
TEST_F(PipeClientsServerTest, AClientWhoseReplyPipeIsFullIsDroppedForThatCause) {
    MakeServer();
    HandClient deaf(dir.TmpPath(), 961);
    ASSERT_TRUE(Attach(deaf));
    std::string request(3000, 'r');
    for (int i = 0; i < 100 && server_->HasClient(); ++i) {
        deaf.Send(request);
        Turn(1);
    }
    EXPECT_FALSE(server_->HasClient());
    EXPECT_EQ(LogLines("961 dropped: its reply pipe is full"), 1);
    EXPECT_EQ(LogLines("its reply pipe is gone"), 0);
}

// One client's flood of requests is served a few at a turn, so another
// client's request is answered in the first turn all the same.
TEST_F(PipeClientsServerTest, OneClientsFloodWaitsItsTurnsAndAnotherIsAnsweredAtOnce) {
    MakeServer();
    HandClient flood(dir.TmpPath(), 971), other(dir.TmpPath(), 972);
    ASSERT_TRUE(Attach(flood));
    ASSERT_TRUE(Attach(other));
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(flood.Send("f"));
    ASSERT_TRUE(other.Send("mine"));
    Turn(1);
    EXPECT_EQ(other.Replies(), Texts{"re:mine"});
    size_t first = flood.Replies().size();
    EXPECT_LE(first, PipeServer::kRequestsPerTurn);
    size_t all = first;
    for (int i = 0; i < 200 && all < 2000; ++i) {
        Turn(1);
        all += flood.Replies().size();
    }
    EXPECT_EQ(all, 2000u);
}

// A GCIP alert of one item.
std::string ItemAlert(int code, const std::string& value) {
    std::string body = "|1|vantix|0|0|0|0|" + std::to_string(code) + "~" + value + "|";
    char length[8];
    std::snprintf(length, sizeof length, "%03zu", body.size() + 3);
    return length + body;
}

// A client that reads its alerts only after a burst larger than its pipe
// and its queue hold: what it gets ends with the newest alert, the one
// alert of another item sent first is still there, nothing comes out of
// order; and once all is read the queue holds its whole size again.
TEST_F(PipeClientsServerTest, AFullAlertQueueGivesUpOldAlertsNeverTheNewestStateOfAnItem) {
    MakeServer();
    HandClient slow(dir.TmpPath(), 951);
    ASSERT_TRUE(Attach(slow));
    auto readAll = [&] {
        Texts all;
        for (int idle = 0; idle < 3;) {
            Texts got = slow.Alerts();
            Turn(1);
            idle = got.empty() ? idle + 1 : 0;
            all.insert(all.end(), got.begin(), got.end());
        }
        return all;
    };
    ASSERT_EQ(server_->SendAlert(ItemAlert(207, "302").c_str()), 0);
    const int events = 700;
    for (int i = 0; i < events; ++i) {
        char head[16];
        std::snprintf(head, sizeof head, "event %04d ", i);
        ASSERT_EQ(server_->SendAlert(ItemAlert(5007, head + std::string(880, 'e')).c_str()), 0);
    }
    Texts got = readAll();
    ASSERT_GE(got.size(), 2u);
    EXPECT_LT(got.size(), static_cast<size_t>(events)) << "more than a pipe and a queue hold";
    EXPECT_NE(got.back().find("event 0699"), std::string::npos) << "the newest alert was lost";
    EXPECT_EQ(std::count(got.begin(), got.end(), ItemAlert(207, "302")), 1);
    int last = -1;
    for (const std::string& a : got) {
        size_t at = a.find("event ");
        if (at == std::string::npos) continue;
        int n = std::atoi(a.c_str() + at + 6);
        EXPECT_GT(n, last);
        last = n;
    }
    EXPECT_EQ(LogLines("951: alert queue full, older alerts given up for newer"), 1);

    // Everything read: the queue gives back what it sent, so as much as a
    // pipe and most of a queue hold again arrives whole.
    Texts again;
    size_t bytes = 0;
    for (int i = 0; bytes < 64 * 1024 + PipeServer::kAlertQueueBytes / 2; ++i) {
        std::string text = ItemAlert(5008, "again " + std::to_string(i) + std::string(880, 'g'));
        ASSERT_EQ(server_->SendAlert(text.c_str()), 0);
        again.push_back(text);
        bytes += text.size() + 1;
    }
    EXPECT_EQ(readAll(), again);
    EXPECT_EQ(LogLines("alert queue full"), 1);
}

// Lines anyone may cause at will: the first of a kind is written, the rest
// counted until the period has passed, then told in one count.
TEST_F(PipeDirTest, ARatedLogWritesTheFirstOfAKindAndThenCountsUntilItsPeriodIsOver) {
    ScopedFakeClock fake;
    RatedLog log;
    for (int i = 0; i < 1000; ++i)
        log.Note("junk", "junk line");
    log.Note("other", "other line");
    log.Note("junk", "junk line", 500);
    EXPECT_EQ(LogLines("junk line"), 1);
    EXPECT_EQ(LogLines("other line"), 1);
    fake.clock.AdvanceMs(RatedLog::kPeriodMs - 1);
    log.Note("junk", "junk line");
    EXPECT_EQ(LogLines("junk line"), 1);
    fake.clock.AdvanceMs(1);
    log.Note("junk", "junk line");
    EXPECT_EQ(LogLines(": 1500 lines from 1 sender; the last of them: junk line"), 1);
    fake.clock.AdvanceMs(RatedLog::kPeriodMs);
    log.Note("junk", "junk line");
    EXPECT_EQ(LogLines("junk line"), 3);
    // The count was its line of that period: the one after it is counted
    // in turn.
    EXPECT_EQ(LogLines(": 1 line from 1 sender; the last of them: junk line"), 1);
    EXPECT_EQ(LogLines("held back since"), 2);
}

class DiscoveryServerTest : public PipeDirTest {
protected:
    void SetUp() override {
        PipeDirTest::SetUp();
        gProcessManager = &pm_;
        DiscoveryRetryLimit = 3;
    }
    void TearDown() override {
        gProcessManager = nullptr;
        PipeDirTest::TearDown();
    }

private:
    ProcessManager pm_{ProcessManager::OnePass};
};

TEST_F(DiscoveryServerTest, TheClientsBroadcastReachesTheResponderAndItsAnswerComesBack) {
    {
        DiscoveryServer probe(nullptr);
        if (!probe.GetProtocol()) GTEST_SKIP() << "no GCIP codec in the library";
    }
    Gate ready;
    Child server([&] {
        DiscoveryServer responder([](DiscoveryServer::Facts* f) {
            f->host = "upshost";
            f->model = "Smart 1400";
            f->statusFlags = 3;
            f->salt = "$1$abcdefgh$";
        });
        if (responder.GetStatus() != 0) return 10;
        ready.Open();
        for (int i = 0; i < 100; ++i)
            if (responder.Poll(100) == 0) return 0;
        return 11;
    });
    ASSERT_TRUE(ready.WaitOpen());

    UnixClientBindery bindery;
    ASSERT_EQ(bindery.Start(), 0);
    std::unique_ptr<ServerList> list = bindery.GetServerList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 1);
    auto* entry = dynamic_cast<UnixBinderyEntry*>(list->First());
    EXPECT_STREQ(entry->GetName(), "! upshost (Smart 1400 Low Battery)");
    std::string salt;
    EXPECT_EQ(bindery.FindSalt("upshost", &salt), 0);
    EXPECT_EQ(salt, "$1$abcdefgh$");
    EXPECT_EQ(server.Wait(), 0);
}

TEST_F(DiscoveryServerTest, AnAnswerThatWouldNotFit255BytesIsNotMade) {
    DiscoveryServer responder(nullptr);
    if (!responder.GetProtocol()) GTEST_SKIP() << "no GCIP codec in the library";
    DiscoveryServer::Facts facts;
    facts.host = "h";
    facts.model = "M";
    EXPECT_FALSE(responder.BuildAnswer(facts).empty());
    facts.salt = std::string(250, 's');
    EXPECT_TRUE(responder.BuildAnswer(facts).empty());
}

} // namespace
