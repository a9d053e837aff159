/*
 * Tests how GcipProtocol turns transaction groups into GCIP text, turns received text back into
 * groups, applies replies to the group in progress, and what it logs. Most expected texts come
 * from the shared vector file through GcipVectorsOf and GcipVectorText. Encoding tests rebuild
 * each "enc-" vector's group from Builders and compare the first message's command with the
 * vector. Reply tests make the group current with CurrentGroupScope before ProcessReply runs.
 * Round trips send a group through a client and a server protocol and back, and logging tests read
 * the lines that reach pelorin.err.
 */
#include "comm/protocols/gcip.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "tests/support/gcip_vectors.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// Shows null as "(null)", so a comparison can tell a null text from an empty one.
std::string Text(const char* s) { return s ? s : "(null)"; }

// The command of the group's first message, or "(no message)" when the list holds none, as happens
// after a refused first encoding.
std::string Command(TransactionGroup* g) {
    auto* m = static_cast<Message*>(g->GetMessageList()->First());
    return m ? Text(m->GetCommand()) : "(no message)";
}

// Expects AddItem to succeed and returns the item, so a test can change its value or attributes
// afterwards.
TransactionItem* Add(TransactionGroup* g, int kind, int code, const char* value) {
    auto* item = new TransactionItem(kind, code, value);
    EXPECT_EQ(g->AddItem(item), 0);
    return item;
}

// The groups whose encodings the vector file holds under "enc-" names.
using Builder = std::function<std::unique_ptr<TransactionGroup>()>;

// Without a community argument the group's community is left alone; the re-encoding test expects
// such a group to encode the community as vantix.
std::unique_ptr<TransactionGroup> Group(int kind, int id, const char* community = nullptr) {
    auto g = std::make_unique<TransactionGroup>(kind);
    g->SetId(id);
    if (community) g->SetCommunity(community);
    return g;
}

std::unique_ptr<TransactionGroup> PrefixGroup(int bodyLength) {
    // "|1|vantix|5|" is 12 characters, "1~" and "|" 3 more.
    auto g = Group(5, 0);
    // bodyLength is counted from the first bar. For example, PrefixGroup(97) holds an 82-character
    // value, and with the three-digit prefix the whole text is 100 characters long. Callers pass
    // at least 15 so the count is never negative.
    Add(g.get(), 5, 1, std::string(static_cast<size_t>(bodyLength - 15), 'x').c_str());
    return g;
}

// Built once, on the first call. Each lambda makes a fresh group per call. Every key must match an
// "enc-" vector: a vector without a builder fails the encoding test, and so does a builder without
// a vector, through the final count.
const std::map<std::string, Builder>& Builders() {
    static const std::map<std::string, Builder> builders = {
        {"enc-get-null-community",
         [] {
             auto g = Group(0, 5);
             Add(g.get(), 0, 210, "");
             Add(g.get(), 0, 2001, nullptr);
             return g;
         }},
        {"enc-server-name",
         [] {
             auto g = Group(3, 7);
             Add(g.get(), 3, 2010, "x");
             return g;
         }},
        {"enc-kind5",
         [] {
             auto g = Group(5, 99);
             Add(g.get(), 5, 210, "1");
             return g;
         }},
        {"enc-attributes",
         [] {
             auto g = Group(8, 1);
             TransactionItem* i = Add(g.get(), 8, 20001, "5");
             i->AddAttribute(10, "a");
             // The attribute with a null value is built as an object and added as one.
             i->AddAttributeObject(new Attribute(11, static_cast<const char*>(nullptr)));
             return g;
         }},
        {"enc-empty-community",
         [] {
             auto g = Group(0, 2, "");
             Add(g.get(), 0, 210, "");
             return g;
         }},
        {"enc-set-command",
         [] {
             auto g = Group(1, 3, "public");
             Add(g.get(), 1, 402, "402");
             return g;
         }},
        {"enc-rename-user",
         [] {
             auto g = Group(9, 4);
             TransactionItem* i = Add(g.get(), 9, 6101, "");
             i->AddAttribute(6001, "Bob");
             i->AddAttribute(6011, "bob");
             return g;
         }},
        {"enc-log-page",
         [] {
             auto g = Group(0, 6);
             Add(g.get(), 0, 5005, "1 line one\n2 line two\n");
             return g;
         }},
        {"enc-reply-result",
         [] {
             auto g = Group(1, 8);
             // Result 9 and status 2 go into the header, and the reply test later expects these
             // same numbers back from this vector.
             g->SetResult(9);
             g->SetStatus(2);
             Add(g.get(), 1, 2020, "/dev/ttyS9");
             return g;
         }},
        {"enc-prefix-7", [] { return Group(5, 0, "v"); }},
        {"enc-prefix-97", [] { return PrefixGroup(97); }},
        {"enc-prefix-98", [] { return PrefixGroup(98); }},
        {"enc-prefix-996", [] { return PrefixGroup(996); }},
    };
    return builders;
}

