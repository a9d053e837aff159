/*
 * Checks the parameter descriptor lists that ParameterTables builds for the GCIP and smart tables.
 * It covers their row counts, which codes are polled, fixed and scaled timeouts, write modes,
 * commands and descriptor classes. For the smart table's timeout factor it checks how factors that
 * are no sane number fall back to 5 and how the factor is read from the Ups section of the ini
 * file. SmartTableProtocol replays, on a GcipProtocol, the order in which simple-signalling slots
 * are filled, emptied and then replaced by smart rows.
 */
#include "comm/protocols/gcip.h"
#include "comm/tables/partables.h"
#include "comm/parsers/smartparams.h"
#include "foundation/configmgr.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace {

// Both ends are included, so Range(11, 18) holds eight codes.
std::set<int> Range(int from, int to) {
    std::set<int> s;
    for (int i = from; i <= to; ++i) s.insert(i);
    return s;
}

std::set<int> Join(std::initializer_list<std::set<int>> parts) {
    std::set<int> all;
    for (const auto& p : parts) all.insert(p.begin(), p.end());
    return all;
}

// A code seen twice fails the test and the later row wins; the pointers are borrowed from the list
// and are valid only while it lives.
std::map<int, PollParam*> ByCode(const PollParamList& list) {
    std::map<int, PollParam*> m;
    for (const auto& d : list) {
        EXPECT_EQ(m.count(d->GetCode()), 0u) << "code twice: " << d->GetCode();
        m[d->GetCode()] = d.get();
    }
    return m;
}

std::set<int> Polled(const PollParamList& list) {
    std::set<int> s;
    for (const auto& d : list)
        if (d->IsPolled()) s.insert(d->GetCode());
    return s;
}

// A null command shows as "(null)", so it is told apart from an empty command such as the one row
// 2026 expects.
std::string Command(const PollParam* d) {
    auto c = d->GetCommand();
    return c ? c.get() : "(null)";
}

// The smart protocol's builder steps, as its constructor runs them after the
// simple-signalling table.
class SmartTableProtocol : public GcipProtocol {
public:
    explicit SmartTableProtocol(float factor) {
        ClearTable();
        // What a simple-signalling table leaves in the slots the smart
        // builder empties.
        for (int code : ParameterTables::kSmartClearedSlots)
            SetDescriptor(new SimplePollParam(code, "", 0, 1, 0));
        // Not in the cleared slots, so it must survive the deletions and the smart rows.
        SetDescriptor(new SimplePollParam(7019, "", 0, 1, 0)); // a slot the smart rows leave alone
        for (int code : ParameterTables::kSmartClearedSlots) DeleteDescriptor(code);
        // release() means the list no longer deletes the descriptor once it is handed to
        // SetDescriptor.
        for (auto& d : ParameterTables::MakeSmartDescriptors(factor)) SetDescriptor(d.release());
    }
};

TEST(GcipTable, HoldsTheGcipRowsAndTheirPolledFlags) {
    PollParamList list = ParameterTables::MakeGcipDescriptors();
    EXPECT_EQ(static_cast<int>(list.size()), ParameterTables::kGcipCount);
    EXPECT_EQ(list.size(), 84u);
    std::set<int> polled = Join({{1, 2, 6, 8, 9}, Range(11, 18), Range(24, 27), {30, 39, 41, 42, 43, 63, 101},
                                 {201, 202, 203, 205, 206, 209, 210, 211, 213, 214, 1001, 1002, 1007, 2026}});
    EXPECT_EQ(Polled(list), polled);
    auto byCode = ByCode(list);
    EXPECT_EQ(byCode.size(), 84u);
    for (int absent : {7, 106, 116, 124, 128, 129, 131, 136, 217, 7019})
        EXPECT_EQ(byCode.count(absent), 0u) << absent;
}

TEST(GcipTable, ProtocolAnswersIsPollableFromIt) {
    GcipProtocol p;
    // A row must exist and be polled: 5007 has a descriptor but is not polled, 7 has none, and -1
    // and 10000 lie outside the table.
    for (int code : {210, 2026}) EXPECT_EQ(p.IsPollable(code), 1) << code;
    for (int code : {220, 401, 5007, 7, 217, 7019, -1, 10000}) EXPECT_EQ(p.IsPollable(code), 0) << code;
    EXPECT_NE(p.GetDescriptor(5007), nullptr);
    EXPECT_EQ(p.GetDescriptor(7), nullptr);
}

