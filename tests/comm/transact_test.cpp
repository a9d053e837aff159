/*
 * Tests a Message type that carries a code, kind, value, timeout, error, pace and command,
 * expected and reply texts, together with the TransactionGroup, TransactionItem and Attribute
 * types that nest items, attributes and messages. A group owns the items it accepts, and an item
 * owns its attributes and messages, so deleting a group frees the whole tree. An item that AddItem
 * refuses stays with the caller. Groups step through their items with a FirstItem/NextItem cursor
 * and look up replies by code. Group ids and item ids come from separate counters that start at
 * zero in each process.
 */
#include "comm/request/message.h"
#include "comm/request/transact.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Maps null to "(null)", so a null text compares as a string instead of building a std::string
// from null, and a failure prints readably.
std::string Text(const char* s) { return s ? s : "(null)"; }

// Every constructor leaves timeout and error at 0, pace at 40 and the three texts null. The value
// is set only when one is passed, and passing null keeps it null.
TEST(Message, ConstructorsLeaveUnsetFieldsEmptyAndPace40) {
    Message bare;
    Message coded(210);
    Message kinded(210, 1);
    Message valued(210, 1, "120");
    for (const Message* m : {&bare, &coded, &kinded, &valued}) {
        EXPECT_EQ(m->GetTimeout(), 0);
        EXPECT_EQ(m->GetError(), 0);
        EXPECT_EQ(m->GetPace(), 40);
        EXPECT_EQ(m->GetCommand(), nullptr);
        EXPECT_EQ(m->GetExpected(), nullptr);
        EXPECT_EQ(m->GetReply(), nullptr);
    }
    EXPECT_EQ(bare.GetCode(), 0);
    EXPECT_EQ(coded.GetCode(), 210);
    EXPECT_EQ(kinded.GetKind(), 1);
    EXPECT_EQ(valued.GetValue(), std::string("120"));
    EXPECT_EQ(kinded.GetValue(), nullptr);
    EXPECT_EQ(Message(5, 0, nullptr).GetValue(), nullptr);
}

// The copy gets its own texts: changing its command and clearing its value leave the original's
// "c" and "ROOM1" untouched, while every numeric field is carried over.
TEST(Message, CopyOwnsItsTexts) {
    Message original(21, 1, "ROOM1");
    original.SetCommand("c");
    original.SetExpected("   ROOM1");
    original.SetReply("x");
    original.SetTimeout(250);
    original.SetError(31);
    original.SetPace(1100);
    Message copy(original);
    copy.SetCommand("changed");
    copy.SetValue(nullptr);
    EXPECT_EQ(Text(original.GetCommand()), "c");
    EXPECT_EQ(Text(original.GetValue()), "ROOM1");
    EXPECT_EQ(Text(copy.GetExpected()), "   ROOM1");
    EXPECT_EQ(Text(copy.GetReply()), "x");
    EXPECT_EQ(copy.GetCode(), 21);
    EXPECT_EQ(copy.GetKind(), 1);
    EXPECT_EQ(copy.GetTimeout(), 250);
    EXPECT_EQ(copy.GetError(), 31);
    EXPECT_EQ(copy.GetPace(), 1100);
}

TEST(Message, TextSettersReplaceClearAndSurviveAliasing) {
    Message m(9);
    m.SetReply("0045:");
    // Passes a pointer two characters into the current reply. The result "45:" shows the setter
    // reads its source before giving up the old text, and the same holds for self-assignment
    // below.
    m.SetReply(m.GetReply() + 2); // a tail of its own text
    EXPECT_EQ(Text(m.GetReply()), "45:");
    m.SetReply(m.GetReply());
    EXPECT_EQ(Text(m.GetReply()), "45:");
    m.ClearReply();
    EXPECT_EQ(m.GetReply(), nullptr);
    m.SetCommand("j");
    // Null clears a text in the same way ClearReply does.
    m.SetCommand(nullptr);
    EXPECT_EQ(m.GetCommand(), nullptr);
}

// Messages compare by code alone, ignoring kind and value. An item with the same code is still
// unequal, so IsEqual also tells the types apart.
TEST(Message, EqualWhenCodesAreEqual) {
    Message a(7, 0), b(7, 1, "x"), c(8, 0);
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(&c));
    TransactionItem item(0, 7, nullptr);
    EXPECT_FALSE(a.IsEqual(&item)) << "an item of the same code is no message";
    EXPECT_EQ(a.ClassId(), 57);
}

// --- the AddItem kind rule: every group kind against every item kind

struct KindCase {
    // Kind given to the group.
    int group;
    // Kind given to the item.
    int item;
    // What AddItem must return: 0 when accepted, 13 when refused.
    int result;
};

// Lets gtest name a failing case by its two kinds instead of dumping raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << "group " << c.group << ", item " << c.item; }

class AddItemKinds : public ::testing::TestWithParam<KindCase> {};