// ------------------------------------------------------------- encoding

TEST(GcipEncode, GroupsEncodeToTheirVectors) {
    // For each "enc-" vector, BuildRequests must leave exactly one message. That message's code is
    // kEncodedMessage, its kind is the group's kind, and its command equals the vector text.
    GcipProtocol p;
    int seen = 0;
    for (const GcipVector& v : GcipVectorsOf("msg")) {
        if (v.name.rfind("enc-", 0) != 0) continue;
        auto it = Builders().find(v.name);
        ASSERT_NE(it, Builders().end()) << "no builder for " << v.name;
        auto g = it->second();
        ASSERT_EQ(p.BuildRequests(g.get()), 0) << v.name;
        EXPECT_EQ(Command(g.get()), v.text) << v.name;
        auto* m = static_cast<Message*>(g->GetMessageList()->First());
        EXPECT_EQ(m->GetCode(), Message::kEncodedMessage);
        EXPECT_EQ(m->GetKind(), g->GetKind());
        EXPECT_EQ(g->GetMessageList()->Count(), 1);
        ++seen;
    }
    EXPECT_EQ(seen, static_cast<int>(Builders().size()));
}

// Bodies below 15 use a group with only a community, since their length is 6 plus the community's;
// body 7 is "|1|c|5|". The prefix must be at least three digits and equal the full text length
// including itself: body 7 gives "010", and body 97 gives "100".
TEST(GcipEncode, PrefixStatesItsOwnLength) {
    GcipProtocol p;
    for (int body : {7, 8, 9, 10, 96, 97, 98, 99, 100, 500, 995, 996}) {
        // "|1|" community "|5|" is 6 characters plus the community's.
        auto g = body < 15 ? Group(5, 0, std::string(static_cast<size_t>(body - 6), 'c').c_str()) : PrefixGroup(body);
        std::string text;
        ASSERT_EQ(p.Encode(g.get(), text), 0) << body;
        size_t bar = text.find('|');
        EXPECT_EQ(text.size() - bar, static_cast<size_t>(body)) << body;
        EXPECT_GE(bar, 3u);
        EXPECT_EQ(std::stoul(text.substr(0, bar)), text.size()) << text;
    }
}

// Body 996 makes exactly 999 characters, the most that three digits can state. 982 x's make body
// 997, which needs a four-digit prefix, so the encoding is refused and the earlier message stays
// as it was. Two hundred items of six characters each, such as "1000~|", pass 999 by themselves.
TEST(GcipEncode, MessageOver999IsRefusedAndTheGroupKeepsItsMessage) {
    GcipProtocol p;
    auto g = PrefixGroup(996);
    ASSERT_EQ(p.BuildRequests(g.get()), 0);
    std::string before = Command(g.get());
    EXPECT_EQ(before.substr(0, 4), "999|");
    TransactionItem* item = g->FirstItem();
    item->SetValue(std::string(982, 'x').c_str()); // body 997: prefix "1001"
    EXPECT_NE(p.BuildRequests(g.get()), 0);
    EXPECT_EQ(Command(g.get()), before);
    EXPECT_EQ(g->GetMessageList()->Count(), 1);
    // A fresh group gets no message at all.
    auto fresh = PrefixGroup(997);
    EXPECT_NE(p.BuildRequests(fresh.get()), 0);
    EXPECT_EQ(fresh->GetMessageList()->Count(), 0);
    // Many small items pass the limit as surely as one long one.
    auto many = Group(0, 1);
    for (int i = 0; i < 200; ++i) Add(many.get(), 0, 1000 + i, "");
    EXPECT_NE(p.BuildRequests(many.get()), 0);
    EXPECT_EQ(many->GetMessageList()->Count(), 0);
}

