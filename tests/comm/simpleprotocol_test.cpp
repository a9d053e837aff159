// The simple-signalling protocol: its five items, the messages it builds for
// gets and sets, and replies written into the current group.
#include "comm/protocols/simpleprotocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks the list from head to tail and collects each message's command text; a null list gives an
// empty vector. Every node's data is cast to Message, so the list must hold only messages.
std::vector<std::string> Commands(List* messages) {
    std::vector<std::string> out;
    for (Node* n = messages ? messages->GetHead() : nullptr; n; n = n->GetNext())
        out.push_back(static_cast<Message*>(n->GetData())->GetCommand());
    return out;
}

TEST(SimpleUpsProtocol, TableHoldsTheFiveItems) {
    SimpleUpsProtocol p;
    struct Row {
        int code;
        int polled;
    };
    // Each row pairs a code with its expected polled flag: the two read items 202 and 201 are
    // polled, the three settings 406, 401 and 404 are not.
    for (Row r : {Row{202, 1}, Row{201, 1}, Row{406, 0}, Row{401, 0}, Row{404, 0}}) {
        PollParam* d = p.GetDescriptor(r.code);
        ASSERT_NE(d, nullptr) << r.code;
        // The descriptor's command is the code written in decimal, e.g. code 202 gives "202".
        EXPECT_STREQ(d->GetCommand().get(), std::to_string(r.code).c_str());
        EXPECT_EQ(d->GetTimeout(), 0);
        EXPECT_EQ(d->GetWriteMode(), 0);
        EXPECT_EQ(d->IsPolled(), r.polled);
    }
    int count = 0;
    // Scanning every code in the table's range proves that exactly these five slots are filled and
    // no other code has a descriptor.
    for (int code = 0; code < Protocol::kTableSize; ++code) count += p.GetDescriptor(code) != nullptr;
    EXPECT_EQ(count, 5);
    EXPECT_EQ(p.Spare(), 1);
    EXPECT_EQ(p.DecodeGroup("anything"), nullptr);
}

TEST(SimpleUpsProtocol, GetGroupGivesOneMessagePerItemInOrder) {
    SimpleUpsProtocol p;
    TransactionGroup g(txkind::Get);
    g.AddItem(new TransactionItem(txkind::Get, 202, ""));
    g.AddItem(new TransactionItem(txkind::Get, 201, ""));
    ASSERT_EQ(p.SubmitGroup(&g), 0);
    // The group's messages come out in the order the items were added, 202 before 201.
    EXPECT_EQ(Commands(g.GetMessageList()), (std::vector<std::string>{"202", "201"}));
    // Each item keeps its own message; the group holds copies.
    EXPECT_EQ(Commands(g.FindItem(202)->GetMessageList()), std::vector<std::string>{"202"});
    EXPECT_EQ(Commands(g.FindItem(201)->GetMessageList()), std::vector<std::string>{"201"});
    // The pointers differ, so the group's first message is a separate object from the item's own
    // message.
    EXPECT_NE(g.GetMessageList()->First(), g.FindItem(202)->GetMessageList()->First());
    EXPECT_EQ(static_cast<Message*>(g.GetMessageList()->First())->GetTimeout(), 0);
}

TEST(SimpleUpsProtocol, SetMessagesAsATable) {
    struct Case {
        int code;
        const char* value;
        int result;
        const char* command; // null: no message
    };
    // With the three-digit code in front, longest makes a command of exactly kMaxSetCommand
    // characters and tooLong makes one character more.
    const std::string longest(SimpleUpsProtocol::kMaxSetCommand - 3, '1');
    const std::string tooLong(SimpleUpsProtocol::kMaxSetCommand - 2, '1');
    // The value is appended straight after the code with no separator; a null or empty value
    // leaves the bare code. Code 210 has no descriptor, so it gives 32.
    const Case cases[] = {
        {404, "1", 0, "4041"},
        {404, nullptr, 0, "404"},
        {401, "", 0, "401"},
        {404, longest.c_str(), 0, nullptr}, // 49 characters in all: taken
        {404, tooLong.c_str(), 112, nullptr},
        {210, "1", 32, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + (c.value ? c.value : "(null)"));
        // Each case gets its own protocol and group, so no message from an earlier row is counted.
        SimpleUpsProtocol p;
        TransactionGroup g(txkind::Set);
        auto* item = new TransactionItem(txkind::Set, c.code, c.value);
        g.AddItem(item);
        EXPECT_EQ(p.BuildRequests(&g), c.result);
        EXPECT_EQ(item->GetError(), c.result);
        if (c.result != 0) {
            EXPECT_EQ(g.GetMessageList()->Count(), 0); // nothing to send
            continue;
        }
        ASSERT_EQ(g.GetMessageList()->Count(), 1);
        // A success row with a null command stands for the longest value, whose text is built here
        // rather than written as a literal.
        std::string expected = c.command ? c.command : "404" + longest;
        EXPECT_EQ(Commands(g.GetMessageList())[0], expected);
    }
}

TEST(SimpleUpsProtocol, RefusesUnknownCodesAndKinds) {
    SimpleUpsProtocol p;
    TransactionGroup g(txkind::Get);
    g.AddItem(new TransactionItem(txkind::Get, 202, ""));
    g.AddItem(new TransactionItem(txkind::Get, 210, ""));
    // One unknown code makes SubmitGroup refuse the whole group with 9, and no message is queued
    // even for the known 202.
    EXPECT_EQ(p.SubmitGroup(&g), 9);
    EXPECT_EQ(g.GetMessageList()->Count(), 0);
    // BuildRequests reports 32 and records it on the offending item.
    EXPECT_EQ(p.BuildRequests(&g), 32);
    EXPECT_EQ(g.FindItem(210)->GetError(), 32);

    int why = 0;
    // A Query kind is refused, and the reason 32 is written through the out pointer. A null out
    // pointer is accepted with a bad code.
    EXPECT_EQ(p.BuildMessages(txkind::Query, 202, "", &why), nullptr);
    EXPECT_EQ(why, 32);
    EXPECT_EQ(p.BuildMessages(txkind::Get, -1, "", nullptr), nullptr);
}

TEST(SimpleUpsProtocol, ReplyGoesUnparsedIntoTheCurrentItem) {
    SimpleUpsProtocol p;
    TransactionGroup g(txkind::Get);
    g.AddItem(new TransactionItem(txkind::Get, 202, ""));
    Message m(202);
    m.SetReply("1");
    // With no current group, the 46 is both returned and stored on the message.
    EXPECT_EQ(p.ProcessReply(&m, nullptr, nullptr), 46); // no current group
    EXPECT_EQ(m.GetError(), 46);
    m.SetError(0);
    // From here g is the protocol's current group for the rest of the test.
    CurrentGroupScope scope(&p, &g);
    EXPECT_EQ(p.ProcessReply(&m, nullptr, nullptr), 0);
    // The reply text lands in the item's value as it stands, with no parsing.
    EXPECT_STREQ(g.FindItem(202)->GetValue(), "1");
    EXPECT_EQ(g.FindItem(202)->GetError(), 0);
    Message other(201);
    other.SetReply("x");
    other.SetError(12);
    // A reply whose code has no item in the group returns 0 and changes nothing, even though its
    // own error is 12.
    EXPECT_EQ(p.ProcessReply(&other, nullptr, nullptr), 0); // not in the group: ignored
    EXPECT_EQ(p.ParseValue(&m, "zz"), 0);
}

} // namespace
