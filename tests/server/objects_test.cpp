#include "foundation/configmgr.h"
#include "tests/server/exchange.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ServerObjects : public ::testing::Test, public ServerExchange {
protected:
    std::string User(const char* name, int code) {
        std::string value;
        EXPECT_EQ(Query(6101, 6001, name, code, &value), 0) << name << " " << code;
        return value;
    }
};

// ------------------------------------------------------------------ users

TEST_F(ServerObjects, AUserIsQueriedByName) {
    EXPECT_EQ(Get(10003), "root");
    EXPECT_EQ(User("root", 6002), "Yes");
    EXPECT_EQ(User("ROOT", 6004), "No");
    EXPECT_EQ(User("root", 6005), ""); // never set
    std::string value;
    EXPECT_EQ(Query(6101, 6001, "nobody", 6002, &value), rc::NotFound);
    EXPECT_EQ(Query(6101, 0, nullptr, 6002, &value), rc::NullArgument);
    EXPECT_EQ(Query(6101, 6001, "root", 7001, &value), rc::UnknownItem);
}

TEST_F(ServerObjects, AddedUsersTakeTheirSettingsAndJoinTheList) {
    EXPECT_EQ(Change(6101, {{6001, "John Smith"}, {6003, "john_smith"}, {6009, "john_smith"}, {6007, "no"}}), 0);
    EXPECT_EQ(Get(10003), "root,John Smith");
    EXPECT_EQ(User("john smith", 6003), "john_smith");
    EXPECT_EQ(User("John Smith", 6002), "Yes"); // the defaults of a new user
    EXPECT_EQ(Change(6101, {{6001, "John Smith"}, {6004, "Yes"}}), 0);
    EXPECT_EQ(User("John Smith", 6004), "Yes");
    EXPECT_EQ(User("John Smith", 6003), "john_smith");
}

TEST_F(ServerObjects, ARenameCarriesTheOldNameAndKeepsTheSettings) {
    ASSERT_EQ(Change(6101, {{6001, "bob"}, {6005, "555-1234"}}), 0);
    EXPECT_EQ(Change(6101, {{6001, "Robert"}, {6011, "bob"}, {6006, "42"}}), 0);
    EXPECT_EQ(Get(10003), "root,Robert");
    EXPECT_EQ(User("Robert", 6005), "555-1234");
    EXPECT_EQ(User("Robert", 6006), "42");
    std::string value;
    EXPECT_EQ(Query(6101, 6001, "bob", 6005, &value), rc::NotFound);
    // A rename onto another user's name is refused whole.
    EXPECT_EQ(Change(6101, {{6001, "ROOT"}, {6011, "Robert"}, {6006, "7"}}), rc::AlreadyExists);
    EXPECT_EQ(User("Robert", 6006), "42");
    // Only the case changes: the same user.
    EXPECT_EQ(Change(6101, {{6001, "robert"}, {6011, "Robert"}}), 0);
    EXPECT_EQ(Get(10003), "root,robert");
}

TEST_F(ServerObjects, BadNamesAndForeignCodesChangeNothing) {
    EXPECT_EQ(Change(6101, {{6001, "a,b"}}), rc::InvalidValue);
    EXPECT_EQ(Change(6101, {{6001, ""}}), rc::InvalidValue);
    EXPECT_EQ(Change(6101, {{6003, "x"}}), rc::NullArgument);
    EXPECT_EQ(Change(6101, {{6001, "eve"}, {10002, "L"}}), rc::UnknownItem);
    EXPECT_EQ(Get(10003), "root");
}

TEST_F(ServerObjects, TheUserListDeletesAddsAndOrders) {
    ASSERT_EQ(Change(6101, {{6001, "ann"}, {6003, "annie"}}), 0);
    EXPECT_EQ(Set(10003, "ann,zed"), 0);
    EXPECT_EQ(Get(10003), "ann,zed");
    EXPECT_EQ(User("ann", 6003), "annie");
    std::string value;
    EXPECT_EQ(Query(6101, 6001, "root", 6002, &value), rc::NotFound);
    EXPECT_EQ(Set(10003, "ann,ANN"), rc::InvalidValue);
    EXPECT_EQ(Set(10003, "ann,,zed"), rc::InvalidValue);
    EXPECT_EQ(Get(10003), "ann,zed");
    EXPECT_EQ(Set(10003, ""), 0);
    EXPECT_EQ(Get(10003), "");
}

