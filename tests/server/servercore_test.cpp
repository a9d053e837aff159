#include "comm/tables/partables.h"
#include "foundation/errlogger.h"
#include "foundation/keytable.h"
#include "server/serverscript.h"
#include "server/upsmodel.h"
#include "tests/server/exchange.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gcip_vectors.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

class ServerCoreTest : public ::testing::Test, public ServerExchange {
protected:
    // Time stamps in the tests' texts are UTC.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    int Script(const char* line) { return ServerScript::Run(core.Model(), line); }
    int Flags() { return std::stoi(Get(210)); }
    ScopedFakeClock clock{1700000000};
};

// ---------------------------------------------------------------- requests

TEST_F(ServerCoreTest, ReplyKeepsKindIdAndCommunityAndAnswersEveryItem) {
    TransactionGroup g(txkind::Get);
    g.SetCommunity("site");
    g.SetId(321);
    for (int code : {210, 207, 4, 2022}) g.AddItem(new TransactionItem(txkind::Get, code, ""));
    ASSERT_EQ(client.BuildRequests(&g), 0);
    std::string reply;
    ASSERT_EQ(core.Handle(static_cast<Message*>(g.GetMessageList()->First())->GetCommand(), reply), 0);
    std::unique_ptr<TransactionGroup> back(client.DecodeGroup(reply.c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), txkind::Get);
    EXPECT_EQ(back->GetId(), 321);
    EXPECT_EQ(std::string(back->GetCommunity()), "site");
    EXPECT_EQ(reply.substr(0, reply.find("210~")), "0" + std::to_string(reply.size()) + "|1|site|0|321|0|0|");
    EXPECT_EQ(Exchange(&g), 0);
    EXPECT_EQ(std::string(g.FindItem(210)->GetValue()), "0");
    EXPECT_EQ(std::string(g.FindItem(207)->GetValue()), "302");
    EXPECT_EQ(std::string(g.FindItem(4)->GetValue()), "AWI");
    EXPECT_EQ(std::string(g.FindItem(2022)->GetValue()), "SMART");
}

TEST_F(ServerCoreTest, UnknownItemFailsTheGroupButTheOthersAreAnswered) {
    TransactionGroup g(txkind::Get);
    auto* known = new TransactionItem(txkind::Get, 9, "");
    auto* unknown = new TransactionItem(txkind::Get, 7019, "");
    g.AddItem(unknown);
    g.AddItem(known);
    EXPECT_EQ(Exchange(&g), rc::UnknownItem);
    EXPECT_EQ(std::string(known->GetValue()), "2700");
    EXPECT_EQ(std::string(unknown->GetValue()), "");
}

TEST_F(ServerCoreTest, SettingsAreKeptAndReadOnlyItemsRefused) {
    EXPECT_EQ(Set(8001, "300"), 0);
    EXPECT_EQ(Get(8001), "300");
    EXPECT_EQ(Set(5002, "events.log"), 0);
    EXPECT_EQ(Get(5002), "events.log");
    for (int code : {207, 210, 2026, 5007, 10001, 41, 39, 202}) EXPECT_EQ(Set(code, "1"), rc::UnknownItem) << code;
    EXPECT_EQ(Get(207), "302");
}

// A client that could set a measured reading (here the line minimum, 16)
// made the window show its text, and a long one made every poll fail.
TEST_F(ServerCoreTest, ReadingsAreRefusedWithNineAndKeepTheirValues) {
    const std::string longText(950, 'x');
    for (int code :
         {1, 3, 4, 6, 9, 11, 12, 13, 14, 15, 16, 17, 18, 42, 43, 63, 101, 1001, 1002, 1028}) {
        std::string before = Get(code);
        EXPECT_EQ(Set(code, "1"), rc::UnknownItem) << code;
        EXPECT_EQ(Set(code, longText.c_str()), rc::UnknownItem) << code;
        EXPECT_EQ(Get(code), before) << code;
    }
    // Settings of the descriptor tables, and the server's own, stay settable.
    const std::pair<int, const char*> settings[] = {{24, "02/20/25"}, {25, "264"},
                                                    {27, "50"},       {8009, "10:00 PM"},
                                                    {8010, "Yes"},    {9001, "ATZ0"}};
    for (const auto& s : settings) {
        EXPECT_EQ(Set(s.first, s.second), 0) << s.first;
        EXPECT_EQ(Get(s.first), s.second) << s.first;
    }
}

