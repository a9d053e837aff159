// The smart serial protocol on its own: its table, what it accepts for
// polling, the messages of gets and of each kind of set, alert characters,
// line ends, and replies through the item parsers into the current group.
// Whole set sequences against a simulated UPS are in serialdev_test.cpp.
#include "comm/protocols/serova.h"
#include "comm/parsers/smartparams.h"
#include "foundation/event.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the smart serial protocol on its own, with no line, device or UPS behind it. The tests
// look at its descriptor table, which codes it takes for polling, the messages it builds for each
// kind of set, how it strips alert characters and line ends, and how replies reach the item
// parsers and the step logic. A reply reaches a group only while a CurrentGroupScope has made that
// group current. The helpers below copy the protocol's intrusive List of messages or events into
// vectors that gtest can compare.
struct Sent {
    int code;
    std::string command;
    std::string expected; // "(none)" when the message has none
    int timeout;
    int pace;
};

// A null list gives an empty vector. A null command becomes "(null)" and a null expected text
// becomes "(none)", so the comparisons never touch a null pointer. The list keeps its messages.
std::vector<Sent> MessagesOf(List* list) {
    std::vector<Sent> out;
    for (Node* n = list ? list->GetHead() : nullptr; n; n = n->GetNext()) {
        auto* m = static_cast<Message*>(n->GetData());
        out.push_back({m->GetCode(), m->GetCommand() ? m->GetCommand() : "(null)",
                       m->GetExpected() ? m->GetExpected() : "(none)", m->GetTimeout(), m->GetPace()});
    }
    return out;
}

// Events are copied in list order. The list still owns them and frees them through ClearAndDelete.
std::vector<std::pair<int, std::string>> EventsOf(List& events) {
    std::vector<std::pair<int, std::string>> out;
    for (Node* n = events.GetHead(); n; n = n->GetNext()) {
        auto* e = static_cast<Event*>(n->GetData());
        out.emplace_back(e->GetCode(), e->GetValue());
    }
    return out;
}

using EventList = std::vector<std::pair<int, std::string>>;

class SerovaTest : public ::testing::Test {
protected:
    // Frees any events that a test raised and left in the list.
    ~SerovaTest() override { events.ClearAndDelete(); }
    SerovaProtocol p;
    List events;
};

// Every code below kTableSize is probed, and 69 of them have a descriptor. The timeout checks pin
// two entries: code 9 gets 400 and code 106 gets 50.
TEST_F(SerovaTest, TableIsTheSmartTableWithScaledTimeOuts) {
    int count = 0;
    for (int code = 0; code < Protocol::kTableSize; ++code) count += p.GetDescriptor(code) != nullptr;
    EXPECT_EQ(count, 69);
    // The simple table's five slots hold the smart classes now.
    EXPECT_NE(dynamic_cast<UtilLineCondPollParam*>(p.GetDescriptor(202)), nullptr);
    EXPECT_NE(dynamic_cast<BatteryCondPollParam*>(p.GetDescriptor(201)), nullptr);
    EXPECT_NE(dynamic_cast<TurnOffUpsPollParam*>(p.GetDescriptor(406)), nullptr);
    EXPECT_NE(dynamic_cast<SmartModePollParam*>(p.GetDescriptor(401)), nullptr);
    EXPECT_NE(dynamic_cast<ShutdownPollParam*>(p.GetDescriptor(404)), nullptr);
    EXPECT_EQ(p.GetDescriptor(9)->GetTimeout(), 400);
    EXPECT_EQ(p.GetDescriptor(106)->GetTimeout(), 50);
    EXPECT_EQ(p.Spare(), 1);
    EXPECT_EQ(p.DecodeGroup("x"), nullptr);
}

