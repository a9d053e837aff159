// One table per family of reply parsers: each case is a parser, its state
// before, and a sequence of replies with the result, the new reply text and
// the events each one must raise.
#include "comm/parsers/smartparams.h"
#include "foundation/event.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Passing this as a step's reply means SetReply is never called, so the message has no reply text
// at all; Show prints that as (none), which keeps it distinct from an empty reply.
constexpr const char* kNoReply = nullptr;
// A sentinel for both Case::stateBefore and Step::stateAfter: as stateBefore it skips SetState,
// and as stateAfter it skips the check. A parser state of -1 therefore can neither be set up nor
// checked through the tables.
constexpr int kKeep = -1; // state before: the class's initial state

// One event reduced to integers, so that events the parser raised can be compared with the
// expected ones in the tables.
struct Ev {
    int code;
    // Read from the event's value text with atoi, so any non-numeric value is recorded as 0.
    int value;
    // Describe omits a zero detail, so an event whose detail is absent and one whose detail reads
    // as 0 describe alike.
    int detail = 0; // EventDetail (108) of a code-220 event; 0: none
};

// One reply handed to Parse, with everything the test checks afterwards: the return code, the
// message's reply text and the events raised, plus optionally the state.
struct Step {
    const char* reply;
    // Matched exactly. Any value other than 0 or rc::EventsRaised also makes the test require that
    // the parser's state did not change.
    int result;
    const char* newReply; // null: no reply text afterwards
    // Order matters: raised and expected events are compared as concatenated strings.
    std::vector<Ev> events = {};
    // With no list, Collect walks an empty list, so such a step should expect no events; the
    // tables pair it with result 4.
    bool withList = true;      // false: parse without an events list
    int stateAfter = kKeep;    // checked when not kKeep
};

// Every step of a case runs against the same parser object in order, so state left by one step is
// the starting state of the next.
struct Case {
    // Also the generated test name (see CaseName), so it must be unique within an instantiation
    // and use only characters valid in a gtest name.
    std::string name;
    // A factory rather than an object, so that the parser is built inside the test body, fresh for
    // each test run.
    std::function<std::unique_ptr<SmartPollParam>()> make;
    int stateBefore;
    std::vector<Step> steps;
};

// Binds the code and command. The three trailing constructor arguments are the same for every
// table case built this way.
template <class T> std::function<std::unique_ptr<SmartPollParam>()> Make(int code, const char* command) {
    // Captures by value. The command pointer is copied, not the text, so it must outlive the
    // lambda; string literals do.
    return [=] { return std::make_unique<T>(code, command, 50, 1, 0); };
}

// Quotes text and prints (none) for null. For example, an empty reply shows as "" while a missing
// one shows as (none), so the two never compare equal.
std::string Show(const char* s) { return s ? "\"" + std::string(s) + "\"" : "(none)"; }

// Builds a readable, order-sensitive signature. For example {{220, 369, 111}, {214, 362}} becomes
// "(220,369 d111)(214,362)". Comparing these strings makes a failure print both event lists in
// full.
std::string Describe(const std::vector<Ev>& events) {
    std::string out;
    for (const Ev& e : events) {
        out += "(" + std::to_string(e.code) + "," + std::to_string(e.value);
        if (e.detail) out += " d" + std::to_string(e.detail);
        out += ")";
    }
    // An empty list reads "none" rather than an empty string, to keep failure output legible.
    return out.empty() ? "none" : out;
}

// Copies the list's events into plain values so the list can be freed afterwards while the data
// stays available.
std::vector<Ev> Collect(List& events) {
    std::vector<Ev> out;
    // Walks from head to tail, so the resulting vector keeps the order in which the events were
    // added to the list.
    for (Node* n = events.GetHead(); n; n = n->GetNext()) {
        // Assumes every node's data is an Event, since Parse is the only thing that fills this
        // list.
        auto* e = static_cast<Event*>(n->GetData());
        // A missing extra returns null and is recorded as detail 0.
        const char* detail = e->GetExtra(EventDetail);
        out.push_back({e->GetCode(), atoi(e->GetValue()), detail ? atoi(detail) : 0});
    }
    return out;
}

class ParserTable : public ::testing::TestWithParam<Case> {};