// Each "value" vector gives a text and whether it is acceptable. IsSafeText must agree with it,
// and the text must be accepted or refused in the same way as an item value and as an attribute
// value. A refused item value leaves the message built earlier from "1" untouched, and a refused
// attribute in a fresh group leaves no message.
TEST(GcipEncode, ValueAndAttributeTextsFollowTheVectors) {
    GcipProtocol p;
    auto values = GcipVectorsOf("value");
    ASSERT_FALSE(values.empty());
    for (const GcipVector& v : values) {
        bool ok = v.reply == "ok";
        EXPECT_EQ(GcipProtocol::IsSafeText(v.text.c_str()), ok) << v.name;
        // As an item's value.
        auto g = Group(1, 1);
        TransactionItem* item = Add(g.get(), 1, 210, "1");
        ASSERT_EQ(p.BuildRequests(g.get()), 0);
        std::string before = Command(g.get());
        item->SetValue(v.text.c_str());
        EXPECT_EQ(p.BuildRequests(g.get()) == 0, ok) << v.name;
        if (!ok) {
            EXPECT_EQ(Command(g.get()), before) << v.name;
        }
        // As an attribute's text.
        auto q = Group(9, 1);
        TransactionItem* obj = Add(q.get(), 9, 6101, "");
        obj->AddAttribute(6001, v.text.c_str());
        EXPECT_EQ(p.BuildRequests(q.get()) == 0, ok) << v.name;
        EXPECT_EQ(q->GetMessageList()->Count(), ok ? 1 : 0) << v.name;
    }
}

// An accepted community must appear in the command between the version field "|1|" and the kind
// field "|0|".
TEST(GcipEncode, CommunitiesFollowTheVectors) {
    GcipProtocol p;
    auto communities = GcipVectorsOf("community");
    ASSERT_FALSE(communities.empty());
    for (const GcipVector& v : communities) {
        auto g = Group(0, 1, v.text.c_str());
        Add(g.get(), 0, 210, "");
        EXPECT_EQ(p.BuildRequests(g.get()) == 0, v.reply == "ok") << v.name;
        if (v.reply == "ok") {
            EXPECT_NE(Command(g.get()).find("|1|" + v.text + "|0|"), std::string::npos) << v.name;
        }
    }
}

// Kinds -1, 10 and 12 answer rc::BadGroupType. A negative id, result or item code is also refused
// for kinds 0 and 1.
TEST(GcipEncode, KindsOutsideZeroToNineAndNegativeNumbersAreRefused) {
    GcipProtocol p;
    for (int kind : {-1, 10, 12}) {
        auto g = Group(kind, 1);
        EXPECT_EQ(p.BuildRequests(g.get()), rc::BadGroupType) << kind;
    }
    auto negativeId = Group(0, -1);
    EXPECT_NE(p.BuildRequests(negativeId.get()), 0);
    auto negativeResult = Group(1, 1);
    negativeResult->SetResult(-3);
    EXPECT_NE(p.BuildRequests(negativeResult.get()), 0);
    auto negativeCode = Group(0, 1);
    Add(negativeCode.get(), 0, -210, "");
    EXPECT_NE(p.BuildRequests(negativeCode.get()), 0);
    // Kinds 4 to 7 carry no header numbers, so theirs do not matter.
    auto alert = Group(5, -1);
    EXPECT_EQ(p.BuildRequests(alert.get()), 0);
}

// A second encoding writes its new command into the same Message object. It resets that message's
// reply to null and its error to 0, so an answer to the old command cannot pass for an answer to
// the new one.
TEST(GcipEncode, ReencodingReusesTheFirstMessageAndClearsItsOldAnswer) {
    GcipProtocol p;
    auto g = Group(0, 4);
    TransactionItem* item = Add(g.get(), 0, 210, "");
    ASSERT_EQ(p.BuildRequests(g.get()), 0);
    auto* m = static_cast<Message*>(g->GetMessageList()->First());
    m->SetReply("old");
    m->SetError(rc::DeviceBusy);
    item->SetValue("5");
    ASSERT_EQ(p.BuildRequests(g.get()), 0);
    EXPECT_EQ(g->GetMessageList()->Count(), 1);
    EXPECT_EQ(g->GetMessageList()->First(), m);
    EXPECT_EQ(Text(m->GetCommand()), "027|1|vantix|0|4|0|0|210~5|");
    EXPECT_EQ(m->GetReply(), nullptr);
    EXPECT_EQ(m->GetError(), 0);
}

