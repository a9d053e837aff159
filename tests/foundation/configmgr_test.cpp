/*
 * Exercises an INI-backed configuration manager that answers reads by numeric item code or by
 * section and key, falling back to a built-in table of defaults. Each fixture test writes the file
 * and then builds an IniConfigManager on it, which publishes itself in gConfigManager until
 * destroyed. Reads start in ReadCache mode, and ReleaseCache switches to ReadFile mode, where
 * reads go to the file. Writes reach both the cache and the file, while removals and renames touch
 * only the file.
 */
#include "foundation/configmgr.h"
#include "foundation/globals.h"
#include "foundation/list.h"
#include "foundation/tattribute.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class ConfigTest : public ProductDirTest {
protected:
    std::string Path() const { return dir.File("pelorin.ini"); }
    // The file is written before construction because the constructor reads it; a manager built
    // with no file reports rc::FileMissing.
    std::unique_ptr<IniConfigManager> Make(const std::string& text) {
        dir.Write("pelorin.ini", text);
        return std::make_unique<IniConfigManager>(Path().c_str());
    }
};

// Holds the status a read returned and the text left in the buffer. The text is copied up to the
// first terminator, so every read path must terminate the buffer.
struct Read {
    int result;
    std::string text;
};

Read get(ConfigManager& cm, int code) {
    char out[256];
    int r = cm.Get(code, out, sizeof out);
    return {r, out};
}

Read getByKey(ConfigManager& cm, const char* section, const char* key) {
    char out[256];
    int r = cm.GetByKey(section, key, out, sizeof out);
    return {r, out};
}

void expectRead(const Read& r, int result, const std::string& text) {
    EXPECT_EQ(r.result, result);
    EXPECT_EQ(r.text, text);
}

// The inner block destroys the manager before the last check, which shows that destruction resets
// gConfigManager to null.
TEST_F(ConfigTest, PublishesItselfAndClearsTheGlobal) {
    {
        auto cm = Make("[Ups]\n");
        EXPECT_EQ(gConfigManager, cm.get());
        EXPECT_EQ(cm->GetStatus(), 0);
        EXPECT_EQ(cm->GetMode(), ConfigManager::ReadCache);
    }
    EXPECT_EQ(gConfigManager, nullptr);
}

// The lowercase header still matches the Ups rows. Empty and missing values both fall back with
// rc::FromDefault. Code 405 has a row with an empty default, while codes with no row, 9999 and -1,
// give rc::NoDefault and the text NoDefault.
TEST_F(ConfigTest, ReadsByCodeFromTheFileOrTheDefault) {
    auto cm = Make("[ups]\n PortName = /dev/ttyS9\n SignallingType =\n");
    expectRead(get(*cm, 2), 0, "/dev/ttyS9");
    expectRead(get(*cm, 1), rc::FromDefault, "Smart"); // empty in the file
    expectRead(get(*cm, 3), rc::FromDefault, "Serial"); // missing in the file
    expectRead(get(*cm, 405), rc::FromDefault, "");     // no default at all
    expectRead(get(*cm, 9999), rc::NoDefault, "NoDefault");
    expectRead(get(*cm, -1), rc::NoDefault, "NoDefault");
}

// By code, both Get and LookupCode reach the row whose default is F, while the TemperatureUnits
// key reaches the row whose default is Fahrenheit. The caller owns what LookupCode returns.
TEST_F(ConfigTest, Code51HasTwoRows) {
    auto cm = Make("[Ups]\n");
    expectRead(get(*cm, 51), rc::FromDefault, "F");
    expectRead(getByKey(*cm, "UserInterface", "TemperatureUnits"), rc::FromDefault, "Fahrenheit");
    std::unique_ptr<ItemCode> row(cm->LookupCode(51));
    ASSERT_TRUE(row);
    EXPECT_STREQ(row->GetDefault(), "F");
}

// Get drops trailing blanks but GetByKey keeps them, in both modes. The lowercase names show that
// GetByKey matches without regard to case.
TEST_F(ConfigTest, TrailingBlanksGoThroughGetByKeyOnly) {
    auto cm = Make("[Ups]\n PortName = /dev/ttyS1  \n");
    expectRead(get(*cm, 2), 0, "/dev/ttyS1");
    expectRead(getByKey(*cm, "ups", "portname"), 0, "/dev/ttyS1  ");
    cm->ReleaseCache();
    expectRead(get(*cm, 2), 0, "/dev/ttyS1");
    expectRead(getByKey(*cm, "ups", "portname"), 0, "/dev/ttyS1  ");
}