// For each case: build the parser, optionally force its starting state, then feed the steps in
// order. Each step is checked for result, reply text, events and state rules.
TEST_P(ParserTable, RepliesGiveResultTextAndEvents) {
    const Case& c = GetParam();
    std::unique_ptr<SmartPollParam> parser = c.make();
    // Only an explicit state overrides the constructor's initial state; the InitialValues table
    // pins those initial states.
    if (c.stateBefore != kKeep) parser->SetState(c.stateBefore);
    int stepNo = 0;
    for (const Step& s : c.steps) {
        // Failure messages then carry a 1-based step number and the reply, e.g. step 3, reply ""
        // for the third step of a case.
        SCOPED_TRACE("step " + std::to_string(++stepNo) + ", reply " + Show(s.reply));
        // Taken just before this step's Parse, so the refusal check below compares against this
        // step's own starting state, not the case's.
        int stateBefore = parser->GetState();
        // The message carries the parser's own code, matching what the parser was built with.
        Message m(parser->GetCode());
        if (s.reply) m.SetReply(s.reply);
        // A fresh list per step, so events from an earlier step never count toward a later one.
        List events;
        // A false withList hands Parse a null list; the local list then stays empty for Collect.
        int result = parser->Parse(&m, s.withList ? &events : nullptr);
        EXPECT_EQ(result, s.result);
        // The reply is compared after parsing because conversion parsers rewrite it. For example,
        // DipSwitch turns "0F" into "15", while refused replies must come back unchanged.
        EXPECT_EQ(Show(m.GetReply()), Show(s.newReply));
        std::vector<Ev> raised = Collect(events);
        EXPECT_EQ(Describe(raised), Describe(s.events));
        // Only results 0 and rc::EventsRaised count as acceptance. Every other result is treated
        // as a refusal, which must leave the parser's state as it was.
        if (result != 0 && result != rc::EventsRaised) {
            EXPECT_EQ(parser->GetState(), stateBefore) << "a refused reply leaves the state alone";
        }
        // An explicit stateAfter is checked whether or not the reply was refused, which is how the
        // refusal tables pin the state across several bad replies.
        if (s.stateAfter != kKeep) {
            EXPECT_EQ(parser->GetState(), s.stateAfter);
        }
        // Frees the events this step produced; their values were already copied by Collect.
        events.ClearAndDelete();
    }
}

// Turns each Case's name into the test name suffix, e.g.
// Reading/ParserTable.RepliesGiveResultTextAndEvents/LineVoltage.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }
// gtest calls this to print a parameter; without it a Case would be shown as a raw byte dump.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// ---------------------------------------------------------------- readings

INSTANTIATE_TEST_SUITE_P(
    Reading, ParserTable,
    ::testing::Values(
        Case{"LineVoltage", Make<LineVoltagePollParam>(14, "L"), kKeep,
             {{"118.5", 0, "118.5"}, {"1185.", 33, "1185."}, {"118.50", 33, "118.50"}, {"", 33, ""},
              {kNoReply, 33, kNoReply}, {"11.85", 33, "11.85"}}},
        Case{"BatteryVoltage", Make<BatteryVoltagePollParam>(11, "B"), kKeep,
             {{"27.35", 0, "27.35"}, {"027.3", 0, "027.3"}, {"2735.", 33, "2735."}, {"2.735", 33, "2.735"}}},
        Case{"BatteryCapacity", Make<BatteryCapacityPollParam>(6, "f"), kKeep,
             {{"100.0", 0, "100.0"}, {"10.00", 33, "10.00"}}},
        Case{"InternalTemp", Make<InternalTempPollParam>(12, "C"), kKeep,
             {{"036.0", 0, "036.0"}, {"36.00", 33, "36.00"}}},
        Case{"OperatingFreq", Make<OperatingFreqPollParam>(13, "F"), kKeep,
             {{"60.00", 0, "60.00"}, {"600.0", 33, "600.0"}}},
        Case{"MaxVoltage", Make<MaxVoltagePollParam>(15, "M"), kKeep, {{"121.0", 0, "121.0"}, {"121", 33, "121"}}},
        Case{"MinVoltage", Make<MinVoltagePollParam>(16, "N"), kKeep,
             {{"117.0", 0, "117.0"}, {"117,0", 33, "117,0"}}},
        Case{"OutputVoltage", Make<OutputVoltagePollParam>(17, "O"), kKeep,
             {{"118.5", 0, "118.5"}, {"1185.", 33, "1185."}}},
        Case{"LoadPower", Make<LoadPowerPollParam>(18, "P"), kKeep, {{"025.0", 0, "025.0"}, {"25.00", 33, "25.00"}}},
        // The accessory: no answer is 68, a wrong form 33.
        Case{"EnvoFirmwareRev", Make<EnvoFirmwareRevPollParam>(1028, "v"), kKeep,
             {{"4ax", 0, "4ax"}, {"5ax", 33, "5ax"}, {"", 68, ""}, {kNoReply, 68, kNoReply}, {"4ay", 33, "4ay"},
              {"4axx", 33, "4axx"}}},
        Case{"EnvoTemp", Make<EnvoTempPollParam>(1001, "t"), kKeep,
             {{"25.50", 0, "25.50"}, {"255.0", 33, "255.0"}, {"", 68, ""}, {"25.5", 33, "25.5"}}},
        Case{"EnvoHumidity", Make<EnvoHumidityPollParam>(1002, "h"), kKeep,
             {{"045.0", 0, "045.0"}, {"45.00", 33, "45.00"}, {kNoReply, 68, kNoReply}}},
        Case{"EnvoContactPos", Make<EnvoContactPosPollParam>(1007, "i"), kKeep,
             {{"00", 0, "00"}, {"0", 33, "0"}, {"", 68, ""}, {"000", 33, "000"}}}),
    CaseName);