// SubmitGroup checks every item code against the descriptor table before it encodes anything. One
// unknown code, 7019 beside a known 210 or 20001 alone, refuses the whole group with
// rc::NoDescriptor and leaves no message. Codes 210 and 2026 pass.
TEST(GcipEncode, SubmitRefusesCodesWithoutDescriptor) {
    GcipProtocol p;
    auto g = Group(0, 1);
    Add(g.get(), 0, 210, "");
    Add(g.get(), 0, 7019, "");
    EXPECT_EQ(p.SubmitGroup(g.get()), rc::NoDescriptor);
    EXPECT_EQ(g->GetMessageList()->Count(), 0);
    auto outside = Group(0, 1);
    Add(outside.get(), 0, 20001, "");
    EXPECT_EQ(p.SubmitGroup(outside.get()), rc::NoDescriptor);
    auto fine = Group(0, 1);
    Add(fine.get(), 0, 210, "");
    Add(fine.get(), 0, 2026, "");
    EXPECT_EQ(p.SubmitGroup(fine.get()), 0);
    EXPECT_EQ(Command(fine.get()), "032|1|vantix|0|1|0|0|210~|2026~|");
    // BuildRequests alone never looks at the table.
    EXPECT_EQ(p.BuildRequests(g.get()), 0);
}

// ------------------------------------------------------------- decoding

TEST(GcipDecode, ReceivedTextsFollowTheVectors) {
    // The decode field of a vector tells what to expect: "none" gives no group, "items" gives a
    // group with items, and anything else gives a group without items. A decoded group's first
    // message holds the received text itself, and it must encode again without error.
    GcipProtocol p;
    auto msgs = GcipVectorsOf("msg");
    ASSERT_GT(msgs.size(), 40u);
    for (const GcipVector& v : msgs) {
        std::unique_ptr<TransactionGroup> g(p.DecodeGroup(v.text.c_str()));
        if (v.decode == "none") {
            EXPECT_EQ(g, nullptr) << v.name;
            continue;
        }
        ASSERT_NE(g, nullptr) << v.name;
        EXPECT_EQ(g->GetItemList()->Count() > 0, v.decode == "items") << v.name;
        EXPECT_EQ(Command(g.get()), v.text) << v.name;
        // Whatever decodes encodes again.
        std::string again;
        EXPECT_EQ(p.Encode(g.get(), again), 0) << v.name;
    }
}

TEST(GcipDecode, EveryDecodableVectorStatesItsOwnLength) {
    // The transports frame by the prefix, so the shared texts must be right.
    for (const GcipVector& v : GcipVectorsOf("msg")) {
        if (v.decode == "none") continue;
        size_t bar = v.text.find('|');
        ASSERT_NE(bar, std::string::npos) << v.name;
        // The prefix counts the whole text, including its own digits and bar.
        EXPECT_EQ(std::stoul(v.text.substr(0, bar)), v.text.size()) << v.name;
    }
}

// The "kind8-item-20001" vector decodes to a kind 8 group with id 3 and community vantix. Its
// single item 20001 has an empty value and one attribute, 10005 with value "x", which gives the
// item kind 8.
TEST(GcipDecode, Kind8ItemGainsItsKindFromItsAttribute) {
    GcipProtocol p;
    std::unique_ptr<TransactionGroup> g(p.DecodeGroup(GcipVectorText("kind8-item-20001").c_str()));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetKind(), 8);
    EXPECT_EQ(g->GetId(), 3);
    EXPECT_EQ(Text(g->GetCommunity()), "vantix");
    ASSERT_EQ(g->GetItemList()->Count(), 1);
    TransactionItem* item = g->FirstItem();
    EXPECT_EQ(item->GetCode(), 20001);
    EXPECT_EQ(item->GetKind(), 8);
    EXPECT_EQ(Text(item->GetValue()), "");
    Attribute* a = item->FirstAttribute();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetCode(), 10005);
    EXPECT_EQ(Text(a->GetValue()), "x");
    EXPECT_EQ(item->NextAttribute(), nullptr);
}

TEST(GcipDecode, ItemsWithoutAttributesInAQueryStayPlainGets) {
    GcipProtocol p;
    // The tab after 20001 starts an attribute, so that item takes kind 8. Item 10001, which has no
    // attribute, stays kind 0 in the same kind 8 group.
    std::unique_ptr<TransactionGroup> g(p.DecodeGroup("034|1|vantix|8|3|0|0|10001~|20001\t1~~|"));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetItemList()->Count(), 2);
    EXPECT_EQ(g->FirstItem()->GetKind(), 0);
    EXPECT_EQ(g->NextItem()->GetKind(), 8);
}