// Values that every poll group may hold: the longest that each may take,
// all at once, still make a reply of one message, and one character more is
// refused (112), from a client or from the control line alike.
TEST_F(ServerCoreTest, StoredValuesAreBoundedSoEveryPollReplyFits) {
    TransactionGroup poll(txkind::Get);
    poll.SetCommunity(std::string(GcipProtocol::kMaxCommunity, 'c').c_str());
    for (const auto& d : ParameterTables::MakeGcipDescriptors()) {
        if (!d->IsPolled()) continue;
        poll.AddItem(new TransactionItem(txkind::Get, d->GetCode(), ""));
    }
    size_t longest = 0;
    for (TransactionItem* item = poll.FirstItem(); item; item = poll.NextItem()) {
        std::string text(1, '9');
        // The longest the control line stores for this item.
        while (Script(("set " + std::to_string(item->GetCode()) + " " + text + "9").c_str()) == 0 &&
               text.size() < 999)
            text += '9';
        EXPECT_EQ(Script(("set " + std::to_string(item->GetCode()) + " " + text + "9").c_str()),
                  rc::InvalidValue);
        longest = std::max(longest, text.size());
    }
    // Room for what the readings show, the server's time the longest.
    EXPECT_GE(longest, 16u);
    EXPECT_EQ(Exchange(&poll), 0);
    for (TransactionItem* item = poll.FirstItem(); item; item = poll.NextItem())
        EXPECT_NE(std::string(item->GetValue()), "") << item->GetCode();

    // The line minimum at 950 characters, as it came through the control line.
    EXPECT_EQ(Script(("set 16 " + std::string(950, '9')).c_str()), rc::InvalidValue);
    // A setting a client may write, over its bound.
    EXPECT_EQ(Set(25, std::string(longest + 1, '2').c_str()), rc::InvalidValue);
    EXPECT_EQ(Get(25), std::string(longest, '9'));
    // Items no poll asks for still fit a message of their own, no more.
    EXPECT_EQ(Set(9001, std::string(900, 'A').c_str()), 0);
    EXPECT_EQ(Get(9001), std::string(900, 'A'));
    EXPECT_EQ(Script(("set 9001 " + std::string(999, 'A')).c_str()), rc::InvalidValue);
}

TEST_F(ServerCoreTest, PortsMustBeAmongTheirChoices) {
    EXPECT_EQ(Set(2020, "/dev/ttyS1"), 0);
    EXPECT_EQ(Get(2020), "/dev/ttyS1");
    EXPECT_EQ(Set(2020, "/dev/nothing"), rc::OpenFailed);
    EXPECT_EQ(Set(2020, "/dev/ttyS"), rc::OpenFailed);
    EXPECT_EQ(Get(2020), "/dev/ttyS1");
    EXPECT_EQ(Set(9018, "/dev/ttyS0"), 0);
    EXPECT_EQ(Set(9018, ""), rc::OpenFailed);
}

TEST_F(ServerCoreTest, UndecodableRequestsGetNoReplyAndItemlessOnesAFailure) {
    std::string reply = "stale";
    EXPECT_EQ(core.Handle("garbage", reply), rc::NotFound);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(core.Handle(nullptr, reply), rc::NotFound);
    ASSERT_EQ(core.Handle(GcipVectorText("missing-status").c_str(), reply), 0);
    TransactionGroup g(txkind::Get);
    Message m(Message::kEncodedMessage, 0);
    m.SetReply(reply.c_str());
    CurrentGroupScope scope(&client, &g);
    ASSERT_EQ(client.ProcessReply(&m, nullptr, nullptr), 0);
    EXPECT_EQ(g.GetResult(), rc::NotFound);
}