// ---------------------------------------------------------- acknowledgements

INSTANTIATE_TEST_SUITE_P(
    Acknowledgement, ParserTable,
    ::testing::Values(
        Case{"SmartMode", Make<SmartModePollParam>(401, "Y"), kKeep,
             {{"SM", 0, "SM"}, {"", 11, ""}, {kNoReply, 11, kNoReply}, {"OK", 14, "OK"}, {"SMX", 14, "SMX"}}},
        Case{"LightsTest", Make<LightsTestPollParam>(402, "A"), kKeep, {{"OK", 0, "OK"}, {"", 11, ""}, {"NA", 15, "NA"}}},
        Case{"TurnOffAfterDelay", Make<TurnOffAfterDelayPollParam>(403, "K"), kKeep,
             {{"NA", 16, "NA"}, {"*", 0, "*"}, {"", 0, ""}}},
        Case{"Shutdown", Make<ShutdownPollParam>(404, "UUS"), kKeep,
             {{"OK", 0, "OK"}, {"NA", 17, "NA"}, {"XY", 0, "XY"}, {"", 0, ""}}},
        Case{"SimulatePowerFailure", Make<SimulatePowerFailurePollParam>(405, "U"), kKeep,
             {{"OK", 0, "OK"}, {"NA", 18, "NA"}, {"", 11, ""}, {"XY", 0, "XY"}}},
        Case{"BatteryTest", Make<BatteryTestPollParam>(409, "W"), kKeep, {{"NA", 19, "NA"}, {"OK", 0, "OK"}, {"", 0, ""}}},
        Case{"TurnOffUps", Make<TurnOffUpsPollParam>(406, "Z"), kKeep, {{"NA", 11, "NA"}, {"*", 0, "*"}}},
        Case{"ShutdownWakeup", Make<ShutdownWakeupPollParam>(407, "@"), kKeep, {{"NA", 11, "NA"}, {"OK", 0, "OK"}}},
        Case{"BatteryCalibration", Make<BatteryCalibrationPollParam>(408, "D"), kKeep,
             {{"OK", 0, "OK"}, {"NO", 20, "NO"}, {"NA", 21, "NA"}, {"", 11, ""}, {"XX", 0, "XX"}}},
        Case{"BypassMode", Make<BypassModePollParam>(220, "^"), kKeep,
             {{"BYP", 0, "BYP"}, {"INV", 0, "INV"}, {"", 11, ""}, {"BY", 35, "BY"}, {"NA", 35, "NA"}}},
        Case{"Decrement", Make<DecrementPollParam>(20, "-"), kKeep, {{"", 11, ""}, {"x", 0, "x"}, {"NA", 0, "NA"}}},
        Case{"Copyright", Make<CopyrightPollParam>(10, "y"), kKeep,
             {{kUpsIdentityText, 0, kUpsIdentityText}, {"", 11, ""}, {"PLRN-UP", 26, "PLRN-UP"},
              {"plrn-ups", 26, "plrn-ups"}, {"PLRN-UPS ", 26, "PLRN-UPS "}}},
        Case{"UpsId", Make<UpsIdPollParam>(21, "c"), kKeep, {{"   ROOM1", 0, "   ROOM1"}, {"", 0, ""}}},
        Case{"BatteryReplaceDate", Make<BatteryReplaceDatePollParam>(24, "x"), kKeep,
             {{"01/02/03", 0, "01/02/03"}, {"", 0, ""}}}),
    CaseName);