// A table takes names until its list would no longer fit one reply: every
// list the server answers (the Get of the list, each event's users to
// choose from) stays whole, and the next name is refused with the item's
// error, not answered later as a failure without a value.
TEST_F(ServerObjects, TablesTakeNamesUntilTheirListFillsOneReply) {
    struct Table {
        int object, key, previous, list;
        const char* first; // the entry the server starts with ("" for none)
    };
    for (const Table& t : {Table{6101, 6001, 6011, 10003, "root"}, Table{10032, 10030, 10031, 6010, ""}}) {
        SCOPED_TRACE(t.object);
        std::string expected = t.first;
        int added = 0;
        for (int i = 0;; ++i) {
            std::string name = "u" + std::to_string(i);
            int result = Change(t.object, {{t.key, name.c_str()}});
            if (result != 0) {
                EXPECT_EQ(result, rc::ListFull) << name;
                break;
            }
            expected += (expected.empty() ? "" : ",") + name;
            ++added;
            ASSERT_LT(added, 1000) << "no bound";
        }
        EXPECT_GT(added, 100);
        std::string value;
        EXPECT_EQ(Get(t.list, &value), 0);
        EXPECT_EQ(value, expected);
        // Every user gets notices by default: the event's list is the whole
        // list, and it still fits.
        if (t.object == 6101) {
            EXPECT_EQ(Query(20001, 0, nullptr, 10004, &value), 0);
            EXPECT_EQ(value, expected);
        }
        // A longer name for an entry is refused as well; the same length is
        // not, nor are settings of the names there are.
        EXPECT_EQ(Change(t.object, {{t.key, "u0-longer"}, {t.previous, "u0"}}), rc::ListFull);
        EXPECT_EQ(Change(t.object, {{t.key, "U1"}, {t.previous, "u1"}}), 0);
        EXPECT_EQ(Change(t.object, {{t.key, "u2"}, {t.key + 5, "5"}}), 0);
        // A whole list past the bound changes nothing; one shorter is taken.
        EXPECT_EQ(Set(t.list, (expected + "," + std::string(8, 'x')).c_str()), rc::ListFull);
        EXPECT_EQ(Get(t.list, &value), 0);
        EXPECT_EQ(value.size(), expected.size());
        EXPECT_EQ(Set(t.list, "a,b"), 0);
        EXPECT_EQ(Get(t.list, &value), 0);
        EXPECT_EQ(value, "a,b");
    }
}

// An entry keeps no more than the reply to a query of all its settings can
// carry: each setting answers whole, and what would pass that is refused.
TEST_F(ServerObjects, AnEntrysSettingsAreBoundedLikeOtherValues) {
    const std::string big(400, 'v');
    EXPECT_EQ(Change(6101, {{6001, "root"}, {6003, big.c_str()}}), 0);
    EXPECT_EQ(Change(6101, {{6001, "root"}, {6005, big.c_str()}}), 0);
    // A third would not fit: refused whole, the others kept.
    EXPECT_EQ(Change(6101, {{6001, "root"}, {6006, big.c_str()}, {6007, "x"}}), rc::InvalidValue);
    EXPECT_EQ(User("root", 6003), big);
    EXPECT_EQ(User("root", 6005), big);
    EXPECT_EQ(User("root", 6006), "");
    EXPECT_EQ(User("root", 6007), "");
    // Nor may a new entry arrive with more than its reply carries (with the
    // defaults it takes and the longest header): the longest request the
    // client can send is refused.
    int result = -1;
    for (size_t length = 500; result == -1 && length > 300; --length) {
        std::string half(length, 'w');
        result = Change(6101, {{6001, "eve"}, {6003, half.c_str()}, {6005, half.c_str()}});
    }
    EXPECT_EQ(result, rc::InvalidValue);
    EXPECT_EQ(Get(10003), "root");
    // A value replaced by a shorter one makes room again.
    EXPECT_EQ(Change(6101, {{6001, "root"}, {6005, "short"}}), 0);
    EXPECT_EQ(Change(6101, {{6001, "root"}, {6006, big.c_str()}}), 0);
    // The whole entry in one query still comes back in one reply.
    TransactionGroup g(txkind::Query);
    auto* item = new TransactionItem(txkind::Query, 6101, nullptr);
    item->AddAttribute(6001, "root");
    for (int code : {6002, 6003, 6004, 6005, 6006, 6008}) item->AddAttribute(code, "");
    g.AddItem(item);
    EXPECT_EQ(Exchange(&g), 0);
}