// Anyone who may send requests can send junk at will: each sender's first
// undecodable request is logged with the sender, the rest counted, so one
// sender's flood neither fills the log nor hides another sender's line.
TEST_F(ServerCoreTest, UndecodableRequestsAreLoggedAtABoundedRateForEachSender) {
    TempProductDir dir;
    ErrorLogger logger;
    logger.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str());
    auto lines = [&](const std::string& text) {
        std::string log = dir.Read("pelorin.err");
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    std::string reply;
    for (int i = 0; i < 2000; ++i) core.Handle("010garbage", reply, "127.0.0.2");
    for (int i = 0; i < 2000; ++i) core.Handle("021|2|vantix|0|1|0|0|", reply, "uid 1001");
    core.Handle("garbage", reply, "127.0.0.3");
    core.Handle("004|", reply, "uid 1000");
    EXPECT_EQ(lines("Bad Transaction Group"), 3) << dir.Read("pelorin.err");
    EXPECT_EQ(lines("Bad GCIP Version"), 1);
    for (const char* sender : {"from 127.0.0.2 ", "from uid 1001 ", "from 127.0.0.3 ", "from uid 1000 "})
        EXPECT_EQ(lines(sender), 1) << sender << "\n" << dir.Read("pelorin.err");
    // A period on, each flood's count is told as the period ends, on a line
    // of its own.
    clock.clock.AdvanceMs(RatedLog::kPeriodMs);
    core.Handle("010garbage", reply, "127.0.0.2");
    EXPECT_EQ(lines("from 127.0.0.2 "), 2);
    EXPECT_EQ(lines(": 1999 lines from 1 sender; the last of them: Server: request from 127.0.0.2 not decoded"), 1)
        << dir.Read("pelorin.err");
    EXPECT_EQ(lines(": 1999 lines from 1 sender; the last of them: Server: request from uid 1001 not decoded"), 1)
        << dir.Read("pelorin.err");
    // What the server logs is its own line: the codec of a client (the same
    // class) still logs each malformed text it is given.
    GcipProtocol clientCodec;
    for (int i = 0; i < 3; ++i) delete clientCodec.DecodeGroup("garbage");
    EXPECT_EQ(lines("Bad Transaction Group"), 3 + 1 + 3) << dir.Read("pelorin.err");
}

TEST_F(ServerCoreTest, EveryVectorIsAnsweredOrDroppedAsItDecodes) {
    for (const GcipVector& v : GcipVectorsOf("msg")) {
        std::string reply;
        int result = core.Handle(v.text.c_str(), reply);
        if (v.decode == "none") {
            EXPECT_EQ(result, rc::NotFound) << v.name;
            EXPECT_TRUE(reply.empty()) << v.name;
            continue;
        }
        EXPECT_EQ(result, 0) << v.name;
        std::unique_ptr<TransactionGroup> back(client.DecodeGroup(reply.c_str()));
        EXPECT_NE(back, nullptr) << v.name << ": " << reply;
    }
}

TEST_F(ServerCoreTest, AnAnswerTooLongForOneMessageIsAFailureWithoutValues) {
    for (int i = 0; i < 20; ++i) Script(("event " + std::string(170, 'e')).c_str());
    TransactionGroup g(txkind::Get);
    auto* first = new TransactionItem(txkind::Get, 5005, "0");
    auto* second = new TransactionItem(txkind::Get, 5005, "5");
    g.AddItem(first);
    g.AddItem(second);
    EXPECT_EQ(Exchange(&g), rc::InvalidValue);
    EXPECT_EQ(std::string(first->GetValue()), "");
    // One page alone always fits.
    std::string page;
    EXPECT_EQ(Get(5005, &page, "0"), 0);
    EXPECT_EQ(page.size(), 5u * 181u);
}