// On 0 the group holds the item and frees it later. On 13 the item's error is set to 13, the group
// stays empty and the item must be deleted here.
TEST_P(AddItemKinds, AcceptsOnlyFittingKinds) {
    const KindCase& c = GetParam();
    TransactionGroup group(c.group);
    auto* item = new TransactionItem(c.item, 6001, "x");
    int result = group.AddItem(item);
    EXPECT_EQ(result, c.result);
    if (result == 0) {
        EXPECT_EQ(group.FirstItem(), item);
        EXPECT_EQ(item->GetError(), 0);
    } else {
        EXPECT_EQ(group.FirstItem(), nullptr);
        EXPECT_EQ(item->GetError(), 13);
        delete item; // refused: still the caller's (ASan reports a double free otherwise)
    }
}

// Group kind 0 takes only kind 0 items, 1 only 1, 8 takes 0 and 8, 9 takes 1 and 9, and 5 takes 5
// but refuses 0. Every other listed pairing returns 13.
INSTANTIATE_TEST_SUITE_P(
    Matrix, AddItemKinds,
    ::testing::Values(KindCase{0, 0, 0}, KindCase{0, 1, 13}, KindCase{0, 8, 13}, KindCase{0, 9, 13},
                      KindCase{1, 0, 13}, KindCase{1, 1, 0}, KindCase{1, 8, 13}, KindCase{1, 9, 13},
                      KindCase{8, 0, 0}, KindCase{8, 1, 13}, KindCase{8, 8, 0}, KindCase{8, 9, 13},
                      KindCase{9, 0, 13}, KindCase{9, 1, 0}, KindCase{9, 8, 13}, KindCase{9, 9, 0},
                      KindCase{5, 5, 0}, KindCase{5, 0, 13}),
    [](const ::testing::TestParamInfo<KindCase>& info) {
        // Produces names such as group8_item0.
        return "group" + std::to_string(info.param.group) + "_item" + std::to_string(info.param.item);
    });

// A null item is answered with 4 and leaves the list empty.
TEST(TransactionGroup, AddItemRefusesNull) {
    TransactionGroup group(0);
    EXPECT_EQ(group.AddItem(nullptr), 4);
    EXPECT_EQ(group.GetItemList()->Count(), 0);
}

// On an empty group both calls give null. Past the end, NextItem keeps returning null until
// FirstItem rewinds the cursor.
TEST(TransactionGroup, WalkRestartsAndStaysNullPastTheEnd) {
    TransactionGroup group(0);
    EXPECT_EQ(group.FirstItem(), nullptr);
    EXPECT_EQ(group.NextItem(), nullptr);
    auto* a = new TransactionItem(0, 210, "0");
    auto* b = new TransactionItem(0, 2001, "0");
    ASSERT_EQ(group.AddItem(a), 0);
    ASSERT_EQ(group.AddItem(b), 0);
    EXPECT_EQ(group.FirstItem(), a);
    EXPECT_EQ(group.NextItem(), b);
    EXPECT_EQ(group.NextItem(), nullptr);
    EXPECT_EQ(group.NextItem(), nullptr);
    EXPECT_EQ(group.FirstItem(), a);
    EXPECT_EQ(group.NextItem(), b);
}

// With two items of code 210, FindItem returns the one added first. The list's own Find with a key
// of another kind lands on the same item, so item equality looks at the code only.
TEST(TransactionGroup, RepliesGoToTheFirstItemOfTheirCode) {
    TransactionGroup group(0);
    auto* first = new TransactionItem(0, 210, "0");
    auto* other = new TransactionItem(0, 5, "0");
    auto* second = new TransactionItem(0, 210, "0");
    group.AddItem(first);
    group.AddItem(other);
    group.AddItem(second);
    EXPECT_EQ(group.FindItem(210), first);
    EXPECT_EQ(group.FindItem(5), other);
    EXPECT_EQ(group.FindItem(6), nullptr);
    TransactionItem key(1, 210, nullptr);
    EXPECT_EQ(group.GetItemList()->Find(&key), first) << "equality ignores kinds and ids";
}

// Ids rise by one per object of each type. The FindItem(3) call between i1 and i2 uses no item id,
// since i2 is still i1 + 1. Items with different ids are equal by code, while groups are equal
// only by id, as shown after SetId.
TEST(TransactionGroup, IdsCountUpAndLookUpsSpendNone) {
    TransactionGroup a(0);
    TransactionGroup b(1);
    EXPECT_EQ(b.GetId(), a.GetId() + 1);
    TransactionItem i1(0, 1, nullptr);
    a.FindItem(3);
    TransactionItem i2(0, 1, nullptr);
    EXPECT_EQ(i2.GetId(), i1.GetId() + 1);
    EXPECT_TRUE(i1.IsEqual(&i2));
    EXPECT_FALSE(a.IsEqual(&b));
    b.SetId(a.GetId());
    EXPECT_TRUE(a.IsEqual(&b)) << "groups are equal by id";
}