TEST(GcipDecode, KindZeroItemWithAttributeIsDropped) {
    GcipProtocol p;
    // The group itself still decodes; only the kind 0 item that carries an attribute is left out,
    // which leaves the group with no items.
    std::unique_ptr<TransactionGroup> g(p.DecodeGroup(GcipVectorText("kind0-item-with-attribute").c_str()));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetItemList()->Count(), 0);
}

TEST(GcipDecode, ServerNameHeaderKeepsTheGroupsOwnId) {
    GcipProtocol p;
    // The group decodes as kind 3, and its id must not be 9. Its one item, 2011, gets the value
    // host and four attributes.
    std::unique_ptr<TransactionGroup> g(p.DecodeGroup(GcipVectorText("server-name-answer").c_str()));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetKind(), 3);
    EXPECT_NE(g->GetId(), 9);
    ASSERT_EQ(g->GetItemList()->Count(), 1);
    TransactionItem* item = g->FirstItem();
    EXPECT_EQ(item->GetCode(), 2011);
    EXPECT_EQ(Text(item->GetValue()), "host");
    EXPECT_EQ(item->GetAttributeList()->Count(), 4);
}

TEST(GcipDecode, NullTextGivesNoGroup) {
    GcipProtocol p;
    EXPECT_EQ(p.DecodeGroup(nullptr), nullptr);
}

// Accepted are one or two decimal digits with a value of at most 9, so "07" and "00" pass. Three
// digits, a sign, a leading space, a letter, an empty field and 10 are refused with
// rc::BadGroupType.
TEST(GcipDecode, CheckTypeTakesOneOrTwoDigitsUpToNine) {
    struct Case {
        const char* field;
        int kind; // -1: refused
    } cases[] = {{"7", 7}, {"07", 7}, {"0", 0}, {"9", 9}, {"00", 0}, {"10", -1}, {"x", -1},
                 {"", -1}, {"007", -1}, {"-1", -1}, {"+1", -1}, {" 1", -1}};
    for (const Case& c : cases) {
        int kind = -1;
        int result = GcipProtocol::CheckType(c.field, &kind);
        if (c.kind < 0) {
            EXPECT_EQ(result, rc::BadGroupType) << c.field;
        } else {
            EXPECT_EQ(result, 0) << c.field;
            EXPECT_EQ(kind, c.kind) << c.field;
        }
    }
}

// -------------------------------------------------------------- replies

// A group as the client sends it: items 210 and 2001, kind 0.
std::unique_ptr<TransactionGroup> ClientGet() {
    auto g = Group(0, 1);
    Add(g.get(), 0, 210, "");
    Add(g.get(), 0, 2001, "");
    return g;
}

// Puts the text in as the reply of the given message, or of a local one when none is given.
// CurrentGroupScope makes g the protocol's current group only for this call; without it
// ProcessReply answers rc::NotAvailable, as the no-group test shows.
int Reply(GcipProtocol& p, TransactionGroup* g, const std::string& text, Message* m = nullptr) {
    Message own(Message::kEncodedMessage, g->GetKind());
    if (!m) m = &own;
    m->SetReply(text.c_str());
    CurrentGroupScope scope(&p, g);
    return p.ProcessReply(m, nullptr, nullptr);
}

// Every "msg" vector is used as a reply to the same client group. An acceptable reply returns 0
// and leaves no error on the message. Any other reply returns rc::NotFound, sets that error on the
// message, and leaves the id, result 77, community "mine", values and attributes exactly as they
// were.
TEST(GcipReply, RepliesFollowTheVectors) {
    GcipProtocol p;
    for (const GcipVector& v : GcipVectorsOf("msg")) {
        auto g = ClientGet();
        g->SetResult(77);
        g->SetCommunity("mine");
        int id = g->GetId();
        Message m(Message::kEncodedMessage, 0);
        int result = Reply(p, g.get(), v.text, &m);
        if (v.reply == "ok") {
            EXPECT_EQ(result, 0) << v.name;
            EXPECT_EQ(m.GetError(), 0) << v.name;
            continue;
        }
        EXPECT_EQ(result, rc::NotFound) << v.name;
        EXPECT_EQ(m.GetError(), rc::NotFound) << v.name;
        // Nothing of a malformed reply reaches the group.
        EXPECT_EQ(g->GetId(), id) << v.name;
        EXPECT_EQ(g->GetResult(), 77) << v.name;
        EXPECT_EQ(Text(g->GetCommunity()), "mine") << v.name;
        EXPECT_EQ(Text(g->FirstItem()->GetValue()), "") << v.name;
        EXPECT_EQ(g->FirstItem()->GetAttributeList()->Count(), 0) << v.name;
    }
}