TEST_F(ServerCoreTest, AFullChangeGroupIsAnsweredInOneMessage) {
    TransactionGroup g(txkind::Change);
    std::string text;
    for (int i = 0;; ++i) {
        auto* item = new TransactionItem(txkind::Change, 20001 + i % 12, "");
        item->AddAttribute(10002, "LAUS");
        item->AddAttribute(10006, "Utility power failed");
        g.AddItem(item);
        if (client.Encode(&g, text) != 0) {
            Node* tail = g.GetItemList()->GetTail();
            delete tail->GetData();
            g.GetItemList()->RemoveNode(tail);
            break;
        }
    }
    ASSERT_EQ(client.Encode(&g, text), 0);
    EXPECT_GT(text.size(), 950u);
    EXPECT_EQ(Exchange(&g), 0);
    EXPECT_EQ(Exchange(&g), 0); // the group's message is reused
}

TEST_F(ServerCoreTest, GroupKindsOtherThanRequestsAreRefused) {
    std::string reply;
    ASSERT_EQ(core.Handle(GcipVectorText("kind5-alert").c_str(), reply), 0);
    EXPECT_NE(reply.find("|5|207~381|"), std::string::npos) << reply;
    TransactionGroup g(2);
    g.AddItem(new TransactionItem(2, 210, ""));
    EXPECT_EQ(Exchange(&g), rc::BadGroupType);
}

// -------------------------------------------------------------- link state

TEST_F(ServerCoreTest, LinkStateAnswers302UntilScriptedOtherwise) {
    EXPECT_EQ(Get(207), "302");
    for (int state : {301, 337, 381, 383, 302}) {
        EXPECT_EQ(Script(("link " + std::to_string(state)).c_str()), 0);
        EXPECT_EQ(Get(207), std::to_string(state));
    }
    EXPECT_EQ(Script("link 300"), rc::InvalidValue);
    EXPECT_EQ(Get(207), "302");
}

// ------------------------------------------------------------ UPS values

TEST_F(ServerCoreTest, ValuesTheClientReads) {
    EXPECT_EQ(Get(41), "313");
    EXPECT_EQ(Get(2022), "SMART");
    for (int code : {119, 120, 1101, 2027}) EXPECT_EQ(Get(code), "YES") << code;
    for (int code : {82, 83, 84, 85, 86, 87, 88, 89, 90, 2021, 9019}) {
        std::string list = Get(code);
        EXPECT_NE(list.find(','), std::string::npos) << code;
    }
    EXPECT_EQ(Get(39).size(), 10u); // "%2lu/%2lu/%4lu"
    EXPECT_EQ(Get(2026), "11/14/23  22:13"); // as wide as the client's time pane
    EXPECT_FALSE(Get(2001).empty());
    // Every polled item of the client's table has a value.
    for (int code = 0; code < 10000; ++code) {
        if (!client.IsPollable(code)) continue;
        std::string value;
        EXPECT_EQ(Get(code, &value), 0) << code;
    }
}

