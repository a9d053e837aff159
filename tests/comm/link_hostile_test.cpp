// The client link (controller and device, as the GUI drives them) against a
// scripted server that misbehaves on purpose: replies duplicated, late, cut,
// over-long or missing items, alerts in bursts and cut across reads, a
// dropped alert connection; over TCP on the loopback of a private network
// namespace and over the named pipes of a temporary directory. Each case
// holds the link to one rule: it publishes only what the server sent for
// the request just made, and a stream out of step is a lost link.
#include "comm/discovery/binderyentry.h"
#include "comm/link/alertloop.h"
#include "comm/link/cliendev.h"
#include "comm/link/unixclientcontroller.h"
#include "tests/comm/link_fixture.h"
#include "tests/comm/script_server.h"

#include <algorithm>
#include <sched.h>
#include <sys/mount.h>

namespace {

using namespace linktest;
using namespace scripttest;

constexpr int kStatusFlags = 210;
constexpr int kServerTime = 2026;
constexpr int kLastEvents = 5007;

// Answers the link probe that every open ends with.
void AnswerProbe(ServerSide& s) {
    std::string probe = s.Request();
    s.SendData(Reply(probe, {{207, "302"}}));
}

// Values of a code in the order they reached the observer.
std::vector<std::string> ValuesOf(const Recorder& r, int code) {
    std::vector<std::string> values;
    for (const auto& s : r.seen)
        if (s.code == code) values.push_back(s.value);
    return values;
}

class HostileLinkTest : public LinkTest {
protected:
    // The scripted server, then the client's controller; over TCP the
    // controller's discovery must have seen the server before it connects.
    void Start(bool tcp, ScriptServer::Script script, Options options = Options()) {
        tcp_ = tcp;
        StartClient(tcp ? "yes" : "No");
        options.tcp = tcp;
        if (options.host == "scripthost") options.host = ShortHost();
        options.passwordHash = HashOf(kPassword, kSalt);
        host_ = options.host;
        server_ = std::make_unique<ScriptServer>(options, script);
        ASSERT_TRUE(server_->Ready());
        if (tcp)
            controller_ = std::make_unique<UnixClientCommController>(nullptr);
        else
            controller_ = std::make_unique<ClientCommController>(nullptr);
        raw_ = controller_.get();
        if (tcp) {
            ASSERT_TRUE(RunUntil([&] { return Discovered(); }, 12000)) << "the server was never discovered";
        }
    }
    void TearDown() override {
        controller_.reset();
        server_.reset();
        LinkTest::TearDown();
    }
    bool Discovered() {
        std::unique_ptr<ServerList> list = controller_->GetServerList();
        return list && list->Count() > 0;
    }
    void Watch(std::initializer_list<int> codes) {
        for (int code : codes) controller_->Register(code, &watcher_);
    }
    int Connect(const std::string& name = std::string()) {
        controller_->Set(ClientCommController::kLoginPassword, kPassword);
        return controller_->OpenConnection(name.empty() ? host_.c_str() : name.c_str(), 0);
    }
    bool Lost() const { return watcher_.Count(207, "381") > 0; }
    // A cycle a second: the scripted replies come without the program's
    // pauses between cycles.
    void StartPolling() {
        if (CommDevice* device = controller_->GetDevice()) device->SetPollInterval(1);
        controller_->StartPolling();
    }