// The reply sets id 7, result 0, status 0 and community vantix, and it fills 210 with 8 and 2001
// with host. A code in the reply that no item asked for adds no item.
TEST(GcipReply, ValuesGoToTheItemsOfTheirCodes) {
    GcipProtocol p;
    auto g = ClientGet();
    g->SetResult(4);
    ASSERT_EQ(Reply(p, g.get(), GcipVectorText("reply-type0-id7")), 0);
    EXPECT_EQ(g->GetId(), 7);
    EXPECT_EQ(g->GetResult(), 0);
    EXPECT_EQ(g->GetStatus(), 0);
    EXPECT_EQ(Text(g->GetCommunity()), "vantix");
    EXPECT_EQ(Text(g->FindItem(210)->GetValue()), "8");
    EXPECT_EQ(Text(g->FindItem(2001)->GetValue()), "host");
    EXPECT_EQ(g->GetItemList()->Count(), 2); // item 5 was not asked for
}

TEST(GcipReply, ResultAndStatusOfTheHeaderReachTheGroup) {
    GcipProtocol p;
    auto g = Group(1, 8);
    TransactionItem* item = Add(g.get(), 1, 2020, "/dev/ttyS9");
    ASSERT_EQ(Reply(p, g.get(), GcipVectorText("enc-reply-result")), 0);
    EXPECT_EQ(g->GetResult(), 9);
    EXPECT_EQ(g->GetStatus(), 2);
    EXPECT_EQ(item->GetError(), 0); // item errors are the device's business
}

// Of two items with code 210, only the first takes the reply's value, even an empty one. The
// second keeps "y".
TEST(GcipReply, FirstItemOfACodeWinsAndEmptyValuesCount) {
    GcipProtocol p;
    auto g = Group(0, 1);
    TransactionItem* first = Add(g.get(), 0, 210, "x");
    TransactionItem* second = Add(g.get(), 0, 210, "y");
    ASSERT_EQ(Reply(p, g.get(), "021|1|vantix|0|1|0|0|210~|"), 0);
    EXPECT_EQ(Text(first->GetValue()), "");
    EXPECT_EQ(Text(second->GetValue()), "y");
}

// An item in a kind 8 group that gains an attribute from the reply becomes kind 8. In the kind 9
// group, the item's existing attribute 10030 gets its new value in place.
TEST(GcipReply, NewAttributesTurnGetsIntoQueriesAndSetsIntoChanges) {
    GcipProtocol p;
    auto q = Group(8, 1);
    TransactionItem* get = Add(q.get(), 0, 6101, "");
    ASSERT_EQ(Reply(p, q.get(), "034|1|vantix|8|1|0|0|6101\t6002~Yes~|"), 0);
    auto g = Group(9, 1);
    TransactionItem* set = Add(g.get(), 1, 10032, "");
    set->AddAttribute(10030, "old");
    ASSERT_EQ(Reply(p, g.get(), "035|1|vantix|9|1|0|0|10032\t10030~new~|"), 0);
    EXPECT_EQ(get->GetKind(), 8);
    ASSERT_NE(get->FirstAttribute(), nullptr);
    EXPECT_EQ(get->FirstAttribute()->GetCode(), 6002);
    EXPECT_EQ(Text(get->FirstAttribute()->GetValue()), "Yes");
    // An attribute the item had is replaced in place, its kind stays.
    EXPECT_EQ(set->GetKind(), 1);
    EXPECT_EQ(set->GetAttributeList()->Count(), 1);
    EXPECT_EQ(Text(set->FirstAttribute()->GetValue()), "new");
}

// In a kind 9 group, the server-name reply leaves id 12 and result 3 as they were. It fills 2011
// with host and turns that item into kind 9.
TEST(GcipReply, ServerNameReplyLeavesIdAndResult) {
    GcipProtocol p;
    auto g = Group(9, 12);
    g->SetResult(3);
    Add(g.get(), 1, 2011, "");
    ASSERT_EQ(Reply(p, g.get(), GcipVectorText("server-name-answer")), 0);
    EXPECT_EQ(g->GetId(), 12);
    EXPECT_EQ(g->GetResult(), 3);
    EXPECT_EQ(Text(g->FindItem(2011)->GetValue()), "host");
    EXPECT_EQ(g->FindItem(2011)->GetKind(), 9);
}

