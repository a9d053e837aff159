/*
 * Checks the static key table kKeyTable and the two look-ups over it. Rows stand in a fixed order,
 * end with a sentinel row whose code is -1, and are found either by numeric code or by section and
 * key name. The tests walk the table up to the sentinel, so moving or adding a row changes several
 * expected indices and counts here together.
 */
#include "foundation/keytable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// KeyTableRowCount leaves out the sentinel, which sits at index 221.
TEST(KeyTable, Has221RowsInTheirOrder) {
    ASSERT_EQ(KeyTableRowCount(), 221);
    EXPECT_EQ(kKeyTable[221].code, -1);
    // Spot checks along the table: the order is what look-ups depend on.
    const struct {
        int index, code;
        const char *section, *key;
    } rows[] = {
        {0, 1, "Ups", "SignallingType"},       {1, 198, "Ups", "AllowedPortNames"},
        {10, 191, "Ups", "VersionId"},         {14, 207, "Devices", "Gaugel"},
        {59, 45, "LanManager", "LOCALBINDERYADDRESS"}, {89, 51, "UserInterface", "TemperatureUnits"},
        {166, 51, "UserInterface", "TemperatureUnits"}, {183, 450, "UPSModel", "2"},
        {207, 481, "UPSModel", "Q"},           {208, 10001, "Transports", "0"},
        {220, 405, "Help", "WebBrowser"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(kKeyTable[r.index].code, r.code) << r.index;
        EXPECT_STREQ(kKeyTable[r.index].section, r.section) << r.index;
        EXPECT_STREQ(kKeyTable[r.index].key, r.key) << r.index;
    }
}

// Each "UPSModel" row has a one-character key, a code of 400 plus that character's value, and a
// non-empty default. For example, "Q" is 81, giving 481 as at index 207, and "2" is 50, giving 450
// as at index 183. The joined keys pin the rows' order too.
TEST(KeyTable, ModelRowsAreKeyedByTheirCharacter) {
    int models = 0;
    std::string order;
    for (const KeyTableRow* row = kKeyTable; row->code != -1; ++row) {
        if (std::string(row->section) != "UPSModel") continue;
        ++models;
        order += row->key;
        ASSERT_EQ(std::string(row->key).size(), 1u);
        EXPECT_EQ(row->code, 400 + row->key[0]) << row->key;
        ASSERT_NE(row->defaultValue, nullptr);
        EXPECT_NE(row->defaultValue[0], '\0');
    }
    EXPECT_EQ(models, 25);
    EXPECT_EQ(order, "24678905ABCDEFGHIJKLMNOPQ");
}

// Defaults must match byte for byte, including backslashes, "#HOSTNAME#" and the blank in "ON
// ,OFF". The second loop lists codes whose rows exist but have a null default.
TEST(KeyTable, DefaultsAreKeptAsWritten) {
    const struct {
        int code;
        const char* def;
    } cases[] = {
        {45, "c:\\PELORN\\BINDERY.DAT"},
        {43, "\\PIPE\\SERVRCON"},
        {44, "\\PIPE\\ALERTS"},
        {41, "\\MAILSLOT\\BINDERY"},
        {42, "\\MAILSLOT\\BINDRESP"},
        {196, "SYS:MHS\\MAIL\\SND"},
        {406, "/dev/modem,/dev/ttyS0,/dev/ttyS1"},
        {166, "Power failed at server #HOSTNAME#, shutdown is imminent."},
        {87, "ON ,OFF"},
        {51, "F"},
        {177, "5454"},
        {192, "/cutpower.cmd"},
    };
    for (const auto& c : cases) {
        const KeyTableRow* row = FindKeyRowByCode(c.code);
        ASSERT_NE(row, nullptr) << c.code;
        EXPECT_STREQ(row->defaultValue, c.def) << c.code;
    }
    for (int code : {182, 183, 190, 128, 132, 197, 186, 203, 405}) {
        ASSERT_NE(FindKeyRowByCode(code), nullptr) << code;
        EXPECT_EQ(FindKeyRowByCode(code)->defaultValue, nullptr) << code;
    }
}

// FindKeyRowByKey ignores case in both section and key and returns null for a null section or an
// unknown pair. Code 51 stands twice, and the name look-up gives the first of its rows, index 89.
// FindKeyRowByCode returns null for codes no row holds, the sentinel's -1 included.
TEST(KeyTable, LookUps) {
    EXPECT_EQ(FindKeyRowByCode(-1), nullptr);
    EXPECT_EQ(FindKeyRowByCode(0), nullptr);
    EXPECT_EQ(FindKeyRowByCode(209), nullptr);
    ASSERT_NE(FindKeyRowByKey("upsmodel", "q"), nullptr);
    EXPECT_EQ(FindKeyRowByKey("upsmodel", "q")->code, 481);
    EXPECT_EQ(FindKeyRowByKey("NETWORK", "usetcp")->code, 402);
    EXPECT_EQ(FindKeyRowByKey("network", "NETSOCKETADDRESSDATA")->code, 177);
    EXPECT_EQ(FindKeyRowByKey("email", "enabled")->code, 194);
    EXPECT_EQ(FindKeyRowByKey("Modem", "PortName")->code, 135);
    EXPECT_EQ(FindKeyRowByKey("UserInterface", "TemperatureUnits"), &kKeyTable[89]);
    EXPECT_EQ(FindKeyRowByKey("Ups", "TimeoutFactor"), nullptr);
    EXPECT_EQ(FindKeyRowByKey(nullptr, "x"), nullptr);
}

// Code 51 is the one repeat, so 221 rows hold 220 distinct codes.
TEST(KeyTable, OnlyCode51StandsTwice) {
    std::set<int> seen;
    for (const KeyTableRow* row = kKeyTable; row->code != -1; ++row)
        if (!seen.insert(row->code).second) {
            EXPECT_EQ(row->code, 51);
        }
    EXPECT_EQ(seen.size(), 220u);
}

} // namespace