    bool tcp_ = true;
    std::string host_;
    std::unique_ptr<ScriptServer> server_;
    std::unique_ptr<ClientCommController> controller_;
    ClientCommController* raw_ = nullptr;
    Recorder watcher_{&raw_};
};

// The run: a duplicated reply left the client one reply behind, so
// the poll after the on-battery alert published 210=0 from before the power
// failed. Replies are matched to their request by id; the rest is dropped.
class ReplyMatching : public HostileLinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReplyMatching, DuplicatedLateAndForeignRepliesAreDroppedByTheirId) {
    Start(GetParam(), [](ServerSide& s) {
        AnswerProbe(s);
        std::string first = s.Request();
        s.SendData(Reply(first, {{kStatusFlags, "0"}}));
        s.SendData(Reply(first, {{kStatusFlags, "0"}})); // duplicated
        s.WaitGo();
        s.SendAlert(Alert({{kStatusFlags, "1"}})); // the power fails
        std::string second = s.Request();
        s.SendData(Reply(first, {{kStatusFlags, "0"}}));                        // late
        s.SendData(scripttest::Message(IdOf(second) + 7, {{kStatusFlags, "0"}}));           // asked by nobody here
        s.SendData(Reply(second, {{kStatusFlags, "1"}}));
        std::string third = s.Request();
        s.SendData(Reply(third, {{kStatusFlags, "1"}}));
        // A Get meets a stale reply before its own.
        std::string get = s.Request();
        s.SendData(Reply(third, {{kStatusFlags, "0"}}));
        s.SendData(Reply(get, {{kStatusFlags, "1"}}));
    });
    Watch({kStatusFlags, 207});
    ASSERT_EQ(Connect(), 0);
    StartPolling();
    ASSERT_TRUE(RunUntil([&] { return watcher_.Count(kStatusFlags, "0") > 0; }, 8000));
    server_->Go();
    ASSERT_TRUE(RunUntil([&] { return watcher_.Count(kStatusFlags, "1") >= 3; }, 15000));
    char value[16] = "";
    EXPECT_EQ(controller_->Get(kStatusFlags, value, sizeof value), 0);
    EXPECT_STREQ(value, "1");
    RunFor(300);