// Without a current group the answer is rc::NotAvailable. With a group but a message that has no
// reply, it is rc::NotFound, and with a null message it is rc::NullArgument.
TEST(GcipReply, WithoutCurrentGroupOrReplyNothingHappens) {
    GcipProtocol p;
    Message m(Message::kEncodedMessage, 0);
    m.SetReply(GcipVectorText("reply-type0-id7").c_str());
    EXPECT_EQ(p.ProcessReply(&m, nullptr, nullptr), rc::NotAvailable);
    auto g = ClientGet();
    CurrentGroupScope scope(&p, g.get());
    Message empty(Message::kEncodedMessage, 0);
    EXPECT_EQ(p.ProcessReply(&empty, nullptr, nullptr), rc::NotFound);
    EXPECT_EQ(p.ProcessReply(nullptr, nullptr, nullptr), rc::NullArgument);
}

// Pieces are split at bars and read as code~value, and a piece without "~" such as "junk" is
// skipped. A piece with a non-numeric code, "x1~2", refuses the whole text with rc::NotFound, and
// 210 keeps "3" although "210~4" comes first, so nothing is written until the whole text has been
// checked.
TEST(GcipReply, ReadReplyItemsAloneIgnoresPiecesWithoutSeparator) {
    GcipProtocol p;
    auto g = ClientGet();
    EXPECT_EQ(p.ReadReplyItems(g.get(), "junk|210~3|2001~h"), 0);
    EXPECT_EQ(Text(g->FindItem(210)->GetValue()), "3");
    EXPECT_EQ(Text(g->FindItem(2001)->GetValue()), "h");
    EXPECT_EQ(p.ReadReplyItems(g.get(), "210~4|x1~2|"), rc::NotFound);
    EXPECT_EQ(Text(g->FindItem(210)->GetValue()), "3");
}

// ----------------------------------------------------------- round trips

// Encode, decode as the server does, answer, encode the answer, read it back.
TEST(GcipRoundTrip, EveryGroupKindSurvivesRequestAndReply) {
    GcipProtocol client;
    GcipProtocol server;
    for (int kind : {0, 1, 2, 8, 9}) {
        // Kind 8 groups carry kind 0 items and kind 9 groups carry kind 1 items, beside an object
        // item of the group's own kind. Kinds 1 and 9 give 210 the value "1".
        int itemKind = kind == 8 ? 0 : kind == 9 ? 1 : kind;
        auto g = Group(kind, 40 + kind, "site");
        Add(g.get(), itemKind, 210, kind == 1 || kind == 9 ? "1" : "");
        Add(g.get(), itemKind, 5007, "a b\nc\n");
        if (kind == 8 || kind == 9) {
            TransactionItem* obj = Add(g.get(), kind, 6101, "");
            obj->AddAttribute(6001, "John Smith");
            obj->AddAttribute(6003, "");
        }
        ASSERT_EQ(client.BuildRequests(g.get()), 0) << kind;

        std::unique_ptr<TransactionGroup> received(server.DecodeGroup(Command(g.get()).c_str()));
        ASSERT_NE(received, nullptr) << kind;
        EXPECT_EQ(received->GetKind(), kind);
        EXPECT_EQ(received->GetId(), g->GetId());
        EXPECT_EQ(Text(received->GetCommunity()), "site");
        ASSERT_EQ(received->GetItemList()->Count(), g->GetItemList()->Count()) << kind;
        TransactionItem* a = g->FirstItem();
        // Both lists are walked in step. Each NextItem advances only its own group's cursor, so
        // the items are compared pairwise in order.
        for (TransactionItem* b = received->FirstItem(); b; b = received->NextItem(), a = g->NextItem()) {
            EXPECT_EQ(b->GetCode(), a->GetCode());
            EXPECT_EQ(b->GetKind(), a->GetKind());
            EXPECT_EQ(Text(b->GetValue()), Text(a->GetValue()));
            EXPECT_EQ(b->GetAttributeList()->Count(), a->GetAttributeList()->Count());
        }

        // The server fills every value and attribute and reports a result.
        for (TransactionItem* b = received->FirstItem(); b; b = received->NextItem()) {
            b->SetValue(("v" + std::to_string(b->GetCode())).c_str());
            for (Attribute* at = b->FirstAttribute(); at; at = b->NextAttribute())
                at->SetValue(("a" + std::to_string(at->GetCode())).c_str());
        }
        // Status is set to the kind so that each pass can check its own status came back to the
        // client.
        received->SetResult(0);
        received->SetStatus(kind);
        ASSERT_EQ(server.BuildRequests(received.get()), 0);
        ASSERT_EQ(Reply(client, g.get(), Command(received.get())), 0) << kind;
        EXPECT_EQ(g->GetStatus(), kind);
        EXPECT_EQ(Text(g->FindItem(210)->GetValue()), "v210");
        EXPECT_EQ(Text(g->FindItem(5007)->GetValue()), "v5007");
        // Only kinds 8 and 9 have item 6101, and its two attributes must come back in order.
        if (TransactionItem* obj = g->FindItem(6101)) {
            EXPECT_EQ(Text(obj->FirstAttribute()->GetValue()), "a6001");
            EXPECT_EQ(Text(obj->NextAttribute()->GetValue()), "a6003");
        }
    }
}

