// The attached pipe clients on their own: each client's four pipes are
// pipe(2) pairs whose other ends the test holds, the loop turned by the
// test on the test clock.
#include "foundation/ratedlog.h"
#include "server/pipeclients.h"
#include "tests/comm/pipe_fixture.h"
#include "tests/support/fake_clock.h"

#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <ostream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// One client's ends: it writes requests and answers, reads replies and
// alerts. The server's ends go to PipeClients.
struct ClientEnds {
    int request = -1, answer = -1, replies = -1, alerts = -1;
    int replyWriter = -1, alertWriter = -1; // copies of the server's ends, to fill them

    ~ClientEnds() {
        for (int fd : {request, answer, replies, alerts, replyWriter, alertWriter})
            if (fd >= 0) ::close(fd);
    }
    static void Close(int* fd) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    bool Send(const std::string& text) const {
        return ::write(request, text.c_str(), text.size() + 1) ==
               static_cast<ssize_t>(text.size() + 1);
    }
    static Texts Read(int fd) {
        std::string all;
        char chunk[4096];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0)
            all.append(chunk, static_cast<size_t>(n));
        Texts texts;
        for (size_t start = 0, nul; (nul = all.find('\0', start)) != std::string::npos;
             start = nul + 1)
            texts.push_back(all.substr(start, nul - start));
        return texts;
    }
    Texts Replies() const { return Read(replies); }
    Texts Alerts() const { return Read(alerts); }
    // Fills a pipe of the server's until it takes nothing more.
    static void Fill(int writer) {
        std::string block(4096, 'f');
        while (::write(writer, block.data(), block.size()) > 0) {
        }
        while (::write(writer, "f", 1) > 0) {
        }
    }
};

class ServedPipeClientsTest : public PipeDirTest {
public:
    void Turn(int times = 1) {
        for (int i = 0; i < times; ++i) {
            std::vector<struct pollfd> fds;
            clients_.AddPollFds(&fds);
            int n = ::poll(fds.data(), fds.size(), 0);
            clients_.Serve(n > 0 ? fds.data() : nullptr);
        }
    }
    int SendAlert(const std::string& text) { return clients_.SendAlert(text); }
    size_t Count() const { return clients_.Count(); }

protected:
    ServedPipeClientsTest()
        : clients_(
              [this](const std::string& request, std::string* reply, const std::string& sender) {
                  ++asked_;
                  senders_.push_back(sender);
                  if (request == "unanswerable") return 1;
                  *reply = "re:" + request;
                  return 0;
              },
              log_) {
        // As the server program: a pipe whose reader has gone is seen by
        // the failed write.
        std::signal(SIGPIPE, SIG_IGN);
    }

    // Attaches a client of the uid and pid with what it wrote already.
    std::unique_ptr<ClientEnds> Attach(unsigned uid, long pid,
                                       const std::string& firstRequests = "") {
        auto ends = std::make_unique<ClientEnds>();
        int request[2], answer[2], data[2], alert[2];
        for (int* p : {request, answer, data, alert}) {
            EXPECT_EQ(::pipe2(p, O_NONBLOCK | O_CLOEXEC), 0);
        }
        PipeClients::Attached a;
        a.request = Fd(request[0]);
        a.answer = Fd(answer[0]);
        a.data = Fd(data[1]);
        a.alert = Fd(alert[1]);
        a.uid = uid;
        a.pid = pid;
        a.requestIn = firstRequests;
        ends->request = request[1];
        ends->answer = answer[1];
        ends->replies = data[0];
        ends->alerts = alert[0];
        ends->replyWriter = ::dup(data[1]);
        ends->alertWriter = ::dup(alert[1]);
        clients_.Attach(std::move(a));
        return ends;
    }
    ScopedFakeClock fake_;
    RatedLog log_;
    PipeClients clients_;
    int asked_ = 0;
    std::vector<std::string> senders_;
};

TEST_F(ServedPipeClientsTest, WhatAClientWroteWithItsGreetingAnswerIsAnsweredAsItIsAttached) {
    auto c = Attach(1000, 11, std::string("first\0second\0", 13));
    EXPECT_EQ(c->Replies(), (Texts{"re:first", "re:second"}));
    EXPECT_EQ(senders_, (Texts{"uid 1000", "uid 1000"}));
    EXPECT_EQ(LogLines("pipe client 11 attached; its pipes belong to uid 1000"), 1);
}