TEST(Identity, EightPrintableCharactersFreeOfAlertsAndLineEnds) {
    std::string id(kUpsIdentityText);
    EXPECT_EQ(id.size(), 8u);
    for (char c : id) {
        // Excludes space (0x20) and DEL (0x7F) and above; where char is signed, any byte of 0x80
        // or more is negative and fails here too. The value is streamed as an int so the failing
        // byte is shown numerically.
        EXPECT_TRUE(c > 0x20 && c < 0x7F) << int(c);
        // Each character is looked up in the forbidden set, which includes carriage return and
        // line feed.
        EXPECT_EQ(std::string("|!$%+?=*#&\r\n").find(c), std::string::npos) << c;
    }
}

// -------------------------------------------------------------- conversions

INSTANTIATE_TEST_SUITE_P(
    Conversion, ParserTable,
    ::testing::Values(
        Case{"BatteryTestResults", Make<BatteryTestResultsPollParam>(41, "X"), kKeep,
             {{"OK", 0, "313"}, {"BT", 0, "314"}, {"NO", 0, "380"}, {"NG", 0, "315"}, {"XX", 0, "XX"}, {"", 11, ""},
              {kNoReply, 11, kNoReply}}},
        Case{"TransferCause", Make<TransferCausePollParam>(3, "G"), kKeep,
             {{"O", 0, "353"}, {"S", 0, "354"}, {"T", 0, "355"}, {"L", 0, "356"}, {"H", 0, "357"}, {"R", 0, "358"},
              {"X", 0, "X"}, {"", 0, ""}, {"OO", 0, "OO"}, {kNoReply, 0, kNoReply}}},
        // Hexadecimal or refused: signs, "0x" and noise never read as 0.
        Case{"DipSwitch", Make<DipSwitchPollParam>(8, "7"), kKeep,
             {{"0F", 0, "15"}, {"ff", 0, "255"}, {"00", 0, "0"}, {"-1", 33, "-1"}, {"+1", 33, "+1"},
              {"0x1F", 33, "0x1F"}, {"1G", 33, "1G"}, {" 1", 33, " 1"}, {"", 33, ""}, {"FFFFFFFFF", 33, "FFFFFFFFF"}}},
        Case{"RuntimeRemaining", Make<RuntimeRemainingPollParam>(9, "j"), kKeep,
             {{">>>>", 0, "9999"}, {"<<<<", 33, "<<<<"}, {"0120:", 0, "7200"}, {"0045:", 0, "2700"},
              {"12:34", 0, "720"}, {":::::", 33, ":::::"}, {"123", 33, "123"}, {"012345", 33, "012345"},
              {"1a:00", 33, "1a:00"}, {" 045:", 0, "2700"}, {":0045", 33, ":0045"}, {"00000", 0, "0"},
              {kNoReply, 33, kNoReply}}},
        Case{"LineCondition", Make<LineConditionPollParam>(211, "9"), kKeep,
             {{"FF", 0 + rc::EventsRaised, "317", {{211, 317}}},
              {"00", 6, "316", {{211, 316}}},
              {"", 11, ""},
              {"FF", 4, "FF", {}, false}}}),
    CaseName);

// ------------------------------------------------------ allowed-values dump

