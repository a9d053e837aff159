/*
 * Tests for the object containers and value types: List with its ListIterator, the ordered
 * SortedList and ProtectedSortedList, equality across classes, Attribute values and the
 * TokenString splitter. Lists hold pointers. Most tests append stack objects, so only the
 * ClearAndDelete test puts heap objects in a list. Keyed gives the sorted lists an integer order
 * through the QorSortable comparison pair.
 */
#include "foundation/attribute.h"
#include "foundation/list.h"
#include "foundation/qorstring.h"
#include "foundation/sortlist.h"
#include "foundation/tattribute.h"
#include "foundation/token.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Both comparisons cast the other object to Keyed, so only Keyed objects may share a sorted list
// with it.
struct Keyed : QorSortable {
    explicit Keyed(int k) : key(k) {}
    bool IsLess(const QorSortable* o) const override { return key < static_cast<const Keyed*>(o)->key; }
    bool IsGreater(const QorSortable* o) const override { return key > static_cast<const Keyed*>(o)->key; }
    int key;
};

// Next keeps returning the last element once it is reached. Advance past the end returns null and
// leaves Current on that element.
TEST(ListIterator, NextStaysOnLastWhileAdvanceGivesNull) {
    Obj a;
    List list;
    list.Append(&a);
    ListIterator it(&list);
    EXPECT_EQ(it.Next(), &a);
    EXPECT_EQ(it.Next(), &a);
    EXPECT_EQ(it.Advance(), nullptr);
    EXPECT_EQ(it.Current(), &a);
}

// The iterator takes its position when made or reset, so an element appended later is not seen
// until Reset.
TEST(ListIterator, EmptyListGivesNullUntilReset) {
    List list;
    ListIterator it(&list);
    EXPECT_EQ(it.Current(), nullptr);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(it.Advance(), nullptr);
    Obj a;
    list.Append(&a);
    EXPECT_EQ(it.Current(), nullptr);
    it.Reset();
    EXPECT_EQ(it.Current(), &a);
}

// Find compares by IsEqual, which for attributes goes by code alone, so the first attribute with
// code 7 is found whatever its value. A QorString key matches no attribute.
TEST(List, FindWithAttributeKeyMatchesByCode) {
    Attribute a(5, "one"), b(7, "two"), c(7, "three");
    List list;
    list.Append(&a);
    list.Append(&b);
    list.Append(&c);
    Attribute key(7, "other");
    EXPECT_EQ(list.Find(&key), &b);
    QorString text("two");
    EXPECT_EQ(list.Find(&text), nullptr) << "a text never equals an attribute";
}

// Removing an object the list does not hold changes neither the count nor the ends.
TEST(List, RemoveAbsentLeavesListAlone) {
    Obj a, b, stranger;
    List list;
    list.Append(&a);
    list.Append(&b);
    list.Remove(&stranger);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.First(), &a);
    EXPECT_EQ(list.Last(), &b);
    list.Remove(&a);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.First(), &b);
}

// A null entry counts as an element until cleared. ClearAndDelete deletes each non-null one, which
// is why these elements come from new.
TEST(List, ClearAndDeleteSkipsNullElements) {
    List list;
    list.Append(new QorString("x"));
    list.Append(nullptr);
    list.Append(new Attribute(1, "y"));
    list.ClearAndDelete(); // ASan checks the frees
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), nullptr);
}

// IsEqual compares the lists element by element in order, by attribute code. The same elements in
// the other order are unequal.
TEST(List, EqualityIsPlaceByPlace) {
    Attribute a1(1, "a"), a2(2, "b"), b1(1, "other"), b2(2, "other");
    List x, y, z;
    x.Append(&a1);
    x.Append(&a2);
    y.Append(&b1);
    y.Append(&b2);
    z.Append(&b2);
    z.Append(&b1);
    EXPECT_TRUE(x.IsEqual(&y));
    EXPECT_FALSE(x.IsEqual(&z));
}