// The same protocol instance is used throughout. Submitting 201 rewrites the item to 210, the
// family's first member, which polls "Q". After that, a second member of that family (205) is
// refused with 32, gets item error 3, and gets no messages.
TEST_F(SerovaTest, PollingTakesTheFirstMemberOfAFamilyAsItsRegister) {
    TransactionGroup first(txkind::Get);
    first.AddItem(new TransactionItem(txkind::Get, 201, ""));
    EXPECT_EQ(p.SubmitGroup(&first), 0);
    EXPECT_EQ(first.FirstItem()->GetCode(), 210);
    EXPECT_EQ(MessagesOf(first.GetMessageList())[0].command, "Q");

    TransactionGroup later(txkind::Get);
    later.AddItem(new TransactionItem(txkind::Get, 205, ""));
    EXPECT_EQ(p.SubmitGroup(&later), 32);
    EXPECT_EQ(later.FirstItem()->GetError(), 3);
    EXPECT_EQ(later.GetMessageList()->Count(), 0);

    struct Case {
        int code;
        int result;
        int itemError;
        int pollsAs;
    };
    // Each case gives the group result, the item error and the code the item ends up with. For
    // example, 214 goes through as 116 and 220 as 7. Codes 19 and 20000 fail the group with 9 but
    // leave the item's error at 0.
    for (Case c : {Case{214, 0, 0, 116}, Case{217, 32, 3, 217}, Case{220, 0, 0, 7}, Case{101, 0, 0, 101},
                   Case{9, 0, 0, 9}, Case{3, 32, 9, 3}, Case{19, 9, 0, 19}, Case{20000, 9, 0, 20000}}) {
        SCOPED_TRACE(c.code);
        TransactionGroup g(txkind::Get);
        g.AddItem(new TransactionItem(txkind::Get, c.code, ""));
        EXPECT_EQ(p.SubmitGroup(&g), c.result);
        EXPECT_EQ(g.FirstItem()->GetError(), c.itemError);
        EXPECT_EQ(g.FirstItem()->GetCode(), c.pollsAs);
    }
}

// A fresh protocol is used here, so no family is taken yet. A group holding two members of one
// family is refused, and the family still counts as taken: 201 alone is then refused with item
// error 3.
TEST(SerovaFamilies, AGroupOfTwoMembersIsRefusedAndKeepsTheFamilyTaken) {
    SerovaProtocol p;
    TransactionGroup both(txkind::Get);
    both.AddItem(new TransactionItem(txkind::Get, 201, ""));
    both.AddItem(new TransactionItem(txkind::Get, 205, ""));
    EXPECT_EQ(p.SubmitGroup(&both), 32);
    TransactionGroup alone(txkind::Get);
    alone.AddItem(new TransactionItem(txkind::Get, 201, ""));
    EXPECT_EQ(p.SubmitGroup(&alone), 32);
    EXPECT_EQ(alone.FirstItem()->GetError(), 3);
}