// In ReadFile mode a by-key miss reports what was missing, rc::KeyMissing or rc::SectionMissing,
// instead of rc::NotCached. An empty value counts as a miss for Get, but GetByKey reads it as an
// empty string with status 0.
TEST_F(ConfigTest, AfterReleaseEveryReadGoesToTheFile) {
    auto cm = Make("[Ups]\n PortName = a\n");
    cm->ReleaseCache();
    EXPECT_EQ(cm->GetMode(), ConfigManager::ReadFile);
    expectRead(get(*cm, 3), rc::FromDefault, "Serial");
    expectRead(getByKey(*cm, "Ups", "PortType"), rc::KeyMissing, "NoDefault");
    expectRead(getByKey(*cm, "Nope", "PortType"), rc::SectionMissing, "NoDefault");
    // An empty value reads as the default here too.
    dir.Write("pelorin.ini", "[Ups]\n PortName =\n");
    expectRead(get(*cm, 2), rc::FromDefault, "/dev/ttyS0");
    expectRead(getByKey(*cm, "Ups", "PortName"), 0, "");
    // A change made by someone else is seen at once.
    dir.Write("pelorin.ini", "[Ups]\n PortName = b\n");
    expectRead(get(*cm, 2), 0, "b");
    // A write still reaches the file, and the cache stays released.
    EXPECT_EQ(cm->Set(2, "c"), 0);
    expectRead(get(*cm, 2), 0, "c");
    EXPECT_EQ(cm->GetMode(), ConfigManager::ReadFile);
    cm->ReleaseCache(); // harmless twice
}

TEST_F(ConfigTest, ReadsByKeyOutsideTheTable) {
    auto cm = Make("[Ups]\n TimeoutFactor = 7.5\n");
    expectRead(getByKey(*cm, "Ups", "TimeoutFactor"), 0, "7.5");
    expectRead(getByKey(*cm, "Ups", "Unknown"), rc::NotCached, "NoDefault");
    expectRead(getByKey(*cm, "Unknown", "x"), rc::NotCached, "NoDefault");
}

// The rewrite keeps the comment line and puts spaces inside the section headers. It adds a new key
// at the end of its section and appends a missing section at the end of the file. A code with no
// row is refused with rc::NoDefault.
TEST_F(ConfigTest, WritesGoToCacheAndFile) {
    auto cm = Make("; settings\n[Ups]\n PortName = a\n");
    EXPECT_EQ(cm->Set(2, "/dev/ttyS1"), 0);
    EXPECT_EQ(cm->Set(172, "8"), 0);
    EXPECT_EQ(cm->Set(192, "/opt/cut.cmd"), 0); // a section missing from the file
    EXPECT_EQ(cm->Set(9999, "x"), rc::NoDefault);
    EXPECT_EQ(dir.Read("pelorin.ini"),
              "; settings\n[ Ups ]\n PortName = /dev/ttyS1\n UpsPollInterval = 8\n"
              "[ Shutdown ]\n CutPowerFile = /opt/cut.cmd\n");
    expectRead(get(*cm, 2), 0, "/dev/ttyS1");
    expectRead(get(*cm, 192), 0, "/opt/cut.cmd");
    EXPECT_EQ(cm->SetByKey("Ups", "TimeoutFactor", "2.0"), 0);
    expectRead(getByKey(*cm, "ups", "timeoutfactor"), 0, "2.0");
    // A fresh manager reads the same from the file.
    cm.reset();
    // This manager is built from the file alone, so its reads show that both the code write and
    // the SetByKey write reached disk.
    IniConfigManager again(Path().c_str());
    expectRead(get(again, 192), 0, "/opt/cut.cmd");
    expectRead(getByKey(again, "Ups", "TimeoutFactor"), 0, "2.0");
}

// The cache keeps answering code 2 and the old section name Extra until ReleaseCache is called. A
// second RemoveSection gives rc::SectionMissing, and the emptied Ups section keeps its header.
TEST_F(ConfigTest, RemovalsChangeOnlyTheFile) {
    auto cm = Make("[Ups]\n PortName = a\n[Extra]\n x = 1\n");
    EXPECT_EQ(cm->Remove(2), 0);
    EXPECT_EQ(cm->Remove(9999), rc::NoDefault);
    expectRead(get(*cm, 2), 0, "a"); // still cached
    EXPECT_EQ(cm->RenameSection("Extra", "Other"), 0);
    expectRead(getByKey(*cm, "Extra", "x"), 0, "1");
    EXPECT_EQ(cm->RemoveByKey("Other", "x"), 0);
    EXPECT_EQ(cm->RemoveSection("Other"), 0);
    EXPECT_EQ(cm->RemoveSection("Other"), rc::SectionMissing);
    EXPECT_EQ(dir.Read("pelorin.ini"), "[ Ups ]\n");
    cm->ReleaseCache();
    expectRead(get(*cm, 2), rc::FromDefault, "/dev/ttyS0");
}

// GetSection reads from the file into a new List of TAttribute entries, which the caller empties
// and deletes. Nothing is added to the cache.
TEST_F(ConfigTest, GetSectionReadsTheFile) {
    auto cm = Make("[Users]\n 0 = Ups\n 1 = admin\n");
    List* list = nullptr;
    ASSERT_EQ(cm->GetSection("users", &list), 0);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_STREQ(static_cast<TAttribute*>(list->Last())->GetValue(), "admin");
    list->ClearAndDelete();
    delete list;
    EXPECT_EQ(cm->GetCachedSection("users"), nullptr);
    EXPECT_EQ(cm->GetSection("none", &list), rc::SectionMissing);
    delete list;
}