// The simulated UPS answers as a real one of a model the client's key table
// knows, and its readings agree with the scales the client derives from it.
TEST_F(ServerCoreTest, TheSimulatedUpsIsAModelTheClientKnows) {
    std::string model = Get(4);
    ASSERT_EQ(model.size(), 3u);
    // The model letter has a display-name row (400 + letter, "0" to "Q").
    const KeyTableRow* row = FindKeyRowByCode(400 + static_cast<unsigned char>(model[0]));
    ASSERT_NE(row, nullptr) << model;
    EXPECT_STREQ(row->section, "UPSModel");
    EXPECT_EQ(model[1] > 'P', true) << "a later model: family 7017";
    EXPECT_EQ(model[2], 'I') << "the 230 V range: utility scale 180-280";
    struct Reading {
        int code;
        double low, high;
    } readings[] = {
        {14, 180, 280}, {17, 180, 280}, {15, 180, 280}, {16, 180, 280}, // utility scale
        {25, 180, 280}, {26, 180, 280},                                  // transfer points
    };
    for (const Reading& r : readings) {
        double v = std::atof(Get(r.code).c_str());
        EXPECT_TRUE(v > r.low && v < r.high) << r.code << " = " << v;
    }
    // The battery voltage graph spans nominal / 1.5 to nominal x 1.5; the
    // reading and both marks lie inside, the reading between the marks.
    int nominal = std::atoi(Get(5).c_str());
    ASSERT_EQ(nominal, 24);
    double low = std::atof(Get(42).c_str()), high = std::atof(Get(43).c_str());
    double volts = std::atof(Get(11).c_str());
    EXPECT_GT(low, nominal / 1.5);
    EXPECT_LT(high, nominal * 1.5);
    EXPECT_TRUE(low < volts && volts < high) << volts;
}

// A UPS tests itself at turn on: its last test date is the day it started,
// written with the four-digit year.
TEST_F(ServerCoreTest, LastTestDateIsTheDayTheUpsStarted) {
    UpsModel model;
    std::string date;
    ASSERT_EQ(model.Get(39, "", date), 0);
    EXPECT_EQ(date, "11/14/2023");
    EXPECT_EQ(UpsModel::TestDate(1700000000 + 86400 * 60), " 1/13/2024");
}

TEST_F(ServerCoreTest, ScriptedStatesShowInTheStatusFlagsAndConditions) {
    struct Case {
        const char* line;
        int flags;
        const char* utility; // 202
        const char* battery; // 201
        const char* volts;   // 14, utility input
        bool packBelowLowMark; // 11 against 42
    } cases[] = {
        {"state onbattery", 0x1, "311", "308", "000.0", false},
        {"state lowbattery", 0x3, "311", "307", "000.0", true},
        {"state selftest", 0x20, "312", "308", "230.0", false},
        {"state calibration", 0x8, "312", "308", "230.0", false},
        {"state online", 0, "312", "308", "230.0", false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Script(c.line), 0) << c.line;
        EXPECT_EQ(Flags(), c.flags) << c.line;
        EXPECT_EQ(Get(202), c.utility) << c.line;
        EXPECT_EQ(Get(201), c.battery) << c.line;
        // The readings agree with the state the flags report.
        EXPECT_EQ(Get(14), c.volts) << c.line;
        EXPECT_EQ(std::atof(Get(11).c_str()) < std::atof(Get(42).c_str()), c.packBelowLowMark) << c.line;
    }
    EXPECT_EQ(Get(209), "351");
    EXPECT_EQ(Script("flags 1024"), 0);
    EXPECT_EQ(Get(213), "326");
    EXPECT_EQ(Script("set 4 QX 700"), 0);
    EXPECT_EQ(Get(4), "QX 700");
    EXPECT_EQ(Script("set 4 a|b"), rc::InvalidValue);
    for (const char* bad : {"state", "state asleep", "link", "flags x", "set x 1", "event", "dance"})
        EXPECT_EQ(Script(bad), rc::InvalidValue) << bad;
    for (const char* nothing : {"", "   ", "# note"}) EXPECT_EQ(Script(nothing), 0);
}

// ----------------------------------------------------------------- commands

TEST_F(ServerCoreTest, SelfTestRunsForItsTimeThenReportsPassed) {
    EXPECT_EQ(Set(409, "409"), 0);
    EXPECT_EQ(Flags(), 0x20);
    EXPECT_EQ(Set(409, "409"), rc::NotAvailable);
    clock.clock.Advance(UpsModel::kSelfTestSeconds);
    EXPECT_EQ(Flags(), 0);
    EXPECT_EQ(Get(41), "313");
    EXPECT_EQ(Get(39), "11/14/2023");
    std::string events = Get(5007);
    EXPECT_NE(events.find("Self test started\n"), std::string::npos);
    EXPECT_NE(events.find("Self test passed\n"), std::string::npos);
}