// Add places an element before any with an equal key, so the later 5 comes first among the fives.
// Prepend adds nothing to a sorted list, leaving the count at 3.
TEST(SortedList, EqualKeysNewestFirstAndPrependIgnored) {
    Keyed first5(5), three(3), second5(5);
    SortedList list;
    list.Add(&first5);
    list.Add(&three);
    list.Add(&second5);
    list.Prepend(&three);
    ASSERT_EQ(list.Count(), 3);
    ListIterator it(&list);
    EXPECT_EQ(it.Next(), &three);
    EXPECT_EQ(it.Next(), &second5);
    EXPECT_EQ(it.Next(), &first5);
    EXPECT_EQ(list.Last(), &first5);
}

TEST(ProtectedSortedList, SortsLikeSortedList) {
    Keyed k1(1), k9(9), k4(4);
    ProtectedSortedList list;
    list.Add(&k9);
    list.Add(&k1);
    list.Add(&k4);
    list.Prepend(&k4);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.First(), &k1);
    EXPECT_EQ(list.Last(), &k9);
}

TEST(ClassChecks, UnrelatedClassesNeverEqual) {
    // Class number 1 is shared by many classes: a list is not equal to a
    // plain object, and a node asks its element.
    List list;
    Obj plain;
    EXPECT_FALSE(list.IsEqual(&plain));
    QorString s("a"), t("a"), u("b");
    EXPECT_TRUE(s == t);
    EXPECT_TRUE(s != u);
    // Two nodes with the same name but different values are unequal, yet IsSameName matches them.
    TAttribute n1("name", "v"), n2("name", "w");
    EXPECT_FALSE(n1.IsEqual(&n2));
    EXPECT_TRUE(n1.IsSameName(&n2));
    Attribute a(3, "x");
    EXPECT_FALSE(a.IsEqual(&s));
}

// A null value is accepted at construction but refused by SetValue with NullArgument. SetValue of
// an int stores its decimal text. The copy keeps "-42" after the original changes, so each
// attribute holds its own text.
TEST(Attribute, SetValueRules) {
    Attribute a(1, static_cast<const char*>(nullptr));
    EXPECT_EQ(a.GetValue(), nullptr);
    EXPECT_EQ(a.SetValue(static_cast<const char*>(nullptr)), rc::NullArgument);
    EXPECT_EQ(a.SetValue(-42), rc::Ok);
    EXPECT_STREQ(a.GetValue(), "-42");
    Attribute copy(a);
    a.SetValue("changed");
    EXPECT_STREQ(copy.GetValue(), "-42");
}

// Runs of separators yield no empty tokens, and text made only of separators yields none. A null
// separator set returns the whole text as one token, and a null text gives null at once. In the
// mixed case, NextToken(";") splits "b;c" at the ";" that the constructor's set would not split
// on.
TEST(TokenString, SeparatorRunsAndChangingSets) {
    struct Case {
        const char* text;
        const char* seps;
        std::vector<std::string> tokens;
    } cases[] = {
        {",,a,,b,", ",", {"a", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"one two\tthree", " \t", {"one", "two", "three"}},
        {"abc", nullptr, {"abc"}},
    };
    for (const Case& c : cases) {
        TokenString ts(c.text, c.seps);
        std::vector<std::string> got;
        while (char* t = ts.NextToken()) got.push_back(t);
        EXPECT_EQ(got, c.tokens) << c.text;
    }
    TokenString nothing(nullptr, ",");
    EXPECT_EQ(nothing.NextToken(), nullptr);
    TokenString mixed("a,b;c", ",");
    EXPECT_STREQ(mixed.NextToken(), "a");
    EXPECT_STREQ(mixed.NextToken(";"), "b");
    EXPECT_STREQ(mixed.NextToken(), "c");
    EXPECT_EQ(mixed.NextToken(), nullptr);
}

} // namespace