TEST(GcipTable, RowsKeepTheirFixedTimeoutsModesCommandsAndClasses) {
    PollParamList list = ParameterTables::MakeGcipDescriptors();
    auto d = ByCode(list);
    EXPECT_EQ(d[9]->GetTimeout(), 120);
    EXPECT_EQ(d[21]->GetTimeout(), 375);
    EXPECT_EQ(d[10]->GetTimeout(), 150);
    EXPECT_EQ(d[3]->GetTimeout(), 60);
    EXPECT_EQ(d[25]->GetWriteMode(), WriteStepped);
    EXPECT_EQ(d[21]->GetWriteMode(), WriteText8);
    EXPECT_EQ(d[403]->GetWriteMode(), WriteDoubled);
    EXPECT_EQ(d[408]->GetWriteMode(), WriteNoArgument);
    for (int code : {220, 402, 405}) EXPECT_EQ(d[code]->GetWriteMode(), WriteQueryOnly) << code;
    EXPECT_EQ(Command(d[404]), "UUS");
    EXPECT_EQ(Command(d[2026]), "");
    EXPECT_EQ(Command(d[34]), "w");
    EXPECT_NE(dynamic_cast<EarlyTurnOffPollParam*>(d[34]), nullptr);
    EXPECT_NE(dynamic_cast<UPSStatePollParam*>(d[210]), nullptr);
    EXPECT_NE(dynamic_cast<BypassModePollParam*>(d[220]), nullptr);
    int simple = 0;
    for (const auto& p : list)
        if (dynamic_cast<SimplePollParam*>(p.get())) ++simple;
    EXPECT_EQ(simple, 25); // 23 items only the server answers, and 7001 and 7003
}

TEST(SmartTable, HoldsTheSmartRowsAndTheirPolledFlags) {
    PollParamList list = ParameterTables::MakeSmartDescriptors(5.0f);
    EXPECT_EQ(static_cast<int>(list.size()), ParameterTables::kSmartCount);
    EXPECT_EQ(list.size(), 69u);
    std::set<int> polled =
        Join({{1, 2, 6, 7, 8, 9}, Range(11, 18),
              {41, 101, 116, 128, 129, 201, 202, 203, 205, 206, 209, 210, 211, 213, 214, 217, 220, 1001, 1002, 1007}});
    EXPECT_EQ(Polled(list), polled);
    auto d = ByCode(list);
    for (int absent : {34, 39, 42, 43, 63, 82, 90, 2026, 5007, 8008, 8016}) EXPECT_EQ(d.count(absent), 0u) << absent;
    // These three codes are query-only in the GCIP table but take no argument in the smart one.
    for (int code : {220, 402, 405}) EXPECT_EQ(d[code]->GetWriteMode(), WriteNoArgument) << code;
    EXPECT_NE(dynamic_cast<RunTimeAfterLowBatteryPollParam*>(d[128]), nullptr);
    EXPECT_EQ(Command(d[128]), "w");
    EXPECT_EQ(Command(d[124]), "\x1A");
    EXPECT_EQ(Command(d[129]), "\x12");
    EXPECT_EQ(Command(d[131]), "\x01");
    for (int code : {116, 214, 217}) EXPECT_EQ(Command(d[code]), "'") << code;
}

TEST(SmartTable, TimeoutsScaleWithTheFactor) {
    struct Case {
        float factor;
        int code;
        int timeout;
    } cases[] = {
        {5.0f, 9, 400},   {5.0f, 124, 10000}, {5.0f, 21, 1250}, {5.0f, 106, 50}, {5.0f, 7001, 1250},
        {2.5f, 3, 100},   {2.5f, 6, 200},     {2.5f, 106, 50},  {1.33f, 1, 79},  {1.33f, 106, 50},
        {1000.0f, 124, 2000000},
    };
    // Code 124 goes from 10000 at factor 5 to 2000000 at factor 1000, a fixed 2000 per unit, while
    // 106 stays at 50 for every factor tried.
    for (const Case& c : cases) {
        PollParamList list = ParameterTables::MakeSmartDescriptors(c.factor);
        auto d = ByCode(list);
        EXPECT_EQ(d[c.code]->GetTimeout(), c.timeout) << c.factor << " " << c.code;
    }
}