// The timeouts are read from the descriptors rather than written as numbers, so the checks follow
// whatever scaling the table applies.
TEST_F(SerovaTest, MessagesOfEveryKindOfSet) {
    const int textTimeout = p.GetDescriptor(21)->GetTimeout();
    const int entryTimeout = p.GetDescriptor(7001)->GetTimeout();
    const int stepTimeout = p.GetDescriptor(25)->GetTimeout();
    const int doubleTimeout = p.GetDescriptor(403)->GetTimeout();
    const int plainTimeout = p.GetDescriptor(408)->GetTimeout();
    struct Case {
        int code;
        const char* value;
        std::vector<std::string> commands;
        std::string lastExpected;
    };
    // A text set reads "c", writes "-" followed by the value right-aligned in 8 columns, then
    // reads "c" three more times. For example, "ROOM1" becomes "-   ROOM1". A stepped set builds
    // only one "u" read-back here; its steps come later from ProcessReply.
    const Case cases[] = {
        {21, "ROOM1", {"c", "-   ROOM1", "c", "c", "c"}, "   ROOM1"},
        {21, "ABCDEFGH", {"c", "-ABCDEFGH", "c", "c", "c"}, "ABCDEFGH"},
        {25, "120", {"u"}, "120"},
        {403, "1", {"KK"}, "(none)"},
        {406, nullptr, {"ZZ"}, "(none)"},
        {408, "1", {"D"}, "(none)"},
        {402, nullptr, {"A"}, "(none)"},
        {407, "123", {"@123"}, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        int why = -1;
        List* list = p.BuildMessages(txkind::Set, c.code, c.value, &why);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(why, 0);
        std::vector<Sent> sent = MessagesOf(list);
        std::vector<std::string> commands;
        for (const Sent& s : sent) commands.push_back(s.command);
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(sent.back().expected, c.lastExpected);
        // Only the last message carries an expected text; every earlier one has none.
        for (size_t i = 0; i + 1 < sent.size(); ++i) EXPECT_EQ(sent[i].expected, "(none)");
        if (c.code == 21) {
            // The write message carries code 7001 and that code's timeout, not the timeout of code
            // 21.
            EXPECT_EQ(sent[1].code, 7001);
            EXPECT_EQ(sent[1].timeout, entryTimeout);
            EXPECT_EQ(sent[0].timeout, textTimeout);
        }
        if (c.code == 25) { EXPECT_EQ(sent[0].timeout, stepTimeout); }
        // The doubled-letter commands "KK" and "ZZ" get a pace of 1100. Every other first message
        // gets the default pace.
        if (c.code == 403 || c.code == 406) {
            EXPECT_EQ(sent[0].pace, 1100);
            EXPECT_EQ(sent[0].timeout, doubleTimeout);
        } else {
            EXPECT_EQ(sent[0].pace, Message::kDefaultPace);
        }
        if (c.code == 408) { EXPECT_EQ(sent[0].timeout, plainTimeout); }
        // BuildMessages hands the list and its messages to the caller, who must free both.
        list->ClearAndDelete();
        delete list;
    }
}

// Each case goes through BuildRequests, which copies its result into the item. Because "@" is put
// in front of the value for 407, a value one character shorter than kMaxSetCommand is the longest
// one accepted.
TEST_F(SerovaTest, ValuesTheUpsFieldCannotHoldAreRefusedBeforeAnythingIsBuilt) {
    const std::string command49(SimpleUpsProtocol::kMaxSetCommand - 1, '9'); // "@" + 48
    const std::string command50(SimpleUpsProtocol::kMaxSetCommand, '9');
    struct Case {
        int code;
        const char* value;
        int result;
    };
    const Case cases[] = {
        {21, "ROOM12345", 112},  // 9 columns
        {21, nullptr, 112},      // no text at all
        {25, "123456789", 112},  // a read-back compares 8 columns only
        {25, nullptr, 112},      // nothing to step to
        {407, command49.c_str(), 0},
        {407, command50.c_str(), 112},
        {210, "1", 0},
        {9999, "1", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + (c.value ? c.value : "(null)"));
        TransactionGroup g(txkind::Set);
        auto* item = new TransactionItem(txkind::Set, c.code, c.value);
        g.AddItem(item);
        EXPECT_EQ(p.BuildRequests(&g), c.result);
        EXPECT_EQ(item->GetError(), c.result);
        // A refused set leaves the group with no messages at all.
        if (c.result != 0) { EXPECT_EQ(g.GetMessageList()->Count(), 0); }
    }
    // A query kind builds nothing.
    int why = 0;
    // A query is not a kind BuildMessages builds for: it returns null and reports 32 through the
    // out parameter.
    EXPECT_EQ(p.BuildMessages(txkind::Query, 9, "", &why), nullptr);
    EXPECT_EQ(why, 32);
}

TEST_F(SerovaTest, AlertCharactersBecomeEventsAndLeaveTheText) {
    struct Case {
        const char* in;
        const char* out;
        EventList raised;
    };
    // '?', '*', '&' and '=' are removed without raising anything. '!' raises 202/311, '$' raises
    // 202/312, '%' raises 201/307, '+' raises 201/308 and '|' raises 223/223. Events follow the
    // order of the characters, and a repeated character raises its event again. The '#' cases show
    // that "#A" loses its '#' while "##A" keeps both.
    const Case cases[] = {
        {"##A", "##A", {}},
        {"#A", "A", {}},
        {"###A", "##A", {}},
        {"a?b*c", "abc", {}},
        {"&=x", "x", {}},
        {"!08", "08", {{202, "311"}}},
        {"0$8%+|", "08", {{202, "312"}, {201, "307"}, {201, "308"}, {223, "223"}}},
        {"!!", "", {{202, "311"}, {202, "311"}}},
        {"", "", {}},
        {"plain", "plain", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        p.ParseAlerts(text, &events);
        EXPECT_EQ(text, c.out);
        EXPECT_EQ(EventsOf(events), c.raised);
        events.ClearAndDelete();
    }
    std::string text = "!x";
    // With no event list, the alert characters are still taken out of the text.
    p.ParseAlerts(text, nullptr); // no list: removed all the same
    EXPECT_EQ(text, "x");
}

// CutReply keeps the text up to the first CR or LF that comes after some other character. So
// "A\rB\n" gives "A". Line ends that come before any text stay, which is why "\r\nOK\r\n" gives
// "\r\nOK" and a bare "\r\n" is left as it is.
TEST(SerovaCutReply, EndsAtTheFirstLineEndAfterText) {
    const std::pair<const char*, const char*> cases[] = {
        {"OK\r\n", "OK"}, {"OK", "OK"}, {"A\rB\n", "A"}, {"\r\nOK\r\n", "\r\nOK"}, {"\r\n", "\r\n"}, {"", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.first;
        SerovaProtocol::CutReply(text);
        EXPECT_EQ(text, c.second) << c.first;
    }
}

// Code 210 is the family's first member, so BuildRequests gives it a status read.
TEST_F(SerovaTest, GetReplyRunsTheItemParserIntoTheCurrentGroup) {
    TransactionGroup g(txkind::Get);
    g.AddItem(new TransactionItem(txkind::Get, 210, ""));
    ASSERT_EQ(p.BuildRequests(&g), 0);
    auto* m = static_cast<Message*>(g.GetMessageList()->First());
    m->SetReply("!08\r\n");
    List requeue;
    // With no current group the reply has nowhere to go, and the result is 46.
    EXPECT_EQ(p.ProcessReply(m, &events, &requeue), 46); // no current group
    CurrentGroupScope scope(&p, &g);
    // The reply is set again so the second call starts from the full text, whatever the first call
    // did to it.
    m->SetReply("!08\r\n");
    // The '!' alert raises 202/311 and the status "08" raises 202/312. The item gets the value "8"
    // along with the parser's 6, which is also the call's result. A get requeues nothing.
    EXPECT_EQ(p.ProcessReply(m, &events, &requeue), 6);
    EXPECT_EQ(EventsOf(events), (EventList{{202, "311"}, {202, "312"}}));
    EXPECT_STREQ(g.FindItem(210)->GetValue(), "8");
    EXPECT_EQ(g.FindItem(210)->GetError(), 6);
    EXPECT_EQ(requeue.Count(), 0);
}

TEST_F(SerovaTest, RejectedGetReplyStillReachesTheItemWithItsError) {
    TransactionGroup g(txkind::Get);
    g.AddItem(new TransactionItem(txkind::Get, 14, ""));
    ASSERT_EQ(p.BuildRequests(&g), 0);
    CurrentGroupScope scope(&p, &g);
    auto* m = static_cast<Message*>(g.GetMessageList()->First());
    m->SetReply("1185.\r\n");
    // "1185." fails the parser with 33, but the item still receives the raw text together with
    // that error.
    EXPECT_EQ(p.ProcessReply(m, &events, nullptr), 33);
    EXPECT_STREQ(g.FindItem(14)->GetValue(), "1185.");
    EXPECT_EQ(g.FindItem(14)->GetError(), 33);
}

TEST_F(SerovaTest, SetReplyWithoutReadBackIsCheckedByTheParser) {
    TransactionGroup g(txkind::Set);
    g.AddItem(new TransactionItem(txkind::Set, 402, nullptr));
    ASSERT_EQ(p.BuildRequests(&g), 0);
    CurrentGroupScope scope(&p, &g);
    auto* m = static_cast<Message*>(g.GetMessageList()->First());
    m->SetReply("OK\r\n");
    // A set with no read-back is judged by its parser: "OK" gives 0, and the reply is cut to "OK".
    EXPECT_EQ(p.ProcessReply(m, &events, nullptr), 0);
    EXPECT_STREQ(m->GetReply(), "OK");
    m->SetReply("NO\r\n");
    // "NO" gives 15. Neither result is written into the item.
    EXPECT_EQ(p.ProcessReply(m, &events, nullptr), 15);
    // Items are not touched by a set's replies.
    EXPECT_EQ(g.FindItem(402)->GetError(), 0);

    TransactionGroup k(txkind::Set);
    k.AddItem(new TransactionItem(txkind::Set, 403, "1"));
    ASSERT_EQ(p.BuildRequests(&k), 0);
    CurrentGroupScope doubled(&p, &k);
    auto* kk = static_cast<Message*>(k.GetMessageList()->First());
    EXPECT_STREQ(kk->GetCommand(), "KK");
    kk->SetReply("NA\r\n");
    // An "NA" answer to the doubled "KK" gives 16.
    EXPECT_EQ(p.ProcessReply(kk, &events, nullptr), 16);
}

TEST_F(SerovaTest, StepReadBackMismatchRequeuesRereadStepAndCheck) {
    TransactionGroup g(txkind::Set);
    g.AddItem(new TransactionItem(txkind::Set, 25, "120"));
    ASSERT_EQ(p.BuildRequests(&g), 0);
    CurrentGroupScope scope(&p, &g);
    auto* m = static_cast<Message*>(g.GetMessageList()->First());
    m->SetReply("115\r\n");
    List requeue;
    // The read-back "115" differs from the target "120". This is not an error: the reply is stored
    // as the step reply and the step count goes to 1.
    EXPECT_EQ(p.ProcessReply(m, &events, &requeue), 0);
    EXPECT_STREQ(g.GetStepReply(), "115");
    std::vector<Sent> added = MessagesOf(&requeue);
    // Three messages are requeued: a fresh "u" read with no expected text, the "-" step under code
    // 20, and a "u" check that expects "120" and has no reply yet.
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].command, "u");
    EXPECT_EQ(added[0].expected, "(none)");
    EXPECT_EQ(added[1].code, 20);
    EXPECT_EQ(added[1].command, "-");
    EXPECT_EQ(added[2].command, "u");
    EXPECT_EQ(added[2].expected, "120");
    EXPECT_EQ(static_cast<Message*>(requeue.Last())->GetReply(), nullptr); // a fresh read-back
    EXPECT_EQ(g.GetSteps(), 1);
    requeue.ClearAndDelete();

    // A text set that reads back otherwise is a mismatch, not a step.
    TransactionGroup t(txkind::Set);
    t.AddItem(new TransactionItem(txkind::Set, 21, "ROOM1"));
    ASSERT_EQ(p.BuildRequests(&t), 0);
    CurrentGroupScope text(&p, &t);
    auto* last = static_cast<Message*>(t.GetMessageList()->Last());
    // Text read-backs are compared exactly as padded. "ROOM1   " does not match "   ROOM1", so the
    // result is 31 and nothing is requeued.
    last->SetReply("ROOM1   \r\n");
    EXPECT_EQ(p.ProcessReply(last, &events, &requeue), 31);
    EXPECT_EQ(requeue.Count(), 0);
    last->SetReply("   ROOM1\r\n");
    // The error is cleared first so that the earlier 31 does not carry into the next call.
    last->SetError(0);
    EXPECT_EQ(p.ProcessReply(last, &events, &requeue), 0);
}

TEST_F(SerovaTest, StepsEndAfterTheCapWhenReadBacksNeverRepeat) {
    TransactionGroup g(txkind::Set);
    g.AddItem(new TransactionItem(txkind::Set, 25, "999"));
    ASSERT_EQ(p.BuildRequests(&g), 0);
    CurrentGroupScope scope(&p, &g);
    // A copy of the check message is used so it can be given a new reply every round. The
    // 1000-round bound only stops the loop if the cap were never reached.
    Message check(*static_cast<Message*>(g.GetMessageList()->First()));
    int result = 0;
    int rounds = 0;
    for (; rounds < 1000 && result == 0; ++rounds) {
        check.SetError(0);
        check.SetReply(std::to_string(100 + rounds).c_str()); // never the same twice
        List requeue;
        result = p.ProcessReply(&check, &events, &requeue);
        requeue.ClearAndDelete();
    }
    // Because no read-back ever repeats, the list never comes round. After kMaxSteps steps the
    // next reply ends the set with 30, which is why the loop counts kMaxSteps + 1 rounds.
    EXPECT_EQ(result, 30);
    EXPECT_EQ(check.GetError(), 30);
    EXPECT_EQ(rounds, SerovaProtocol::kMaxSteps + 1);
    EXPECT_EQ(g.GetSteps(), SerovaProtocol::kMaxSteps);
}

TEST_F(SerovaTest, EmptyReadBackCountsAsTheFirstComingRound) {
    TransactionGroup g(txkind::Set);
    g.AddItem(new TransactionItem(txkind::Set, 25, "999"));
    ASSERT_EQ(p.BuildRequests(&g), 0);
    CurrentGroupScope scope(&p, &g);
    Message check(*static_cast<Message*>(g.GetMessageList()->First()));
    List requeue;
    // The replies "115", then "", then "" are given in turn. By the third one the check carries
    // 30, so the empty read-backs end the stepping instead of carrying it on.
    for (const char* reply : {"115", "", ""}) {
        check.SetReply(reply);
        check.SetError(0);
        p.ProcessReply(&check, &events, &requeue);
        requeue.ClearAndDelete();
    }
    EXPECT_EQ(check.GetError(), 30);
}

TEST_F(SerovaTest, PrepareRequeueAndParseValueForTheDevice) {
    Message entry(7001, txkind::Set, "AB");
    EXPECT_EQ(p.PrepareMessage(&entry), 0);
    // PrepareMessage pads the write for 7001 on the right: "AB" becomes "-AB      ", 8 columns
    // after "-". BuildMessages, by contrast, right-aligns the text for code 21. Nine characters
    // are refused with 112.
    EXPECT_STREQ(entry.GetCommand(), "-AB      ");
    EXPECT_EQ(entry.GetTimeout(), p.GetDescriptor(7001)->GetTimeout());
    Message tooLong(7001, txkind::Set, "ABCDEFGHI");
    EXPECT_EQ(p.PrepareMessage(&tooLong), 112);

    Message set(25, txkind::Set, "120");
    EXPECT_EQ(p.PrepareMessage(&set), 0);
    EXPECT_STREQ(set.GetCommand(), "u");
    // Preparing the set for 25 gives the "u" read. Code 19, which has no descriptor, gives 9.
    EXPECT_EQ(set.GetKind(), 5); // a set's kind becomes its write mode
    Message unknown(19);
    EXPECT_EQ(p.PrepareMessage(&unknown), 9);

    List list;
    auto* polled = new Message(9);
    // Requeue adds a polled code to the list, and 9 gets its "j" command here. A code that is not
    // polled returns 0 but is not added, so only the heap message ends up owned by the list.
    EXPECT_EQ(p.Requeue(polled, &list), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_STREQ(polled->GetCommand(), "j");
    Message notPolled(3);
    EXPECT_EQ(p.Requeue(&notPolled, &list), 0);
    EXPECT_EQ(list.Count(), 1);
    Message none(19);
    // Code 19 returns 9 and the message itself gets error 8.
    EXPECT_EQ(p.Requeue(&none, &list), 9);
    EXPECT_EQ(none.GetError(), 8);
    list.ClearAndDelete();

    Message reading(14);
    EXPECT_EQ(p.ParseValue(&reading, "118.5"), 0);
    EXPECT_EQ(p.ParseValue(&reading, "1185."), 33);
    // ParseValue only checks the text. The reply it converts along the way is not kept, so the
    // message's reply stays null.
    EXPECT_EQ(reading.GetReply(), nullptr); // the scratch conversion is dropped
    Message nobody(19);
    EXPECT_EQ(p.ParseValue(&nobody, "1"), 9);
}

} // namespace