    std::vector<std::string> values = ValuesOf(watcher_, kStatusFlags);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), "0");
    EXPECT_EQ(std::count(values.begin(), values.end(), "0"), 1) << "a reply to another request was published";
    EXPECT_FALSE(Lost());
    EXPECT_NE(controller_->GetDevice(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Channels, ReplyMatching, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tcp" : "Pipes"; });

// Another local user wrote Sets with the honest client's request ids into
// its request pipe; the server's refusals echoed the values ("2", low
// battery; 0.0 V) into the client's reply pipe, and the client took them
// for the answers to its polls. A reply answers a request only with the
// same id and the same kind; everything else is dropped and the true reply
// still comes through.
struct ForeignReply {
    const char* name;
    std::function<std::string(int id)> text;
};

const std::vector<ForeignReply>& ForeignReplyRows() {
    static const Items lies = {{kStatusFlags, "2"}, {14, "0.0"}, {kServerTime, "forged"}};
    static const std::vector<ForeignReply> rows = {
        {"SetRefusedWithTheSameId", [](int id) { return scripttest::Message(id, lies, rc::UnknownItem, txkind::Set); }},
        {"SetAcceptedWithTheSameId", [](int id) { return scripttest::Message(id, lies, 0, txkind::Set); }},
        {"QueryWithTheSameId", [](int id) { return scripttest::Message(id, lies, 0, txkind::Query); }},
        {"ChangeWithTheSameId", [](int id) { return scripttest::Message(id, lies, 0, txkind::Change); }},
        {"StaleId", [](int id) { return scripttest::Message(id - 1, lies); }},
        {"FutureId", [](int id) { return scripttest::Message(id + 1, lies); }},
    };
    return rows;
}

class ForeignReplies : public HostileLinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ForeignReplies, OnlyTheReplyOfTheSameIdAndKindIsPublishedAndDuplicatesAreDropped) {
    const auto& rows = ForeignReplyRows();
    Start(GetParam(), [&rows](ServerSide& s) {
        AnswerProbe(s);
        for (size_t i = 0;; ++i) {
            std::string r = s.Request();
            if (r.empty()) return;
            if (i < rows.size()) s.SendData(rows[i].text(IdOf(r)));
            std::string truth = Reply(r, {{kStatusFlags, "0"}, {14, "230.0"}, {kServerTime, "t" + std::to_string(i)}});
            s.SendData(truth);
            s.SendData(truth); // duplicated: met first by the next request
        }
    });
    Watch({kStatusFlags, 14, kServerTime, 207});
    ASSERT_EQ(Connect(), 0);
    StartPolling();
    const std::string last = "t" + std::to_string(rows.size());
    ASSERT_TRUE(RunUntil([&] { return watcher_.Count(kServerTime, last.c_str()) > 0; }, 30000));
    // A Get meets the duplicate of the last poll's reply before its own.
    char value[32] = "";
    EXPECT_EQ(controller_->Get(kServerTime, value, sizeof value), 0);
    EXPECT_EQ(value[0], 't');
    EXPECT_STRNE(value, last.c_str());
    RunFor(200);

    std::vector<std::string> times = ValuesOf(watcher_, kServerTime);
    for (size_t i = 0; i <= rows.size(); ++i)
        EXPECT_EQ(std::count(times.begin(), times.end(), "t" + std::to_string(i)), 1)
            << "t" << i << (i < rows.size() ? std::string(" after ") + rows[i].name : std::string());
    EXPECT_EQ(watcher_.Count(kServerTime, "forged"), 0);
    EXPECT_EQ(watcher_.Count(kStatusFlags, "2"), 0) << "a forged status was published";
    EXPECT_EQ(watcher_.Count(14, "0.0"), 0) << "a forged voltage was published";
    EXPECT_FALSE(Lost());
    EXPECT_NE(controller_->GetDevice(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Channels, ForeignReplies, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tcp" : "Pipes"; });

// A reply that leaves an item out is no value for it: nothing is published
// for that code, not even the old value again.
TEST_F(HostileLinkTest, AnItemMissingFromAReplyIsNotPublished) {
    Start(true, [](ServerSide& s) {
        AnswerProbe(s);
        std::string r = s.Request();
        s.SendData(Reply(r, {{kStatusFlags, "0"}, {kServerTime, "12/14/2026 09:00:00"}}));
        r = s.Request();
        s.SendData(Reply(r, {{kStatusFlags, "1"}})); // the time left out
        r = s.Request();
        s.SendData(Reply(r, {{kServerTime, "12/14/2026 09:00:08"}})); // the flags left out
        r = s.Request();
        s.SendData(Reply(r, {{kStatusFlags, "1"}, {kServerTime, "12/14/2026 09:00:12"}}));
        r = s.Request(); // a Get of the time, answered without it
        s.SendData(Reply(r, {{kStatusFlags, "1"}}));
    });
    Watch({kStatusFlags, kServerTime, 207});
    ASSERT_EQ(Connect(), 0);
    StartPolling();
    ASSERT_TRUE(RunUntil([&] { return watcher_.Count(kServerTime, "12/14/2026 09:00:12") > 0; }, 20000));
    EXPECT_EQ(ValuesOf(watcher_, kServerTime),
              (std::vector<std::string>{"12/14/2026 09:00:00", "12/14/2026 09:00:08", "12/14/2026 09:00:12"}));
    EXPECT_EQ(ValuesOf(watcher_, kStatusFlags), (std::vector<std::string>{"0", "1", "1"}));
    // A Get whose reply lacks the code answers no value.
    char value[32] = "untouched";
    EXPECT_EQ(controller_->Get(kServerTime, value, sizeof value), rc::NotFound);
    EXPECT_STREQ(value, "untouched");
    EXPECT_FALSE(Lost());
}

// A server that could not answer a whole poll group (its header result not
// 0) leaves the items it could not answer empty, and a refusal echoes what
// was asked: an empty status was read as flags 0, "On Line", during a power
// failure, and echoed values were published as readings. Such a reply
// publishes none of its items, and a Get it answers gets no value; an empty
// value in a successful reply is published as before.
TEST_F(HostileLinkTest, AFailedReplyPublishesNoneOfItsItemsEmptyOrEchoed) {
    static constexpr int kLineVoltage = 14;
    Start(true, [](ServerSide& s) {
        AnswerProbe(s);
        std::string r = s.Request();
        s.SendData(Reply(r, {{kStatusFlags, "1"}, {kLineVoltage, "000.0"}, {kServerTime, "t1"}}));
        r = s.Request();
        s.SendData(Reply(r, {{kStatusFlags, ""}, {kLineVoltage, ""}, {kServerTime, "t2"}},
                         rc::InvalidValue));
        r = s.Request();
        s.SendData(Reply(r, {{kStatusFlags, "2"}, {kLineVoltage, "230.0"}, {kServerTime, "t3"}},
                         rc::UnknownItem));
        r = s.Request();
        s.SendData(Reply(r, {{kStatusFlags, "3"}, {kLineVoltage, ""}, {kServerTime, "t4"}}));
        s.WaitGo();
        r = s.Request(); // a Get of the time, refused with a value echoed
        s.SendData(Reply(r, {{kServerTime, "echoed"}}, rc::UnknownItem));
        for (;;) {
            r = s.Request();
            if (r.empty()) return;
            s.SendData(
                Reply(r, {{kStatusFlags, "3"}, {kLineVoltage, "000.0"}, {kServerTime, "t5"}}));
        }
    });
    Watch({kStatusFlags, kLineVoltage, kServerTime, 207});
    ASSERT_EQ(Connect(), 0);
    StartPolling();
    ASSERT_TRUE(RunUntil([&] { return watcher_.Count(kServerTime, "t4") > 0; }, 20000));
    EXPECT_EQ(ValuesOf(watcher_, kStatusFlags), (std::vector<std::string>{"1", "3"}))
        << "a value of a refused reply was published";
    EXPECT_EQ(ValuesOf(watcher_, kLineVoltage), (std::vector<std::string>{"000.0", ""}))
        << "an empty value of a successful reply is a value";
    EXPECT_EQ(ValuesOf(watcher_, kServerTime), (std::vector<std::string>{"t1", "t4"}));

    server_->Go();
    char value[32] = "untouched";
    EXPECT_EQ(controller_->Get(kServerTime, value, sizeof value), rc::UnknownItem);
    EXPECT_STREQ(value, "untouched");
    ASSERT_TRUE(RunUntil([&] { return watcher_.Count(kServerTime, "t5") > 0; }, 8000));
    EXPECT_FALSE(Lost());
}

// A server that had stopped (still in the server list) and one whose last
// login answer came after the client's wait were both reported as a wrong
// password. Neither is one: the open fails with the channel's own result.
struct UnansweredLogin {
    const char* name;
    std::function<void(Options*)> setUp;
};

void PrintTo(const UnansweredLogin& row, std::ostream* os) { *os << row.name; }

class UnansweredLogins : public HostileLinkTest, public ::testing::WithParamInterface<UnansweredLogin> {};

TEST_P(UnansweredLogins, AreNoWrongPassword) {
    ShortReplyWait wait(800);
    Options options;
    GetParam().setUp(&options);
    Start(true, [](ServerSide& s) { AnswerProbe(s); }, options);
    int result = Connect();
    EXPECT_NE(result, 0);
    EXPECT_NE(result, rc::DigestMismatch);
    EXPECT_NE(result, rc::LoginDeferred);
    EXPECT_EQ(controller_->GetDevice(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, UnansweredLogins,
    ::testing::Values(
        // Discovery answers from an address where nothing listens.
        UnansweredLogin{"ConnectionRefused",
                        [](Options* o) {
                            o->listenOn = "127.0.0.2";
                            o->answerFrom = {{"127.0.0.3", kSalt}};
                        }},
        UnansweredLogin{"AnsweredAfterTheClientsWait", [](Options* o) { o->holdProofMs = 2500; }}),
    [](const ::testing::TestParamInfo<UnansweredLogin>& info) { return std::string(info.param.name); });

// One bad frame used to leave the byte stream out of step while the link
// still read "connected": every later reply was misread. Now the link is
// lost (381) and closed, and a new connection works.
struct BadFrame {
    const char* name;
    std::function<std::string(const std::string& request)> bytes;
};

void PrintTo(const BadFrame& frame, std::ostream* os) { *os << frame.name; }

class OutOfStep : public HostileLinkTest, public ::testing::WithParamInterface<BadFrame> {};

TEST_P(OutOfStep, AFrameThatIsNotWellFormedLosesTheLinkAndAReconnectWorks) {
    BadFrame bad = GetParam();
    Start(true, [bad](ServerSide& s) {
        AnswerProbe(s);
        std::string r = s.Request();
        s.SendDataRaw(bad.bytes(r));
        // Whatever follows in the stream must not be read as a reply.
        s.SendData(Reply(r, {{kStatusFlags, "4"}}));
        if (!s.Accept()) return;
        AnswerProbe(s);
        for (;;) {
            r = s.Request();
            if (r.empty()) return;
            s.SendData(Reply(r, {{kStatusFlags, "0"}}));
        }
    });
    Watch({kStatusFlags, 207});
    ASSERT_EQ(Connect(), 0);
    StartPolling();
    // Lost by the very exchange that met the frame, not by some later
    // misread running into a time-out.
    ASSERT_TRUE(RunUntil([&] { return Lost(); }, 3000)) << "the link stayed connected";
    RunFor(1500);
    EXPECT_EQ(watcher_.Count(207, "381"), 1);
    EXPECT_EQ(controller_->GetDevice(), nullptr);
    EXPECT_EQ(watcher_.Count(kStatusFlags), 0) << "a value came from a stream out of step";

    // The usual reconnect.
    ASSERT_EQ(Connect(), 0);
    StartPolling();
    ASSERT_TRUE(RunUntil([&] { return watcher_.Count(kStatusFlags, "0") > 0; }, 8000));
    EXPECT_EQ(watcher_.Count(kStatusFlags, "4"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, OutOfStep,
    ::testing::Values(
        BadFrame{"PrefixNotDigits", [](const std::string&) { return std::string("12|garbage"); }},
        BadFrame{"LongerThanItClaims",
                 [](const std::string& r) {
                     std::string reply = Reply(r, {{kStatusFlags, "0"}, {kServerTime, "12/14/2026 09:00:00"}});
                     std::string claim = std::to_string(reply.size() - 6);
                     return std::string(3 - claim.size(), '0') + claim + reply.substr(3);
                 }},
        BadFrame{"PrefixBelowFour", [](const std::string&) { return std::string("003"); }},
        BadFrame{"NulInside",
                 [](const std::string& r) {
                     std::string reply = Reply(r, {{kStatusFlags, "0"}});
                     reply[reply.size() / 2] = '\0';
                     return reply;
                 }}),
    [](const ::testing::TestParamInfo<BadFrame>& info) { return std::string(info.param.name); });

// With the alert connection gone the link can no longer hear alert-only
// items (the event lines of 5007): it is a lost link.
TEST_F(HostileLinkTest, AClosedAlertConnectionIsALostLink) {
    Start(true, [](ServerSide& s) {
        AnswerProbe(s);
        std::string r = s.Request();
        s.SendData(Reply(r, {{kStatusFlags, "0"}}));
        s.WaitGo();
        s.CloseAlert();
        // The data connection stays up and answering.
        for (;;) {
            r = s.Request();
            if (r.empty()) return;
            s.SendData(Reply(r, {{kStatusFlags, "0"}}));
        }
    });
    Watch({kStatusFlags, 207});
    ASSERT_EQ(Connect(), 0);
    StartPolling();
    ASSERT_TRUE(RunUntil([&] { return watcher_.Count(kStatusFlags) > 0; }, 8000));
    server_->Go();
    ASSERT_TRUE(RunUntil([&] { return Lost(); }, 5000)) << "the lost alert connection went unnoticed";
    RunFor(1500);
    EXPECT_EQ(watcher_.Count(207, "381"), 1);
    EXPECT_EQ(controller_->GetDevice(), nullptr);
}

// Alerts: every complete message is taken in one pass, a message cut at a
// read boundary waits in the channel's buffer (without the pass waiting for
// it), and nothing is lost, whatever the read size cut.
class AlertDelivery : public HostileLinkTest, public ::testing::WithParamInterface<bool> {
protected:
    // One scheduler pass, as one tick of the GUI's timer makes; answers how
    // long it took.
    long long OnePass() {
        long long start = ClockNowMs();
        gProcessManager->Run();
        return ClockNowMs() - start;
    }
    // Waits (without a pass) until the alert channel has something to read.
    bool AlertReadable(int timeoutMs) {
        auto* device = dynamic_cast<ClientCommDevice*>(controller_->GetDevice());
        Stream* alert = device ? device->GetAlertChannel() : nullptr;
        if (!alert) return false;
        pollfd p{alert->GetFd(), POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) == 1;
    }
};

TEST_P(AlertDelivery, ABurstArrivesInOnePassAndACutAlertWaitsForItsRest) {
    const bool tcp = GetParam();
    // Items that are not polled, so no request crosses the alerts.
    static constexpr int kModelText = 4;
    // Event lines long enough that a burst passes the 1024-byte read size
    // and cuts messages at every read boundary.
    auto line = [](int i) { return "event " + std::to_string(i) + " " + std::string(250, 'a' + i % 26); };
    Start(tcp, [line](ServerSide& s) {
        AnswerProbe(s);
        s.WaitGo();
        // On battery, three event lines, low battery: one write.
        std::string burst = s.Framed(Alert({{kModelText, "1"}}));
        for (int i = 0; i < 3; ++i) burst += s.Framed(Alert({{kLastEvents, line(i)}}));
        burst += s.Framed(Alert({{kModelText, "3"}}));
        s.SendAlertRaw(burst);
        s.WaitGo();
        // An alert whose second half comes much later.
        std::string cut = s.Framed(Alert({{kLastEvents, line(3)}}));
        s.SendAlertRaw(cut.substr(0, cut.size() / 2));
        s.WaitGo();
        s.SendAlertRaw(cut.substr(cut.size() / 2) + s.Framed(Alert({{kLastEvents, line(4)}})));
        s.WaitGo();
        // Forty small alerts, each cut across two writes.
        for (int i = 0; i < 40; ++i) {
            std::string a = s.Framed(Alert({{kLastEvents, "small " + std::to_string(i)}}));
            s.SendAlertRaw(a.substr(0, 5));
            s.SendAlertRaw(a.substr(5));
        }
        s.WaitGo();
    });
    Watch({kModelText, kLastEvents, 207});
    ASSERT_EQ(Connect(), 0);

    server_->Go();
    ASSERT_TRUE(AlertReadable(5000));
    ClockSleepMs(200); // the whole burst is there
    OnePass();
    EXPECT_EQ(ValuesOf(watcher_, kModelText), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(ValuesOf(watcher_, kLastEvents), (std::vector<std::string>{line(0), line(1), line(2)}));

    server_->Go();
    ASSERT_TRUE(AlertReadable(5000));
    ClockSleepMs(100);
    EXPECT_LT(OnePass(), 1000) << "the pass waited for the rest of a cut alert";
    EXPECT_EQ(watcher_.Count(kLastEvents), 3);
    server_->Go();
    ASSERT_TRUE(RunUntil([&] { return watcher_.Count(kLastEvents) >= 5; }, 5000));
    EXPECT_EQ(watcher_.Count(kLastEvents, line(3).c_str()), 1);
    EXPECT_EQ(watcher_.Count(kLastEvents, line(4).c_str()), 1);

    server_->Go();
    ASSERT_TRUE(RunUntil([&] { return watcher_.Count(kLastEvents) >= 45; }, 8000)) << watcher_.Count(kLastEvents);
    std::vector<std::string> events = ValuesOf(watcher_, kLastEvents);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(events[5 + i], "small " + std::to_string(i));
    EXPECT_FALSE(Lost());
}

INSTANTIATE_TEST_SUITE_P(Channels, AlertDelivery, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tcp" : "Pipes"; });

// Alerts that are not GCIP messages: one in step (its length right, its
// text no message) is dropped and the link stays up for the next alert;
// bytes out of step on the alert channel are a lost link.
struct JunkAlert {
    const char* name;
    std::string bytes;
    bool keepsLink;
};

void PrintTo(const JunkAlert& junk, std::ostream* os) {
    *os << junk.name;
}

class AlertJunk : public HostileLinkTest, public ::testing::WithParamInterface<JunkAlert> {};

TEST_P(AlertJunk, InStepItIsDroppedOutOfStepTheLinkIsLost) {
    JunkAlert junk = GetParam();
    Start(true, [junk](ServerSide& s) {
        AnswerProbe(s);
        s.WaitGo();
        s.SendAlertRaw(junk.bytes);
        s.SendAlert(Alert({{kLastEvents, "after the junk"}}));
        for (;;) {
            std::string r = s.Request();
            if (r.empty()) return;
            s.SendData(Reply(r, {{kStatusFlags, "0"}}));
        }
    });
    Watch({kStatusFlags, kLastEvents, 207});
    ASSERT_EQ(Connect(), 0);
    controller_->StartPolling();
    server_->Go();
    if (junk.keepsLink) {
        ASSERT_TRUE(
            RunUntil([&] { return watcher_.Count(kLastEvents, "after the junk") > 0; }, 5000));
        RunFor(1500);
        EXPECT_FALSE(Lost());
        EXPECT_NE(controller_->GetDevice(), nullptr);
        EXPECT_EQ(watcher_.Count(kLastEvents), 1);
        std::string log = ReadWholeFile(dir.File("pelorin.err"));
        EXPECT_NE(log.find("Alert dropped: not a GCIP message"), std::string::npos) << log;
    } else {
        ASSERT_TRUE(RunUntil([&] { return Lost(); }, 5000));
        EXPECT_EQ(watcher_.Count(kLastEvents), 0) << "an alert was read after bytes out of step";
    }
}

INSTANTIATE_TEST_SUITE_P(Alerts, AlertJunk,
                         ::testing::Values(JunkAlert{"NotGcip", "012|zzzzzzzz", true},
                                           JunkAlert{"CutHeader", "016|1|vantix|0|0", true},
                                           JunkAlert{"BadVersion", "021|9|vantix|0|0|0|0|", true},
                                           JunkAlert{"PrefixNotDigits", "12|garbage", false},
                                           JunkAlert{"PrefixBelowFour", "003", false}),
                         [](const ::testing::TestParamInfo<JunkAlert>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

// Name look-ups with a name server that never answers (as during a power
// cut): this test's own mount namespace gets a resolver configuration that
// points at a silent socket, and a hosts file of its own.
class SilentNameServerTest : public HostileLinkTest {
protected:
    void SetUp() override {
        HostileLinkTest::SetUp();
        const char* inNetns = std::getenv("PELORIN_IN_NETNS");
        if (!inNetns || std::strcmp(inNetns, "1") != 0) {
            if (IsCi()) FAIL() << "no private network namespace";
            GTEST_SKIP() << "needs the private network namespace";
        }
        // Mounts go over the system's files, which must be there.
        if (::access("/etc/resolv.conf", F_OK) != 0 || ::access("/etc/hosts", F_OK) != 0)
            GTEST_SKIP() << "no /etc/resolv.conf or /etc/hosts to stand in for";
        dir.Write("resolv.conf", "nameserver 127.0.0.53\noptions timeout:30 attempts:1\n");
        dir.Write("hosts", "127.0.0.1 localhost\n127.0.0.3 twin.example\n");
        bool mounted = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       ::mount(dir.File("resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0 &&
                       ::mount(dir.File("hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
        if (!mounted) {
            if (IsCi()) FAIL() << "no private mount namespace: " << std::strerror(errno);
            GTEST_SKIP() << "no private mount namespace: " << std::strerror(errno);
        }
        // The name server: a socket that takes every query and answers none.
        silent_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        inet_pton(AF_INET, "127.0.0.53", &at.sin_addr);
        ASSERT_EQ(::bind(silent_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
    }
    void TearDown() override {
        if (silent_ >= 0) ::close(silent_);
        HostileLinkTest::TearDown();
    }
    static bool IsCi() {
        const char* ci = std::getenv("CI");
        return ci && std::strcmp(ci, "true") == 0;
    }
    int silent_ = -1;
};

TEST_F(SilentNameServerTest, DiscoveryAndOpenNeverWaitForTheNameServer) {
    Options options;
    options.host = "ups.example"; // known to no one but discovery
    options.listenOn = "127.0.0.2";
    options.answerFrom = {{"127.0.0.2", kSalt}};
    long long start = ClockNowMs();
    Start(true, [](ServerSide& s) { AnswerProbe(s); }, options);
    // Discovery answered from 127.0.0.2, a sender without a reverse name:
    // no look-up of it, nor of the host text it sent.
    EXPECT_LT(ClockNowMs() - start, 5000);
    std::unique_ptr<ServerList> list = controller_->GetServerList();
    ASSERT_TRUE(list && list->Count() == 1);
    auto* entry = static_cast<BinderyEntry*>(list->First());
    EXPECT_STREQ(entry->GetDottedAddress(), "127.0.0.2");

    // The open goes to the address discovery saw, without asking anyone.
    start = ClockNowMs();
    EXPECT_EQ(Connect("ups.example"), 0);
    EXPECT_LT(ClockNowMs() - start, 5000);
    controller_->CloseConnection();

    // A name discovery never saw is resolved once, within a bound.
    start = ClockNowMs();
    EXPECT_NE(Connect("nowhere.example"), 0);
    long long took = ClockNowMs() - start;
    EXPECT_LT(took, 6000) << "the open waited for the name server";
}

TEST_F(SilentNameServerTest, TwoHostsAnsweringWithOneNameDoNotMixSaltAndAddress) {
    // The first answer for "twin.example" comes from 127.0.0.2, whose salt
    // is the one of the password; another host answers with the same name
    // and another salt, and the hosts file names that other one.
    Options options;
    options.host = "twin.example";
    options.listenOn = "127.0.0.2";
    options.answerFrom = {{"127.0.0.2", kSalt}, {"127.0.0.3", "$5$othersalt$"}};
    Start(true, [](ServerSide& s) { AnswerProbe(s); }, options);
    controller_->Set(ClientCommController::kServerName, "twin.example");
    std::string salt;
    ASSERT_EQ(controller_->GetServerSalt(&salt), 0);
    EXPECT_EQ(salt, kSalt);
    // Salt and address come from the same answer: the login succeeds.
    EXPECT_EQ(Connect("twin.example"), 0);
}