TEST(SmartTable, FactorsThatAreNoSaneNumberGiveTheDefault) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, negatives, NaN, both infinities and anything above 1000 give 5; 1000 itself and 0.01
    // pass unchanged.
    for (double f : {0.0, -1.0, -0.0, nan, inf, -inf, 1000.5, 1e30})
        EXPECT_EQ(ParameterTables::SaneTimeoutFactor(f), 5.0f) << f;
    EXPECT_EQ(ParameterTables::SaneTimeoutFactor(1000.0), 1000.0f);
    EXPECT_EQ(ParameterTables::SaneTimeoutFactor(0.01), 0.01f);
    struct Case {
        const char* text;
        float factor;
    } texts[] = {{"2.5", 2.5f}, {"1.33", 1.33f}, {" 3", 3.0f}, {"4x", 4.0f}, {"abc", 5.0f}, {"", 5.0f},
                 {"nan", 5.0f}, {"inf", 5.0f}, {"1e400", 5.0f}, {"-2", 5.0f}, {"0", 5.0f}, {nullptr, 5.0f}};
    // Leading spaces are skipped and trailing junk is ignored ("4x" gives 4), while text with no
    // number, null, nan, inf, an overflowing value or a non-positive one gives 5.
    for (const Case& c : texts)
        EXPECT_EQ(ParameterTables::FactorFromText(c.text), c.factor) << (c.text ? c.text : "(null)");
    // An insane factor handed straight to the builder is replaced too.
    PollParamList list = ParameterTables::MakeSmartDescriptors(std::numeric_limits<float>::infinity());
    auto d = ByCode(list);
    // 400 is the same timeout that code 9 gets at factor 5.
    EXPECT_EQ(d[9]->GetTimeout(), 400);
}

TEST(SmartTable, BuiltAfterTheSimpleTableItReplacesItsSlots) {
    SmartTableProtocol p(5.0f);
    EXPECT_NE(dynamic_cast<BatteryCondPollParam*>(p.GetDescriptor(201)), nullptr);
    EXPECT_NE(dynamic_cast<UtilLineCondPollParam*>(p.GetDescriptor(202)), nullptr);
    EXPECT_NE(dynamic_cast<SmartModePollParam*>(p.GetDescriptor(401)), nullptr);
    EXPECT_NE(dynamic_cast<ShutdownPollParam*>(p.GetDescriptor(404)), nullptr);
    EXPECT_NE(dynamic_cast<TurnOffUpsPollParam*>(p.GetDescriptor(406)), nullptr);
    EXPECT_NE(p.GetDescriptor(7019), nullptr); // other slots are left as they are
    // Code 220 is polled in the smart list, while 24 was polled only in the GCIP rows and is no
    // longer pollable.
    EXPECT_EQ(p.IsPollable(220), 1);
    EXPECT_EQ(p.IsPollable(24), 0);
    EXPECT_EQ(p.GetDescriptor(34), nullptr);
}

TEST(SmartTable, WithoutConfigurationTheFactorIsTheDefault) {
    EXPECT_EQ(ParameterTables::ReadTimeoutFactor(), 5.0f);
}

class TimeoutFactorConfig : public ProductDirTest {
protected:
    // The file is written first and the config manager built on it, so ReadTimeoutFactor sees it
    // only while config is in scope.
    float Read(const std::string& ini) {
        dir.Write("pelorin.ini", ini);
        IniConfigManager config(dir.File("pelorin.ini").c_str());
        return ParameterTables::ReadTimeoutFactor();
    }
};

TEST_F(TimeoutFactorConfig, IsReadBySectionAndKey) {
    EXPECT_EQ(Read("[Ups]\n"), 5.0f);
    EXPECT_EQ(Read("[ Ups ]\n TimeoutFactor = 2.5\n"), 2.5f);
    // Section and key match regardless of case, and spaces around the brackets and the equals sign
    // are ignored.
    EXPECT_EQ(Read("[ups]\n timeoutfactor = 1.33\n"), 1.33f);
    EXPECT_EQ(Read("[Ups]\n TimeoutFactor = junk\n"), 5.0f);
    EXPECT_EQ(Read("[Ups]\n TimeoutFactor = 1e300\n"), 5.0f);
    // A key in any other section is not read, so the default stays.
    EXPECT_EQ(Read("[Other]\n TimeoutFactor = 2\n"), 5.0f);
}

} // namespace