TEST_F(ServerCoreTest, CalibrationStartsAndIsCancelled) {
    EXPECT_EQ(Set(408, "410"), 0);
    EXPECT_EQ(Flags(), 0x8);
    EXPECT_EQ(Get(209), "322");
    EXPECT_EQ(Set(408, "410"), rc::NotAvailable);
    EXPECT_EQ(Set(408, "411"), 0);
    EXPECT_EQ(Flags(), 0);
    EXPECT_EQ(Set(408, "411"), rc::NotAvailable);
    EXPECT_EQ(Set(408, "412"), rc::InvalidValue);
}

TEST_F(ServerCoreTest, BypassOnlyFromALineWithoutTrouble) {
    EXPECT_EQ(Set(220, "389"), rc::NotAvailable);
    EXPECT_EQ(Set(220, "388"), 0);
    EXPECT_EQ(Flags(), 0x800);
    EXPECT_EQ(Set(220, "389"), 0);
    EXPECT_EQ(Flags(), 0);
    Script("state onbattery");
    EXPECT_EQ(Set(220, "388"), rc::NotAvailable);
    EXPECT_EQ(Set(220, "390"), rc::InvalidValue);
}

TEST_F(ServerCoreTest, SimulatedPowerFailureAndLightsTestEndByThemselves) {
    EXPECT_EQ(Set(405, "405"), 0);
    EXPECT_EQ(Flags(), 0x4001);
    EXPECT_EQ(Set(405, "405"), rc::NotAvailable);
    EXPECT_EQ(Set(402, "402"), 0);
    EXPECT_EQ(Flags(), 0x4081);
    clock.clock.Advance(UpsModel::kLightsTestSeconds);
    EXPECT_EQ(Flags(), 0x4001);
    clock.clock.Advance(UpsModel::kSimulationSeconds);
    EXPECT_EQ(Flags(), 0);
}

TEST_F(ServerCoreTest, ServerShutdownAndScheduleChanges) {
    EXPECT_EQ(Set(8409, ""), 0);
    EXPECT_EQ(Set(8401, "8402"), 0);
    EXPECT_EQ(Flags(), 0x400);
    EXPECT_EQ(Set(8401, "8403"), 0);
    EXPECT_EQ(Flags(), 0);
    EXPECT_EQ(Set(8401, "8403"), rc::NotAvailable);
    EXPECT_EQ(Set(8401, "1"), rc::InvalidValue);
    EXPECT_EQ(Set(413, ""), 0);
    std::string events = Get(5007);
    for (const char* text : {"Shutdown schedule changed", "Server shutdown started", "Server shutdown cancelled",
                             "Self test schedule changed"})
        EXPECT_NE(events.find(text), std::string::npos) << text;
}

// --------------------------------------------------------------------- logs

TEST_F(ServerCoreTest, EventLinesCarryASevenCharacterIdColumn) {
    Script("event Power is out");
    std::string events = Get(5007);
    ASSERT_FALSE(events.empty());
    std::string line = events.substr(0, events.find('\n'));
    EXPECT_EQ(line, "     1 11/14/23 22:13:20 Power is out");
    for (int i = 0; i < 7; ++i) Script(("event e" + std::to_string(i)).c_str());
    events = Get(5007);
    int lines = 0;
    for (char c : events) lines += c == '\n';
    EXPECT_EQ(lines, UpsModel::kLastEvents);
    // Newest first: the client's pane shows the first two lines.
    EXPECT_EQ(events.substr(0, events.find('\n')), "     8 11/14/23 22:13:20 e6");
    for (int i = 6, at = 0; i >= 2; --i, at = static_cast<int>(events.find('\n', at)) + 1)
        EXPECT_EQ(events.compare(at + 24, 3, " e" + std::to_string(i)), 0) << events;
}