std::string Repeat(const std::string& s, int n) {
    // Concatenates s n times; zero or a negative n yields an empty string.
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

// Despite the name, the DumpRefused case expects this 507-character input to be refused with 33
// and left untouched.
const std::string kLongestInput = Repeat("uA91123456789", 39); // 507 characters
// 512 characters; also expected to be refused and returned unchanged.
const std::string kTooLongInput = std::string(512, '#');

// All three cases use a separate parser each, so a refusal in one cannot affect steps in another.
// Accepted dumps are rewritten as comma-separated fields between '#' marks, e.g. "###" collapses
// to "#".
INSTANTIATE_TEST_SUITE_P(
    AllowedValues, ParserTable,
    ::testing::Values(
        Case{"Dump", Make<EepromAllowedValuesPollParam>(124, "\x1a"), kKeep,
             {{"#uA33120124128", 0, "#25,A,120,124,128#"},
              {"", 11, ""},
              {kNoReply, 11, kNoReply},
              {"###", 0, "#"},
              {"#uA33120124128#lA33100105110", 0, "#25,A,120,124,128#26,A,100,105,110#"},
              {"uA33120124128", 0, "#25,A,120,124,128#"},
              {"#\x16" "B2101#\x0c" "C1212", 0, "#121,B,0,1#122,C,12#"},
              {"#EB2101#sA3" "1HML#kB10#rA00", 0, "#35,B,0,1#29,A,H,M,L#31,B,#33,A,#"}}},
        // Malformed or cut off: refused, the reply untouched.
        Case{"DumpRefused", Make<EepromAllowedValuesPollParam>(124, "\x1a"), kKeep,
             {{"#uA", 33, "#uA"},
              {"#uA33120124", 33, "#uA33120124"},
              {"#uA33120124#", 33, "#uA33120124#"},
              {"#uAx3120", 33, "#uAx3120"},
              {"#uA3x120", 33, "#uA3x120"},
              {"#u#11a", 33, "#u#11a"},
              {"#u,11a", 33, "#u,11a"},
              {"#uA3212,4,56", 33, "#uA3212,4,56"},
              {"#uA21\x01" "2", 33, "#uA21\x01" "2"},
              {"#uA33120124128x", 33, "#uA33120124128x"},
              {kTooLongInput.c_str(), 33, kTooLongInput.c_str()},
              {kLongestInput.c_str(), 33, kLongestInput.c_str()}}},
        // A setting this system does not know is skipped.
        Case{"DumpUnknownLetter", Make<EepromAllowedValuesPollParam>(124, "\x1a"), kKeep,
             {{"#ZA2112#uA13120", 0, "#25,A,120#"}, {"#ZA11x", 0, "#"}, {"#ZA11", 33, "#ZA11"}}}),
    CaseName);

// -------------------------------------------------------------- status byte

INSTANTIATE_TEST_SUITE_P(
    StatusByte, ParserTable,
    ::testing::Values(
        Case{"OnLineToBatteryLowAndBack", Make<UPSStatePollParam>(210, "Q"), kKeep,
             {{"08", 6, "8", {{202, 312}}, true, 0x08},
              {"50", 6, "80", {{202, 311}, {201, 307}}, true, 0x50},
              {"08", 6, "8", {{202, 312}, {201, 308}}}}},
        Case{"OnBatteryHeldBackWhileCalibrating", Make<UPSStatePollParam>(210, "Q"), 0x08,
             {{"11", 6, "17", {{209, 322}}}, {"08", 6, "8", {{209, 351}, {202, 312}}}}},
        Case{"LiftaraEnds", Make<UPSStatePollParam>(210, "Q"), kKeep,
             {{"0C", 6, "12", {{202, 312}, {203, 305}}},
              {"08", 6, "8", {{202, 312}, {203, 306}, {202, 311}}}}},
        Case{"Overload", Make<UPSStatePollParam>(210, "Q"), kKeep,
             {{"28", 6, "40", {{202, 312}, {205, 303}}},
              {"28", 6, "40", {{202, 312}, {205, 303}}},
              {"08", 6, "8", {{202, 312}, {205, 304}}},
              {"08", 6, "8", {{202, 312}}}}},
        Case{"EveryBitSetThenClear", Make<UPSStatePollParam>(210, "Q"), kKeep,
             {{"FF", 6, "255", {{209, 322}, {202, 312}, {201, 307}, {206, 318}, {205, 303}, {203, 305}, {210, 326}}},
              {"00", 6, "0", {{209, 351}, {201, 308}, {206, 319}, {205, 304}, {203, 306}, {202, 311}, {210, 327}}},
              {"00", 6, "0", {}}}},
        Case{"RefusedRepliesChangeNothing", Make<UPSStatePollParam>(210, "Q"), kKeep,
             {{"", 11, "", {}, true, 0x08},
              {"50", 4, "50", {}, false, 0x08},
              {"-8", 33, "-8", {}, true, 0x08},
              {"0x50", 33, "0x50", {}, true, 0x08},
              {"5O", 33, "5O", {}, true, 0x08},
              {"50 ", 33, "50 ", {}, true, 0x08},
              {kNoReply, 11, kNoReply},
              {"50", 6, "80", {{202, 311}, {201, 307}}, true, 0x50}}}),
    CaseName);

// ----------------------------------------------------------------- registers

INSTANTIATE_TEST_SUITE_P(
    Register, ParserTable,
    ::testing::Values(
        Case{"Trip1FanAndSupply", Make<Trip1RegisterPollParam>(116, "'"), 0,
             {{"06", 6, "6", {{214, 361}, {217, 366}}}, {"00", 6, "0", {{214, 362}, {217, 367}}}, {"00", 6, "0", {}}}},
        Case{"Trip1Abnormal", Make<Trip1RegisterPollParam>(116, "'"), kKeep,
             {{"1F", 6, "31", {{214, 361}, {217, 366}, {220, 369, 111}, {220, 369, 112}, {220, 369, 113}}},
              {"10", 6, "16", {{214, 362}, {217, 367}, {220, 369, 111}, {220, 368, 112}, {220, 368, 113}}}}},
        Case{"StateRegister", Make<StateRegisterPollParam>(101, "~"), kKeep,
             {{"08", 6, "8", {{220, 369, 109}}},
              {"28", 6, "40", {{220, 369, 109}, {220, 369, 110}}},
              {"00", 6, "0", {{220, 368, 109}, {220, 368, 110}}},
              {"00", 6, "0", {}},
              {"D7", 6, "215", {}}}},
        Case{"TripRegister", Make<TripRegisterPollParam>(7, "8"), kKeep,
             {{"A0", 6, "160", {{220, 369, 114}, {220, 369, 115}}},
              {"80", 6, "128", {{220, 369, 114}, {220, 368, 115}}},
              {"5F", 6, "95", {{220, 368, 114}}}}},
        Case{"RegisterRefusals", Make<TripRegisterPollParam>(7, "8"), 0x80,
             {{"", 11, "", {}, true, 0x80},
              {"00", 4, "00", {}, false, 0x80},
              {"0x00", 33, "0x00", {}, true, 0x80},
              {"-80", 33, "-80", {}, true, 0x80},
              {"00", 6, "0", {{220, 368, 114}}, true, 0}}}),
    CaseName);

// ------------------------------------------------------------ condition items

INSTANTIATE_TEST_SUITE_P(
    Condition, ParserTable,
    ::testing::Values(
        Case{"OverLoad", Make<OverLoadCondPollParam>(205, "Q"), kKeep,
             {{"08", 0, "304"}, {"28", 0, "303"}, {"08", 0, "304"}, {"08", 0, "08"}}},
        Case{"FanFailure", Make<FanFailurePollParam>(214, "'"), kKeep,
             {{"02", 0, "361", {}, true, 2}, {"00", 0, "362", {}, true, 0}, {"00", 0, "00"}, {"01", 0, "360", {}, true, 1},
              {"00", 0, "00", {}, true, 1}, {"03", 0, "361", {}, true, 2}}},
        Case{"BypassPowerSupply", Make<BypassPowerSupplyPollParam>(217, "'"), kKeep,
             {{"04", 0, "367", {}, true, 4}, {"00", 0, "366", {}, true, 0}, {"00", 0, "00"}, {"FF", 0, "367"}}},
        Case{"BatteryCond", Make<BatteryCondPollParam>(201, "Q"), kKeep,
             {{"08", 0, "08"}, {"40", 0, "307"}, {"08", 0, "308"}, {"08", 0, "08"}}},
        Case{"UtilLineCond", Make<UtilLineCondPollParam>(202, "Q"), kKeep,
             {{"18", 0, "312"}, {"10", 0, "311"}, {"00", 0, "00"}, {"08", 0, "312"}}},
        Case{"LiftaraCond", Make<LiftaraCondPollParam>(203, "Q"), kKeep,
             {{"00", 0, "306"}, {"00", 0, "306"}, {"04", 0, "305"}, {"0C", 0, "305"}, {"08", 0, "306"}}},
        Case{"ReplaceBattCond", Make<ReplaceBattCondPollParam>(206, "Q"), kKeep,
             {{"00", 0, "319"}, {"80", 0, "318"}, {"00", 0, "319"}, {"00", 0, "00"}}},
        Case{"BattCalibrationCond", Make<BattCalibrationCondPollParam>(209, "Q"), kKeep,
             {{"08", 0, "351"}, {"01", 0, "322"}, {"08", 0, "351"}, {"08", 0, "08"}}},
        Case{"ShutDownCond", Make<ShutDownCondPollParam>(213, "Q"), kKeep,
             {{"00", 0, "327"}, {"02", 0, "326"}, {"00", 0, "327"}, {"00", 0, "00"}}},
        // Not hexadecimal: refused, reply and state unchanged.
        Case{"ConditionRefusals", Make<OverLoadCondPollParam>(205, "Q"), kKeep,
             {{"xx", 33, "xx", {}, true, 0x20},
              {"", 33, "", {}, true, 0x20},
              {kNoReply, 33, kNoReply},
              {"0x08", 33, "0x08", {}, true, 0x20},
              {"08", 0, "304", {}, true, 0x08}}},
        Case{"FanRefusals", Make<FanFailurePollParam>(214, "'"), 2,
             {{"-2", 33, "-2", {}, true, 2}, {"00", 0, "362"}}},
        Case{"SupplyRefusals", Make<BypassPowerSupplyPollParam>(217, "'"), 4,
             {{"04h", 33, "04h", {}, true, 4}, {"0", 0, "366"}}}),
    CaseName);

// ------------------------------------------------- constructors' fixed values

struct Initial {
    // Used as the test name suffix by the lambda given to the instantiation.
    const char* name;
    std::function<std::unique_ptr<SmartPollParam>()> make;
    // The state a freshly built parser reports. This is what ParserTable cases with kKeep start
    // from, e.g. OverLoadCond's 0x20, which ConditionRefusals expects to survive three refused
    // replies.
    int state;
    // The value GetReplyLength must return right after construction, before any Parse.
    int replyLength;
};

// gtest's printer for this parameter, so failures show the name instead of raw bytes.
void PrintTo(const Initial& c, std::ostream* os) { *os << c.name; }

class InitialValues : public ::testing::TestWithParam<Initial> {};

// Checks only what the constructor sets: the state and the reply length. No Parse is called.
TEST_P(InitialValues, StateAndReplyLength) {
    // Built through the same Make helper as the tables, so the trailing constructor arguments
    // match theirs.
    auto p = GetParam().make();
    EXPECT_EQ(p->GetState(), GetParam().state);
    EXPECT_EQ(p->GetReplyLength(), GetParam().replyLength);
}

// Named by a lambda rather than CaseName because this parameter type is Initial, not Case.
INSTANTIATE_TEST_SUITE_P(
    Table, InitialValues,
    ::testing::Values(
        Initial{"UPSState", Make<UPSStatePollParam>(210, "Q"), 0x08, 2},
        Initial{"BattCalibrationCond", Make<BattCalibrationCondPollParam>(209, "Q"), 0x01, 2},
        Initial{"ShutDownCond", Make<ShutDownCondPollParam>(213, "Q"), 0x02, 2},
        Initial{"LiftaraCond", Make<LiftaraCondPollParam>(203, "Q"), 0x04, 2},
        Initial{"OverLoadCond", Make<OverLoadCondPollParam>(205, "Q"), 0x20, 2},
        Initial{"BatteryCond", Make<BatteryCondPollParam>(201, "Q"), 0x10, 2},
        Initial{"ReplaceBattCond", Make<ReplaceBattCondPollParam>(206, "Q"), 0x80, 2},
        Initial{"UtilLineCond", Make<UtilLineCondPollParam>(202, "Q"), 0x08, 2},
        Initial{"Copyright", Make<CopyrightPollParam>(10, "y"), 0, 8},
        Initial{"UpsId", Make<UpsIdPollParam>(21, "c"), 0, 8},
        Initial{"BatteryReplaceDate", Make<BatteryReplaceDatePollParam>(24, "x"), 0, 8},
        Initial{"LineVoltage", Make<LineVoltagePollParam>(14, "L"), 0, 5},
        Initial{"RuntimeRemaining", Make<RuntimeRemainingPollParam>(9, "j"), 0, 5},
        Initial{"EnvoTemp", Make<EnvoTempPollParam>(1001, "t"), 0, 5},
        Initial{"EnvoHumidity", Make<EnvoHumidityPollParam>(1002, "h"), 0, 5},
        Initial{"EnvoFirmwareRev", Make<EnvoFirmwareRevPollParam>(1028, "v"), 0, 3},
        Initial{"EnvoContactPos", Make<EnvoContactPosPollParam>(1007, "i"), 0, 2},
        Initial{"TransferCause", Make<TransferCausePollParam>(3, "G"), 0, 1},
        Initial{"LineCondition", Make<LineConditionPollParam>(211, "9"), 0, 0},
        Initial{"Decrement", Make<DecrementPollParam>(20, "-"), 0, 0},
        Initial{"EepromAllowedValues", Make<EepromAllowedValuesPollParam>(124, "\x1a"), 0, 0},
        Initial{"SmartMode", Make<SmartModePollParam>(401, "Y"), 0, 2},
        Initial{"DipSwitch", Make<DipSwitchPollParam>(8, "7"), 0, 2},
        Initial{"BatteryTestResults", Make<BatteryTestResultsPollParam>(41, "X"), 0, 2},
        Initial{"StateRegister", Make<StateRegisterPollParam>(101, "~"), 0, 2},
        Initial{"TripRegister", Make<TripRegisterPollParam>(7, "8"), 0, 2},
        Initial{"Trip1Register", Make<Trip1RegisterPollParam>(116, "'"), 0, 2},
        Initial{"BypassMode", Make<BypassModePollParam>(220, "^"), 0, 2},
        Initial{"FanFailure", Make<FanFailurePollParam>(214, "'"), 0, 2},
        Initial{"BypassPowerSupply", Make<BypassPowerSupplyPollParam>(217, "'"), 0, 2}),
    [](const ::testing::TestParamInfo<Initial>& info) { return std::string(info.param.name); });

// Every parser refuses a missing message instead of crashing.
TEST(Parsers, NullMessageIsRefused) {
    // These parsers are built directly, with trailing constructor arguments that differ from those
    // Make uses.
    std::vector<std::unique_ptr<SmartPollParam>> all;
    all.push_back(std::make_unique<LineVoltagePollParam>(14, "L", 80, 1, 0));
    all.push_back(std::make_unique<EnvoTempPollParam>(1001, "t", 80, 1, 0));
    all.push_back(std::make_unique<ShutdownPollParam>(404, "UUS", 50, 0, 0));
    all.push_back(std::make_unique<BatteryTestResultsPollParam>(41, "X", 50, 1, 0));
    all.push_back(std::make_unique<TransferCausePollParam>(3, "G", 40, 0, 0));
    all.push_back(std::make_unique<DipSwitchPollParam>(8, "7", 50, 1, 0));
    all.push_back(std::make_unique<RuntimeRemainingPollParam>(9, "j", 80, 1, 0));
    all.push_back(std::make_unique<LineConditionPollParam>(211, "9", 60, 1, 0));
    all.push_back(std::make_unique<EepromAllowedValuesPollParam>(124, "\x1a", 2000, 0, 0));
    all.push_back(std::make_unique<UPSStatePollParam>(210, "Q", 50, 1, 0));
    all.push_back(std::make_unique<UtilLineCondPollParam>(202, "Q", 50, 1, 0));
    all.push_back(std::make_unique<StateRegisterPollParam>(101, "~", 50, 1, 0));
    all.push_back(std::make_unique<BypassModePollParam>(220, "^", 50, 1, 7));
    all.push_back(std::make_unique<FanFailurePollParam>(214, "'", 50, 1, 0));
    all.push_back(std::make_unique<BypassPowerSupplyPollParam>(217, "'", 50, 1, 0));
    // One list shared by all parsers, so the final count covers every call.
    List events;
    // Each parser must answer a null message with 4, the same result the tables expect when a
    // reply comes without an events list. The code is streamed so a failure names the parser.
    for (auto& p : all) EXPECT_EQ(p->Parse(nullptr, &events), 4) << p->GetCode();
    // Refusing a null message must not add anything to the events list.
    EXPECT_EQ(events.Count(), 0);
}

} // namespace