// The counters start at 0 in a fresh process: run in a re-executed child.
TEST(TransactionGroupDeathTest, FirstGroupAndItemOfTheProcessHaveIdZero) {
    // The threadsafe style re-runs the test binary for this test alone, so the child starts with
    // fresh counters. There, h getting 1 after i shows that items do not advance the group
    // counter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TransactionGroup g(0);
            TransactionItem i(0, 1, nullptr);
            TransactionGroup h(0);
            std::exit(g.GetId() == 0 && i.GetId() == 0 && h.GetId() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Null removes the community, but an empty string is kept as an empty text rather than becoming
// null. Wrapped, result and status start at 0.
TEST(TransactionGroup, TextFieldsAndHeaderNumbers) {
    TransactionGroup group(0);
    EXPECT_EQ(group.GetCommunity(), nullptr);
    group.SetCommunity("ups-room");
    EXPECT_EQ(Text(group.GetCommunity()), "ups-room");
    group.SetCommunity(nullptr);
    EXPECT_EQ(group.GetCommunity(), nullptr) << "null leaves no community, so the default is written";
    group.SetCommunity("");
    EXPECT_EQ(Text(group.GetCommunity()), "");
    EXPECT_EQ(group.GetStepReply(), nullptr);
    group.SetStepReply("115");
    EXPECT_EQ(Text(group.GetStepReply()), "115");
    EXPECT_EQ(group.GetWrapped(), 0);
    group.SetWrapped(1);
    EXPECT_EQ(group.GetWrapped(), 1);
    EXPECT_EQ(group.GetResult(), 0);
    EXPECT_EQ(group.GetStatus(), 0);
    group.SetResult(9);
    group.SetStatus(3);
    EXPECT_EQ(group.GetResult(), 9);
    EXPECT_EQ(group.GetStatus(), 3);
    EXPECT_EQ(group.ClassId(), 106);
}

// Value is nullable. The attributes come back in insertion order: the one with a null value is
// kept, while AddAttributeObject(nullptr) adds nothing, so the walk ends after three.
TEST(TransactionItem, ValueAndAttributes) {
    TransactionItem item(8, 20003, nullptr);
    EXPECT_EQ(item.GetValue(), nullptr);
    EXPECT_EQ(item.ClassId(), 105);
    item.SetValue("Yes");
    EXPECT_EQ(Text(item.GetValue()), "Yes");
    item.SetValue(nullptr);
    EXPECT_EQ(item.GetValue(), nullptr);
    EXPECT_EQ(item.FirstAttribute(), nullptr);
    EXPECT_EQ(item.NextAttribute(), nullptr);
    item.AddAttribute(10005, "x");
    item.AddAttribute(10006, nullptr);
    item.AddAttributeObject(new Attribute(10007, "z"));
    item.AddAttributeObject(nullptr);
    ASSERT_NE(item.FirstAttribute(), nullptr);
    EXPECT_EQ(item.FirstAttribute()->GetCode(), 10005);
    EXPECT_EQ(item.NextAttribute()->GetValue(), nullptr);
    EXPECT_EQ(item.NextAttribute()->GetCode(), 10007);
    EXPECT_EQ(item.NextAttribute(), nullptr);
    EXPECT_EQ(item.FirstAttribute()->GetCode(), 10005);
    Attribute key(10007, "other");
    // The key has a different value yet finds the stored "z", so attributes match by code.
    auto* found = static_cast<Attribute*>(item.GetAttributeList()->Find(&key));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Text(found->GetValue()), "z");
}

// Everything a group holds dies with it; ASan's leak check sees the rest.
TEST(TransactionGroup, DeletingAGroupFreesItsItemsAttributesAndMessages) {
    // Kind 9 accepts the kind 1 and kind 9 items, so all three are held. The nested attributes and
    // messages are freed only through delete group.
    auto* group = new TransactionGroup(9);
    auto* a = new TransactionItem(9, 6101, "x");
    a->AddAttribute(6001, "alice");
    a->AddAttribute(6002, "Yes");
    a->AddMessage(new Message(6101, 9, "x"));
    group->AddItem(a);
    group->AddItem(new TransactionItem(1, 6101, "y"));
    group->AddItem(new TransactionItem(9, 10032, nullptr));
    group->AddMessage(new Message(999, 9));
    group->SetCommunity("c");
    group->SetStepReply("s");
    EXPECT_EQ(group->GetItemList()->Count(), 3);
    EXPECT_EQ(group->GetMessageList()->Count(), 1);
    EXPECT_EQ(group->GetStatus(), 0);
    delete group;
}

// A null message is skipped, and the rest keep the order they were added in.
TEST(TransactionObject, AddMessageAppendsInOrderAndIgnoresNull) {
    TransactionItem item(0, 21, nullptr);
    item.AddMessage(new Message(21));
    item.AddMessage(nullptr);
    item.AddMessage(new Message(7001));
    List* list = item.GetMessageList();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(static_cast<Message*>(list->First())->GetCode(), 21);
    EXPECT_EQ(static_cast<Message*>(list->Last())->GetCode(), 7001);
    item.SetKind(1);
    EXPECT_EQ(item.GetKind(), 1);
}

} // namespace