// Pages as the viewer does: six exchanges per page of 30 lines, until the
// first one-character answer.
std::vector<std::string> PageThrough(ServerExchange& x, int code, int* exchanges) {
    std::vector<std::string> lines;
    *exchanges = 0;
    for (int n = 0;; n += 5) {
        std::string answer;
        EXPECT_EQ(x.Get(code, &answer, std::to_string(n).c_str()), 0);
        ++*exchanges;
        if (answer.size() == 1) break;
        size_t pos = 0;
        int inPage = 0;
        while (pos < answer.size()) {
            size_t nl = answer.find('\n', pos);
            EXPECT_NE(nl, std::string::npos);
            if (nl == std::string::npos) break;
            lines.push_back(answer.substr(pos, nl - pos));
            pos = nl + 1;
            ++inPage;
        }
        EXPECT_LE(inPage, 5);
        if (*exchanges > 1000) break;
    }
    return lines;
}

TEST_F(ServerCoreTest, LogsArePagedFiveLinesAtATimeWithAOneCharacterEnd) {
    for (int i = 0; i < 42; ++i) Script(("data line " + std::to_string(i)).c_str());
    int exchanges;
    std::vector<std::string> lines = PageThrough(*this, 4005, &exchanges);
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines[0], "line 0");
    EXPECT_EQ(lines[41], "line 41");
    EXPECT_EQ(exchanges, 10); // N = 0 ... 40, then the end mark at 45
    std::string page;
    EXPECT_EQ(Get(4005, &page, "40"), 0);
    EXPECT_EQ(page, "line 40\nline 41\n");
    EXPECT_EQ(Get(4005, &page, "42"), 0);
    EXPECT_EQ(page, ServerLog::kEndMark);
    EXPECT_EQ(Get(4005, &page, "x"), rc::InvalidValue);
    EXPECT_EQ(Get(4005, &page, "-5"), rc::InvalidValue);
    EXPECT_EQ(Get(4005, &page, "99999999999"), rc::InvalidValue);
    // An empty log ends at once.
    PageThrough(*this, 5005, &exchanges);
    EXPECT_EQ(exchanges, 1);
}

TEST_F(ServerCoreTest, EmptyOrOddLinesNeverLookLikeTheEnd) {
    Script("data");
    core.Model().DataLog().Add("");
    core.Model().DataLog().Add("a\x01|b~c\nsecond");
    int exchanges;
    std::vector<std::string> lines = PageThrough(*this, 4005, &exchanges);
    ASSERT_EQ(lines.size(), 3u);
    // Date, time, Max V, Min V, Out V, Batt V, Freq, Load %, Cap %, Temp,
    // Run min: the columns of the client's data log viewer.
    EXPECT_EQ(lines[0], "11/14/23,22:13:20,232.0,228.0,230.0,27.60,50.00,045.0,100.0,032.4,45");
    EXPECT_EQ(lines[1], " ");
    EXPECT_EQ(lines[2], "a  b c");
}

TEST_F(ServerCoreTest, LogsAreErasedAndTheirViewsClosed) {
    Script("event one");
    Script("data");
    EXPECT_EQ(Set(5313, "x"), rc::InvalidValue);
    EXPECT_EQ(Set(5313, ""), 0);
    std::string page;
    EXPECT_EQ(Get(5005, &page, "0"), 0);
    EXPECT_EQ(page, ServerLog::kEndMark);
    EXPECT_EQ(Set(4301, ""), 0);
    EXPECT_EQ(core.Model().DataLog().Count(), 0);
    EXPECT_EQ(Set(5006, "1"), 0);
    EXPECT_EQ(Set(4006, "1"), 0);
    EXPECT_EQ(Set(4006, "0"), rc::InvalidValue);
    EXPECT_EQ(core.Model().EventLog().ClosedViews(), 1);
    EXPECT_EQ(core.Model().DataLog().ClosedViews(), 1);
}

} // namespace
