/*
 * Builds two lists of poll descriptors, GCIP and smart, from the single table kRows: the GCIP list
 * takes each row's GCIP columns as they stand, and the smart list scales base by a time-out
 * factor. ReadTimeoutFactor gets the factor from the "Ups" section's "TimeoutFactor" setting
 * through FactorFromText. Both of those and MakeSmartDescriptors pass the factor through
 * SaneTimeoutFactor, so an unusable value falls back to kDefaultTimeoutFactor at every step. Each
 * row's make pointer creates its own descriptor class with the row's arguments, and both lists
 * keep the table's row order.
 */
#include "comm/tables/partables.h"

#include "comm/parsers/smartparams.h"

#include "foundation/configmgr.h"
#include "foundation/globals.h"

#include <cmath>
#include <cstdlib>

namespace {

using Factory = PollParam* (*)(int code, const char* command, int timeout, int polled, int writeMode);

// One instantiation per descriptor class gives every row the same Factory signature; each call
// allocates a new descriptor with new, so each list entry is a distinct object.
template <class T>
PollParam* Make(int code, const char* command, int timeout, int polled, int writeMode) {
    return new T(code, command, timeout, polled, writeMode);
}

constexpr int kAbsent = -1; // the protocol has no descriptor for the code

// One item of both tables. gcipTimeout kAbsent: not in the GCIP table;
// base kAbsent: not in the smart table; fixed: the smart time-out is the base
// value itself, unscaled.
struct Row {
    // Passed to the descriptor as its code in both tables; no two rows share a code, though
    // several rows share a command string, such as the "Q" rows.
    int code;
    Factory make;
    const char* command;
    // Also decides whether the row is in the GCIP list: MakeGcipDescriptors checks only this
    // column, so gcipPolled and gcipMode are never read when it is X.
    int gcipTimeout;
    // The Polled and Mode columns are the polled and writeMode arguments, and they differ between
    // the two tables in rows 24 to 27, 30, 220, 402 and 405, so a change to one table's column
    // leaves the other as it was.
    int gcipPolled;
    int gcipMode;
    // Decides whether the row is in the smart list and is the unscaled time-out: with factor 1.5,
    // base 80 gives 120. In every row that has both time-outs, gcipTimeout is exactly 1.5 times
    // base, so that factor reproduces the GCIP values.
    int base;
    int smartPolled;
    int smartMode;
    // Set only in row 106, whose smart time-out stays 50 whatever the factor.
    bool fixed;
};

// A short alias so that the absent columns line up in the table below.
constexpr int X = kAbsent;

// clang-format off
const Row kRows[] = {
    {1,    Make<NumberBatteryPacksPollParam>,     ">",    90,  1, 0, 60,   1, 0, false},
    {2,    Make<NumberBadBatteryPacksPollParam>,  "<",    90,  1, 0, 60,   1, 0, false},
    {3,    Make<TransferCausePollParam>,          "G",    60,  0, 0, 40,   0, 0, false},
    {4,    Make<FirmwareVersionPollParam>,        "V",    90,  0, 0, 60,   0, 0, false},
    {5,    Make<BatteryTypePollParam>,            "g",    90,  0, 0, 60,   0, 0, false},
    {6,    Make<BatteryCapacityPollParam>,        "f",    120, 1, 0, 80,   1, 0, false},
    {7,    Make<TripRegisterPollParam>,           "8",    X,   X, X, 50,   1, 0, false},
    {8,    Make<DipSwitchPollParam>,              "7",    75,  1, 0, 50,   1, 0, false},
    {9,    Make<RuntimeRemainingPollParam>,       "j",    120, 1, 0, 80,   1, 0, false},
    {10,   Make<CopyrightPollParam>,              "y",    150, 0, 0, 100,  0, 0, false},
    {11,   Make<BatteryVoltagePollParam>,         "B",    120, 1, 0, 80,   1, 0, false},
    {12,   Make<InternalTempPollParam>,           "C",    120, 1, 0, 80,   1, 0, false},
    {13,   Make<OperatingFreqPollParam>,          "F",    120, 1, 0, 80,   1, 0, false},
    {14,   Make<LineVoltagePollParam>,            "L",    120, 1, 0, 80,   1, 0, false},
    {15,   Make<MaxVoltagePollParam>,             "M",    120, 1, 0, 80,   1, 0, false},
    {16,   Make<MinVoltagePollParam>,             "N",    120, 1, 0, 80,   1, 0, false},
    {17,   Make<OutputVoltagePollParam>,          "O",    120, 1, 0, 80,   1, 0, false},
    {18,   Make<LoadPowerPollParam>,              "P",    120, 1, 0, 80,   1, 0, false},
    {20,   Make<DecrementPollParam>,              "-",    75,  0, 5, 50,   0, 5, false},
    {21,   Make<UpsIdPollParam>,                  "c",    375, 0, 4, 250,  0, 4, false},
    {22,   Make<SerialNumberPollParam>,           "n",    375, 0, 4, 250,  0, 4, false},
    {23,   Make<ManufactureDatePollParam>,        "m",    375, 0, 4, 250,  0, 4, false},
    {24,   Make<BatteryReplaceDatePollParam>,     "x",    375, 1, 4, 250,  0, 4, false},
    {25,   Make<HighTransferPollParam>,           "u",    90,  1, 5, 60,   0, 5, false},
    {26,   Make<LowTransferPollParam>,            "l",    90,  1, 5, 60,   0, 5, false},
    {27,   Make<MinCapacityPollParam>,            "e",    75,  1, 5, 50,   0, 5, false},
    {28,   Make<RatedOutputVoltagePollParam>,     "o",    90,  0, 5, 60,   0, 5, false},
    {29,   Make<SensitivityPollParam>,            "s",    60,  0, 5, 40,   0, 5, false},
    {30,   Make<LowBattDurationPollParam>,        "q",    75,  1, 5, 50,   0, 5, false},
    {31,   Make<AlarmDelayPollParam>,             "k",    60,  0, 5, 40,   0, 5, false},
    {32,   Make<ShutdownDelayPollParam>,          "p",    90,  0, 5, 60,   0, 5, false},
    {33,   Make<TurnBackOnDelayPollParam>,        "r",    90,  0, 5, 60,   0, 5, false},
    {34,   Make<EarlyTurnOffPollParam>,           "w",    75,  0, 5, X,    X, X, false},
    {35,   Make<AutoSelfTestPollParam>,           "E",    90,  0, 5, 60,   0, 5, false},
    {39,   Make<SimplePollParam>,                 "",     375, 1, 0, X,    X, X, false}, // LastTestDate
    {41,   Make<BatteryTestResultsPollParam>,     "X",    75,  1, 0, 50,   1, 0, false},
    {42,   Make<SimplePollParam>,                 "",     375, 1, 0, X,    X, X, false}, // BatteryVoltageLowMark
    {43,   Make<SimplePollParam>,                 "",     375, 1, 0, X,    X, X, false}, // BatteryVoltageHighMark
    {63,   Make<SimplePollParam>,                 "",     375, 1, 0, X,    X, X, false}, // LoadHighMark
    {82,   Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // RatedOutputVoltageChoices
    {83,   Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // HighTransferChoices
    {84,   Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // LowTransferChoices
    {85,   Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // MinCapacityChoices
    {86,   Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // SensitivityChoices
    {87,   Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // PowerFailOptionChoices
    {88,   Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // AlarmDelayChoices
    {89,   Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // ShutdownDelayChoices
    {90,   Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // TurnBackOnDelayChoices
    {101,  Make<StateRegisterPollParam>,          "~",    75,  1, 0, 50,   1, 0, false},
    {106,  Make<DataDecrementPollParam>,          "-",    X,   X, X, 50,   0, 0, true},
    {116,  Make<Trip1RegisterPollParam>,          "'",    X,   X, X, 50,   1, 0, false},
    {124,  Make<EepromAllowedValuesPollParam>,    "\x1A", X,   X, X, 2000, 0, 0, false},
    {128,  Make<RunTimeAfterLowBatteryPollParam>, "w",    X,   X, X, 50,   1, 0, false},
    {129,  Make<FrontPanelPasswordPollParam>,     "\x12", X,   X, X, 125,  1, 0, false},
    {131,  Make<UpsModelPollParam>,               "\x01", X,   X, X, 1000, 0, 0, false},
    {136,  Make<DecimalFirmwareVersionPollParam>, "b",    X,   X, X, 100,  0, 0, false},
    {201,  Make<BatteryCondPollParam>,            "Q",    75,  1, 0, 50,   1, 0, false},
    {202,  Make<UtilLineCondPollParam>,           "Q",    75,  1, 0, 50,   1, 0, false},
    {203,  Make<LiftaraCondPollParam>,            "Q",    75,  1, 0, 50,   1, 0, false},
    {205,  Make<OverLoadCondPollParam>,           "Q",    75,  1, 0, 50,   1, 0, false},
    {206,  Make<ReplaceBattCondPollParam>,        "Q",    75,  1, 0, 50,   1, 0, false},
    {209,  Make<BattCalibrationCondPollParam>,    "Q",    75,  1, 0, 50,   1, 0, false},
    {210,  Make<UPSStatePollParam>,               "Q",    75,  1, 0, 50,   1, 0, false},
    {211,  Make<LineConditionPollParam>,          "9",    90,  1, 0, 60,   1, 0, false},
    {213,  Make<ShutDownCondPollParam>,           "Q",    75,  1, 0, 50,   1, 0, false},
    {214,  Make<FanFailurePollParam>,             "'",    75,  1, 0, 50,   1, 0, false},
    {217,  Make<BypassPowerSupplyPollParam>,      "'",    X,   X, X, 50,   1, 0, false},
    {220,  Make<BypassModePollParam>,             "^",    75,  0, 0, 50,   1, 7, false},
    {401,  Make<SmartModePollParam>,              "Y",    75,  0, 0, 50,   0, 0, false},
    {402,  Make<LightsTestPollParam>,             "A",    75,  0, 0, 50,   0, 7, false},
    {403,  Make<TurnOffAfterDelayPollParam>,      "K",    75,  0, 6, 50,   0, 6, false},
    {404,  Make<ShutdownPollParam>,               "UUS",  75,  0, 0, 50,   0, 0, false},
    {405,  Make<SimulatePowerFailurePollParam>,   "U",    75,  0, 0, 50,   0, 7, false},
    {406,  Make<TurnOffUpsPollParam>,             "Z",    75,  0, 6, 50,   0, 6, false},
    {407,  Make<ShutdownWakeupPollParam>,         "@",    75,  0, 0, 50,   0, 0, false},
    {408,  Make<BatteryCalibrationPollParam>,     "D",    75,  0, 7, 50,   0, 7, false},
    {409,  Make<BatteryTestPollParam>,            "W",    75,  0, 0, 50,   0, 0, false},
    {1001, Make<EnvoTempPollParam>,               "t",    120, 1, 0, 80,   1, 0, false},
    {1002, Make<EnvoHumidityPollParam>,           "h",    120, 1, 0, 80,   1, 0, false},
    {1007, Make<EnvoContactPosPollParam>,         "i",    75,  1, 0, 50,   1, 0, false},
    {1028, Make<EnvoFirmwareRevPollParam>,        "v",    90,  0, 0, 60,   0, 0, false},
    {2026, Make<SimplePollParam>,                 "",     75,  1, 0, X,    X, X, false}, // ServerTime
    {5007, Make<SimplePollParam>,                 "",     375, 0, 0, X,    X, X, false}, // LastEventsText
    {7001, Make<SimplePollParam>,                 "",     375, 0, 0, 250,  0, 0, false}, // TextValueEntry
    {7003, Make<SimplePollParam>,                 "",     375, 0, 0, 250,  0, 0, false}, // SpareItem7003
    {8008, Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // WeeklyWakeupWeekday
    {8009, Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // WeeklyShutdownClock
    {8010, Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // WeeklyShutdownSwitch
    {8011, Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // DailyShutdownClock
    {8012, Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // DailyShutdownSwitch
    {8013, Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // WeeklyShutdownWeekday
    {8014, Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // WeeklyWakeupClock
    {8016, Make<SimplePollParam>,                 "",     75,  0, 0, X,    X, X, false}, // DailyWakeupClock
};
// clang-format on

} // namespace

// Makes one descriptor for each row whose gcipTimeout is not kAbsent, in table order, passing the
// GCIP columns unchanged; rows such as 7, 106 and 124 are left out.
PollParamList ParameterTables::MakeGcipDescriptors() {
    PollParamList list;
    for (const Row& r : kRows) {
        if (r.gcipTimeout == kAbsent) continue;
        list.emplace_back(r.make(r.code, r.command, r.gcipTimeout, r.gcipPolled, r.gcipMode));
    }
    return list;
}

// Any float is accepted because it is checked again here: NaN, zero, a negative value or one above
// kMaxTimeoutFactor makes every scaled time-out use kDefaultTimeoutFactor instead.
PollParamList ParameterTables::MakeSmartDescriptors(float factor) {
    factor = SaneTimeoutFactor(factor);
    PollParamList list;
    for (const Row& r : kRows) {
        // Rows with no base, such as 34, 39 and the 8008 to 8016 group, are skipped.
        if (r.base == kAbsent) continue;
        // Single precision, as the factor is held: 1.33 * 60 gives 79.
        int timeout = r.fixed ? r.base : static_cast<int>(factor * static_cast<float>(r.base));
        // The cast truncates toward zero: with factor 2.5, base 50 gives 125, and base 125 gives
        // 312 because the fraction of 312.5 is dropped.
        list.emplace_back(r.make(r.code, r.command, timeout, r.smartPolled, r.smartMode));
    }
    return list;
}

// Takes a double so that the atof result is checked before it is narrowed. NaN and infinity fail
// isfinite, and zero or a negative value counts as unusable. A factor equal to kMaxTimeoutFactor
// is still kept; only values above it fall back.
float ParameterTables::SaneTimeoutFactor(double factor) {
    if (!std::isfinite(factor) || factor <= 0.0 || factor > kMaxTimeoutFactor) return kDefaultTimeoutFactor;
    return static_cast<float>(factor);
}

// A null pointer gives the default. Text that is not a number reads as 0 through atof and so also
// gives the default. "1.25abc" reads as 1.25 and then goes through the same range check.
float ParameterTables::FactorFromText(const char* text) {
    if (!text) return kDefaultTimeoutFactor;
    return SaneTimeoutFactor(atof(text));
}

// The setting is read into a zeroed 64-byte buffer. With no config manager, or with a result other
// than rc::Ok or rc::FromDefault, the default is used. A FromDefault result is parsed just like an
// Ok one.
float ParameterTables::ReadTimeoutFactor() {
    if (!gConfigManager) return kDefaultTimeoutFactor;
    char text[64] = {0};
    int result = gConfigManager->GetByKey("Ups", "TimeoutFactor", text, sizeof text);
    if (result != rc::Ok && result != rc::FromDefault) return kDefaultTimeoutFactor;
    return FactorFromText(text);
}