// ---------------------------------------------------------------- logging

class GcipLog : public ProductDirTest {
protected:
    void SetUp() override {
        // Each test writes an ini with an empty ErrorLogging section and makes the config manager
        // from it before it makes the logger.
        dir.Write("pelorin.ini", "[ErrorLogging]\n");
        config = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
        logger = std::make_unique<ErrorLogger>();
    }
    // The texts of the log's lines after the header, without their stamps.
    std::vector<std::string> Lines() {
        // Returns nothing when no header line ending in "=" is found. After the header, each line
        // has its first 18 characters, the stamp, cut off, and lines of 18 characters or fewer are
        // dropped.
        std::vector<std::string> lines;
        std::string log = dir.Read("pelorin.err");
        size_t pos = log.find("=\n");
        if (pos == std::string::npos) return lines;
        pos += 2;
        while (pos < log.size()) {
            size_t nl = log.find('\n', pos);
            std::string line = log.substr(pos, nl - pos);
            if (line.size() > 18) lines.push_back(line.substr(18));
            if (nl == std::string::npos) break;
            pos = nl + 1;
        }
        return lines;
    }
    std::unique_ptr<IniConfigManager> config;
    std::unique_ptr<ErrorLogger> logger;
};

TEST_F(GcipLog, MalformedRepliesAndMessagesLeaveTheirTexts) {
    GcipProtocol p;
    auto g = ClientGet();
    // Five malformed inputs must leave exactly the five lines listed, in order. The
    // "nothing-after-type" text still decodes to a group, and it still logs a bad transaction
    // group.
    EXPECT_EQ(Reply(p, g.get(), GcipVectorText("type-12")), rc::NotFound);
    EXPECT_EQ(p.DecodeGroup(GcipVectorText("type-x").c_str()), nullptr);
    EXPECT_EQ(p.DecodeGroup(GcipVectorText("version-2").c_str()), nullptr);
    std::unique_ptr<TransactionGroup> bare(p.DecodeGroup(GcipVectorText("nothing-after-type").c_str()));
    EXPECT_NE(bare, nullptr);
    // The version field here is "9" followed by a 0x01 control character, which the expected log
    // line shows as "?".
    EXPECT_EQ(p.DecodeGroup("005|9\x01|v|0|"), nullptr);
    std::vector<std::string> expected = {
        "Internal Error: Bad Message",
        "Internal Error: Bad Transaction Group",
        "Bad GCIP Version Number -- Is 2 Should Be 1",
        "Internal Error: Bad Transaction Group",
        // A received version is quoted without its control characters.
        "Bad GCIP Version Number -- Is 9? Should Be 1",
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(GcipLog, GoodTextsLogNothing) {
    GcipProtocol p;
    // Decodes and replies with every vector that both decodes with items and replies ok, and
    // ignores the results; the log must stay without lines after its header.
    for (const GcipVector& v : GcipVectorsOf("msg")) {
        if (v.decode != "items" || v.reply != "ok") continue;
        std::unique_ptr<TransactionGroup> g(p.DecodeGroup(v.text.c_str()));
        auto mine = ClientGet();
        Reply(p, mine.get(), v.text);
    }
    EXPECT_TRUE(Lines().empty());
}

} // namespace