TEST_F(ServerObjects, NoClientGrowsTheValueTableWithoutEnd) {
    int refused = 0;
    for (int code = 30000; code < 30000 + static_cast<int>(UpsModel::kMaxValues); ++code)
        refused += core.Model().SetValue(code, "x") == rc::ListFull;
    EXPECT_GT(refused, 0);
    EXPECT_EQ(Set(8001, "60"), 0); // a known setting still changes
}

// --------------------------------------------------------- pager services

TEST_F(ServerObjects, PagerServicesAreListedAsNoUntilOneIsAdded) {
    EXPECT_EQ(Get(6010), "no");
    EXPECT_EQ(Change(10032, {{10030, "Beeper"}, {10033, "5"}, {10034, "0"}, {10035, ""}}), 0);
    EXPECT_EQ(Get(6010), "Beeper");
    std::string value;
    EXPECT_EQ(Query(10032, 10030, "beeper", 10033, &value), 0);
    EXPECT_EQ(value, "5");
    EXPECT_EQ(Change(10032, {{10030, "Pager Co"}, {10031, "Beeper"}}), 0);
    EXPECT_EQ(Get(6010), "Pager Co");
    EXPECT_EQ(Query(10032, 10030, "Pager Co", 10033, &value), 0);
    EXPECT_EQ(value, "5");
    EXPECT_EQ(Set(6010, "NO"), 0);
    EXPECT_EQ(Get(6010), "no");
}

TEST_F(ServerObjects, TheServicesEditorsWholeGroupGoesInOneRequest) {
    // As the editor sends it: the changed services, then the joined list.
    TransactionGroup g(txkind::Change);
    auto* one = new TransactionItem(txkind::Change, 10032, "");
    one->AddAttribute(10030, "A");
    one->AddAttribute(10033, "1");
    g.AddItem(one);
    auto* two = new TransactionItem(txkind::Change, 10032, "");
    two->AddAttribute(10030, "B");
    g.AddItem(two);
    g.AddItem(new TransactionItem(txkind::Set, 6010, "B,A"));
    EXPECT_EQ(Exchange(&g), 0);
    EXPECT_EQ(Get(6010), "B,A");
    std::string value;
    EXPECT_EQ(Query(10032, 10030, "A", 10033, &value), 0);
    EXPECT_EQ(value, "1");
}

// ------------------------------------------------------------------ events

TEST_F(ServerObjects, EventsAreObjectsOfTheirNumbers) {
    std::string list = Get(10001);
    EXPECT_EQ(list.substr(0, 6), "1,2,3,");
    std::string value;
    EXPECT_EQ(Query(20004, 0, nullptr, 10002, &value), 0);
    EXPECT_EQ(value, "LAUS");
    EXPECT_EQ(Query(20004, 0, nullptr, 10040, &value), 0);
    EXPECT_EQ(value, "LAUS");
    EXPECT_EQ(Change(20004, {{10002, "LM"}, {10026, "Power is out"}, {10027, "30"}}), 0);
    EXPECT_EQ(Query(20004, 0, nullptr, 10002, &value), 0);
    EXPECT_EQ(value, "LM");
    EXPECT_EQ(Query(20004, 0, nullptr, 10026, &value), 0);
    EXPECT_EQ(value, "Power is out");
    EXPECT_EQ(Query(20004, 0, nullptr, 10040, &value), 0);
    EXPECT_EQ(value, "LAUS"); // the defaults stay
    EXPECT_EQ(Query(20999, 0, nullptr, 10002, &value), rc::NotFound);
    EXPECT_EQ(Query(20004, 0, nullptr, 6002, &value), rc::UnknownItem);
}

