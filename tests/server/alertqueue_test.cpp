// One client's queue of alerts waiting for room in its pipe: bounded in
// bytes, and when full it gives up the oldest alert of items a later one
// tells again, then the oldest, so the newest state of every item stays.
#include "server/alertqueue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A GCIP alert of the items "code~value".
std::string Alert(const std::vector<std::string>& items) {
    std::string body = "|1|vantix|0|0|0|0|";
    for (const std::string& item : items)
        body += item + "|";
    char length[8];
    std::snprintf(length, sizeof length, "%03zu", body.size() + 3);
    return length + body;
}

// Alerts of one item each, named by a letter (the item) and a digit (which
// of its alerts); all the same size, so a queue holds a number of them.
std::string Named(const std::string& name) {
    return Alert({std::to_string(100 + (name[0] - 'A')) + "~" + name.substr(1)});
}

const size_t kOne = Named("A1").size() + 1;

struct Case {
    const char* name;
    size_t capacity; // in alerts of the common size
    std::vector<std::string> pushed;
    std::vector<std::string> kept;
    long givenUp;
};

const Case kCases[] = {
    {"room for all", 3, {"A1", "B2"}, {"A1", "B2"}, 0},
    {"full, nothing told again: the oldest goes",
     3,
     {"A1", "B2", "C3", "D4"},
     {"B2", "C3", "D4"},
     1},
    {"the oldest alert of an item told again goes before an older one",
     3,
     {"A1", "B2", "B3", "C4"},
     {"A1", "B3", "C4"},
     1},
    {"the alert pushed tells one again", 3, {"A1", "B2", "C3", "B4"}, {"A1", "C3", "B4"}, 1},
    {"of an item told three times the oldest goes first",
     4,
     {"A1", "B2", "B3", "B4", "C5"},
     {"A1", "B3", "B4", "C5"},
     1},
    {"one item told again and again keeps every other item's newest",
     3,
     {"A1", "B2", "C3", "C4", "C5", "C6"},
     {"A1", "B2", "C6"},
     3},
    {"a long burst keeps the newest of each item in order",
     3,
     {"A1", "B1", "A2", "B2", "C1", "A3", "B3", "C2", "A4"},
     {"B3", "C2", "A4"},
     6},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class AlertQueueTest : public ::testing::TestWithParam<Case> {};

TEST_P(AlertQueueTest, KeepsTheNewestOfEachItem) {
    const Case& c = GetParam();
    AlertQueue queue(c.capacity * kOne);
    long givenUp = 0;
    for (const std::string& name : c.pushed) {
        givenUp += queue.Push(Named(name), 1);
        EXPECT_LE(queue.Bytes(), c.capacity * kOne);
    }
    EXPECT_EQ(givenUp, c.givenUp);
    EXPECT_EQ(queue.Bytes(), c.kept.size() * kOne);
    std::vector<std::string> kept;
    for (; !queue.Empty(); queue.PopFront())
        kept.push_back(queue.Front());
    std::vector<std::string> want;
    for (const std::string& name : c.kept)
        want.push_back(Named(name));
    EXPECT_EQ(kept, want);
    EXPECT_EQ(queue.Bytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Bursts, AlertQueueTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// Alerts of different sizes: the bytes counted are what is queued, each
// text with its NUL, and as many old ones go as the new one needs room.
TEST(AlertQueueBytesTest, ALargerAlertTakesTheRoomOfAsManyOldOnesAsItNeeds) {
    AlertQueue queue(4 * kOne);
    for (const char* name : {"A1", "B1", "C1", "D1"})
        EXPECT_EQ(queue.Push(Named(name), 1), 0);
    EXPECT_EQ(queue.Bytes(), 4 * kOne);
    std::string big = Alert({"105~" + std::string(2 * kOne + 1, 'x')});
    ASSERT_EQ(big.size() + 1, 3 * kOne);
    EXPECT_EQ(queue.Push(big, 1), 3);
    EXPECT_EQ(queue.Count(), 2u);
    EXPECT_EQ(queue.Front(), Named("D1"));
    EXPECT_EQ(queue.Bytes(), 4 * kOne);
    // Larger than the whole queue: not queued, nothing given up for it.
    EXPECT_EQ(queue.Push(std::string(4 * kOne, 'y'), 1), 0);
    EXPECT_EQ(queue.Count(), 2u);
    EXPECT_EQ(queue.Bytes(), 4 * kOne);
}

// The queue says since when it has had no room, until an alert is taken
// off (written out).
TEST(AlertQueueBytesTest, FullSinceTheFirstAlertWithoutRoomUntilOneIsWritten) {
    AlertQueue queue(2 * kOne);
    queue.Push(Named("A1"), 5);
    queue.Push(Named("B1"), 6);
    EXPECT_EQ(queue.FullSince(), -1);
    queue.Push(Named("C1"), 7);
    queue.Push(Named("D1"), 9);
    EXPECT_EQ(queue.FullSince(), 7);
    queue.PopFront();
    EXPECT_EQ(queue.FullSince(), -1);
}

// An alert's items are its fields after the header, each up to its "~" or
// TAB, in any order.
TEST(AlertQueueBytesTest, TheItemsOfAnAlertAreItsCodesInAnyOrder) {
    EXPECT_EQ(AlertQueue::ItemsOf(Alert({"207~1", "210~2"})), "207,210,");
    EXPECT_EQ(AlertQueue::ItemsOf(Alert({"210~2", "207~1"})), "207,210,");
    EXPECT_EQ(AlertQueue::ItemsOf(Alert({"5007\tx~y"})), "5007,");
    EXPECT_EQ(AlertQueue::ItemsOf(Alert({})), "");
}

} // namespace