// Set is refused with rc::NotAvailable, yet the cache keeps the new value and nothing is written
// to the file.
TEST_F(ConfigTest, AMissingFileServesDefaultsAndRefusesWrites) {
    IniConfigManager cm(Path().c_str());
    EXPECT_EQ(cm.GetStatus(), rc::FileMissing);
    expectRead(get(cm, 177), rc::FromDefault, "5454");
    expectRead(getByKey(cm, "NetWork", "NETSOCKETADDRESSDATA"), rc::FromDefault, "5454");
    expectRead(getByKey(cm, "Ups", "TimeoutFactor"), rc::NotCached, "NoDefault");
    EXPECT_EQ(cm.Set(177, "6000"), rc::NotAvailable);
    // The cache took the value all the same, for the rest of the process.
    expectRead(get(cm, 177), 0, "6000");
    EXPECT_EQ(dir.Read("pelorin.ini"), "");
}

// SetCached takes a section, key, value and default. With neither a value nor a default, reads
// give rc::NullArgument, and a default alone gives rc::FromDefault. In ReadFile mode the cache is
// neither read nor written, so v is never stored.
TEST_F(ConfigTest, CacheDirectly) {
    auto cm = Make("[Ups]\n");
    char out[64];
    EXPECT_EQ(cm->GetCached("nope", "x", out, sizeof out), rc::NotCached);
    EXPECT_EQ(cm->GetCached("ups", "nope", out, sizeof out), rc::NotCached);
    EXPECT_EQ(cm->SetCached("New", "k", nullptr, nullptr), 0);
    EXPECT_EQ(cm->GetCached("new", "K", out, sizeof out), rc::NullArgument);
    cm->SetCached("New", "k", nullptr, "d");
    EXPECT_EQ(cm->GetCached("new", "K", out, sizeof out), rc::FromDefault);
    EXPECT_STREQ(out, "d");
    cm->SetMode(ConfigManager::ReadFile);
    EXPECT_EQ(cm->GetCached("new", "K", out, sizeof out), rc::NotCached);
    EXPECT_EQ(cm->SetCached("New", "k", "v", nullptr), 0); // ignored in mode 0
    cm->SetMode(ConfigManager::ReadCache);
    EXPECT_EQ(cm->GetCached("new", "K", out, sizeof out), rc::FromDefault);
}

// A size of n yields at most n minus 1 characters and a terminator: size 5 gives Powe and leaves
// out[5] alone. A null buffer of size 0 still reports the status.
TEST_F(ConfigTest, OutputIsBounded) {
    auto cm = Make("[Messaging]\n");
    char out[8];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(cm->Get(166, out, 5), rc::FromDefault);
    EXPECT_STREQ(out, "Powe");
    EXPECT_EQ(out[5], 'x');
    EXPECT_EQ(cm->GetByKey("Messaging", "UnlimitedPowerFailMsg", out, 3), rc::FromDefault);
    EXPECT_STREQ(out, "Po");
    EXPECT_EQ(cm->Get(166, nullptr, 0), rc::FromDefault);
}

// LookupKey matches the section without regard to case and returns an ItemCode the caller owns, or
// null for an unknown key.
TEST_F(ConfigTest, LookUps) {
    auto cm = Make("[Ups]\n");
    std::unique_ptr<ItemCode> byKey(cm->LookupKey("upsmodel", "q"));
    ASSERT_TRUE(byKey);
    EXPECT_EQ(byKey->GetCode(), 481);
    EXPECT_EQ(cm->LookupKey("ups", "nothing"), nullptr);
    EXPECT_EQ(cm->LookupCode(-1), nullptr);
    std::unique_ptr<ItemCode> byCode(cm->LookupCode(481));
    EXPECT_TRUE(byCode->IsEqual(byKey.get()));
}

// Equality compares the code, section and key, with case, and ignores the default. A null text
// equals only another null text, and null or a non-ItemCode object is unequal.
TEST(ItemCodeTest, EqualityIsSafeWithNullTexts) {
    ItemCode bare(5), bare2(5), other(6);
    ItemCode full(5, "Ups", "MaxBatteryRunTime", "300"), full2(5, "Ups", "MaxBatteryRunTime", "999");
    ItemCode cased(5, "ups", "MaxBatteryRunTime", "300");
    EXPECT_TRUE(bare.IsEqual(&bare2));
    EXPECT_FALSE(bare.IsEqual(&other));
    EXPECT_FALSE(bare.IsEqual(&full));
    EXPECT_FALSE(full.IsEqual(&bare));
    EXPECT_TRUE(full.IsEqual(&full2)); // defaults play no part
    EXPECT_FALSE(full.IsEqual(&cased));
    Obj plain;
    EXPECT_FALSE(full.IsEqual(&plain));
    EXPECT_FALSE(full.IsEqual(nullptr));
    EXPECT_EQ(full.ClassId(), 45);
}

} // namespace