// An event's settings are bounded like an entry's: what one query of all of
// them brings back fits one reply, and an over-long change is refused whole.
TEST_F(ServerObjects, AnEventsSettingsAreBoundedLikeOtherValues) {
    const std::string big(400, 'm');
    EXPECT_EQ(Change(20004, {{10026, big.c_str()}}), 0);
    EXPECT_EQ(Change(20004, {{10030, big.c_str()}}), 0);
    EXPECT_EQ(Change(20004, {{10002, "L"}, {10031, big.c_str()}}), rc::InvalidValue);
    std::string value;
    EXPECT_EQ(Query(20004, 0, nullptr, 10002, &value), 0);
    EXPECT_EQ(value, "LAUS");   // refused whole
    EXPECT_EQ(Query(20004, 0, nullptr, 10031, &value), 0);
    EXPECT_EQ(value, "");
    // Room again once a value is shorter; another event has its own room.
    EXPECT_EQ(Change(20004, {{10030, "short"}, {10031, big.c_str()}}), 0);
    EXPECT_EQ(Change(20005, {{10026, big.c_str()}, {10030, big.c_str()}}), 0);
    TransactionGroup g(txkind::Query);
    auto* item = new TransactionItem(txkind::Query, 20004, nullptr);
    for (int code : {10002, 10010, 10026, 10030, 10031, 10040}) item->AddAttribute(code, "");
    g.AddItem(item);
    EXPECT_EQ(Exchange(&g), 0);
}

// The names the installed settings file gives the events: one for every
// event the server offers.
TEST_F(ServerObjects, EveryEventOfferedHasItsNameInTheInstalledSettings) {
    IniConfigManager names(EVENT_NAMES_FILE);
    std::string list = Get(10001);
    ASSERT_FALSE(list.empty());
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string number = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char name[64] = "";
        EXPECT_EQ(names.GetByKey("DuctraEventNames", number.c_str(), name, sizeof name), rc::Ok) << number;
        EXPECT_STRNE(name, "") << number;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

TEST_F(ServerObjects, ActionLettersAreChecked) {
    for (const char* bad : {"X", "LL", "l", "L A"}) EXPECT_EQ(Change(20001, {{10002, bad}}), rc::InvalidValue) << bad;
    EXPECT_EQ(Change(20001, {{10002, ""}}), 0);
    EXPECT_EQ(Change(20001, {{10002, "MPCSUAL"}}), 0);
}

TEST_F(ServerObjects, AnEventOffersTheUsersOfEachKindOfMessage) {
    ASSERT_EQ(Change(6101, {{6001, "pat"}, {6002, "No"}, {6004, "Yes"}, {6008, "yes"}}), 0);
    std::string value;
    EXPECT_EQ(Query(20001, 0, nullptr, 10004, &value), 0);
    EXPECT_EQ(value, "root");
    EXPECT_EQ(Query(20001, 0, nullptr, 10020, &value), 0);
    EXPECT_EQ(value, "pat");
    EXPECT_EQ(Query(20001, 0, nullptr, 10024, &value), 0);
    EXPECT_EQ(value, "pat");
}

TEST_F(ServerObjects, ObjectsOutsideTheThreeKindsAreUnknown) {
    std::string value;
    EXPECT_EQ(Query(210, 0, nullptr, 10002, &value), rc::NotFound);
    EXPECT_EQ(Change(6102, {{6001, "x"}}), rc::NotFound);
}

} // namespace