// Texts that get no reply: empty ones, a greeting answer that strayed into
// the request pipe (never handed to the handler), and one the handler will
// not answer; each kind is logged, and the client is served on.
TEST_F(ServedPipeClientsTest, TextsThatGetNoReplyAreLoggedAndTheClientIsServedOn) {
    auto c = Attach(1000, 12);
    ASSERT_TRUE(c->Send(""));
    ASSERT_TRUE(c->Send("CLIENT_CONNECTED"));
    ASSERT_TRUE(c->Send("unanswerable"));
    ASSERT_TRUE(c->Send("mine"));
    Turn();
    EXPECT_EQ(c->Replies(), Texts{"re:mine"});
    EXPECT_EQ(asked_, 2);
    EXPECT_EQ(LogLines("12: a stray greeting answer on its request pipe dropped"), 1);
    EXPECT_EQ(LogLines("12 of uid 1000: a request not answered"), 1);
    EXPECT_EQ(clients_.Count(), 1u);
}

// A flood of one client's requests is answered kRequestsPerTurn a turn;
// another client's request is answered in the first.
TEST_F(ServedPipeClientsTest, EachClientHasAFewRequestsAnsweredPerTurn) {
    auto flood = Attach(1000, 13), other = Attach(1001, 14);
    const size_t n = 3 * PipeClients::kRequestsPerTurn + 5;
    for (size_t i = 0; i < n; ++i)
        ASSERT_TRUE(flood->Send("f"));
    ASSERT_TRUE(other->Send("o"));
    Turn();
    EXPECT_EQ(other->Replies(), Texts{"re:o"});
    EXPECT_EQ(flood->Replies().size(), PipeClients::kRequestsPerTurn);
    EXPECT_GE(clients_.DueAt(), 0) << "the loop comes back at once for the rest";
    Turn(3);
    EXPECT_EQ(flood->Replies().size(), n - PipeClients::kRequestsPerTurn);
    EXPECT_EQ(clients_.DueAt(), -1);
}

// Alerts a full pipe cannot take wait in the client's queue, and go out in
// order once it has room; a client that takes them at once gets them at
// once.
TEST_F(ServedPipeClientsTest, AlertsWaitForRoomInOrderWhileOtherClientsGetThemAtOnce) {
    auto slow = Attach(1000, 15), quick = Attach(1001, 16);
    ClientEnds::Fill(slow->alertWriter);
    EXPECT_EQ(clients_.SendAlert("one"), 2);
    EXPECT_EQ(clients_.SendAlert("two"), 2);
    EXPECT_EQ(quick->Alerts(), (Texts{"one", "two"}));
    EXPECT_EQ(slow->Alerts(), Texts{}) << "what filled its pipe, read: room";
    Turn();
    EXPECT_EQ(slow->Alerts(), (Texts{"one", "two"}));
}

struct DropCase {
    const char* name;
    std::function<void(ServedPipeClientsTest*, ClientEnds&, FakeClock&)> act;
    const char* cause;
};

class ServedPipeClientsDropTest : public ServedPipeClientsTest,
                                  public ::testing::WithParamInterface<DropCase> {};

TEST_P(ServedPipeClientsDropTest, AClientIsDroppedForItsCauseAndTheOtherServedOn) {
    auto victim = Attach(1000, 17), other = Attach(1001, 18);
    GetParam().act(this, *victim, fake_.clock);
    Turn();
    EXPECT_EQ(clients_.Count(), 1u);
    EXPECT_EQ(LogLines(std::string("pipe client 17 dropped: ") + GetParam().cause), 1);
    EXPECT_EQ(LogLines("dropped"), 1);
    ASSERT_TRUE(other->Send("still"));
    Turn();
    EXPECT_EQ(other->Replies(), Texts{"re:still"});
}

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

const DropCase kDrops[] = {
    {"its process ended",
     [](ServedPipeClientsTest*, ClientEnds& c, FakeClock&) { ClientEnds::Close(&c.replies); },
     "its pipes are gone"},
    {"it reads no replies",
     [](ServedPipeClientsTest*, ClientEnds& c, FakeClock&) {
         ClientEnds::Fill(c.replyWriter);
         c.Send("more");
     },
     "its reply pipe is full (it reads no replies)"},
    {"it reads no alerts for too long",
     [](ServedPipeClientsTest* t, ClientEnds& c, FakeClock& clock) {
         ClientEnds::Fill(c.alertWriter);
         std::string alert(900, 'a');
         for (size_t bytes = 0; bytes <= AlertQueue::kBytes; bytes += alert.size() + 1)
             t->SendAlert(alert);
         clock.AdvanceMs(PipeClients::kAlertStallMs - 1);
         t->Turn();
         EXPECT_EQ(t->Count(), 2u) << "not before its time";
         clock.AdvanceMs(1);
     },
     "its alert pipe stayed full"},
    {"its alert pipe's reader went while an alert was sent",
     [](ServedPipeClientsTest* t, ClientEnds& c, FakeClock&) {
         ClientEnds::Close(&c.alerts);
         t->SendAlert("lost");
     },
     "its alert pipe is gone"},
};

INSTANTIATE_TEST_SUITE_P(Causes, ServedPipeClientsDropTest, ::testing::ValuesIn(kDrops),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

} // namespace
