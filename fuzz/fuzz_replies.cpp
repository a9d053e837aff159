// Feeds arbitrary UPS replies to every descriptor class's parser. The input
// is split at newlines into a run of replies, parsed in turn by fresh
// descriptors so the parsers' memory of earlier replies is exercised too.
#include "comm/parsers/smartparams.h"
#include "foundation/event.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Maker = std::function<std::unique_ptr<PollParam>()>;

// Captures code and command by value; each call builds a new descriptor of class T with the same
// three trailing arguments.
template <class T> Maker Make(int code, const char* command) {
    return [=] { return std::unique_ptr<PollParam>(new T(code, command, 50, 1, 0)); };
}

// Built once per process, one maker per class. Codes differ while commands may repeat, for example
// "Q" for most condition classes and "-" for codes 20 and 106.
const std::vector<Maker>& AllClasses() {
    static const std::vector<Maker> all = {
        Make<NumberBatteryPacksPollParam>(1, ">"),
        Make<NumberBadBatteryPacksPollParam>(2, "<"),
        Make<TransferCausePollParam>(3, "G"),
        Make<FirmwareVersionPollParam>(4, "V"),
        Make<BatteryTypePollParam>(5, "g"),
        Make<BatteryCapacityPollParam>(6, "f"),
        Make<TripRegisterPollParam>(7, "8"),
        Make<DipSwitchPollParam>(8, "7"),
        Make<RuntimeRemainingPollParam>(9, "j"),
        Make<CopyrightPollParam>(10, "y"),
        Make<BatteryVoltagePollParam>(11, "B"),
        Make<InternalTempPollParam>(12, "C"),
        Make<OperatingFreqPollParam>(13, "F"),
        Make<LineVoltagePollParam>(14, "L"),
        Make<MaxVoltagePollParam>(15, "M"),
        Make<MinVoltagePollParam>(16, "N"),
        Make<OutputVoltagePollParam>(17, "O"),
        Make<LoadPowerPollParam>(18, "P"),
        Make<DecrementPollParam>(20, "-"),
        Make<UpsIdPollParam>(21, "c"),
        Make<SerialNumberPollParam>(22, "n"),
        Make<ManufactureDatePollParam>(23, "m"),
        Make<BatteryReplaceDatePollParam>(24, "x"),
        Make<HighTransferPollParam>(25, "u"),
        Make<LowTransferPollParam>(26, "l"),
        Make<MinCapacityPollParam>(27, "e"),
        Make<RatedOutputVoltagePollParam>(28, "o"),
        Make<SensitivityPollParam>(29, "s"),
        Make<LowBattDurationPollParam>(30, "q"),
        Make<AlarmDelayPollParam>(31, "k"),
        Make<ShutdownDelayPollParam>(32, "p"),
        Make<TurnBackOnDelayPollParam>(33, "r"),
        Make<EarlyTurnOffPollParam>(34, "w"),
        Make<AutoSelfTestPollParam>(35, "E"),
        Make<SimplePollParam>(39, ""),
        Make<BatteryTestResultsPollParam>(41, "X"),
        Make<StateRegisterPollParam>(101, "~"),
        Make<DataDecrementPollParam>(106, "-"),
        Make<Trip1RegisterPollParam>(116, "'"),
        Make<EepromAllowedValuesPollParam>(124, "\x1a"),
        Make<RunTimeAfterLowBatteryPollParam>(128, "w"),
        Make<FrontPanelPasswordPollParam>(129, "\x12"),
        Make<UpsModelPollParam>(131, "\x01"),
        Make<DecimalFirmwareVersionPollParam>(136, "b"),
        Make<BatteryCondPollParam>(201, "Q"),
        Make<UtilLineCondPollParam>(202, "Q"),
        Make<LiftaraCondPollParam>(203, "Q"),
        Make<OverLoadCondPollParam>(205, "Q"),
        Make<ReplaceBattCondPollParam>(206, "Q"),
        Make<BattCalibrationCondPollParam>(209, "Q"),
        Make<UPSStatePollParam>(210, "Q"),
        Make<LineConditionPollParam>(211, "9"),
        Make<ShutDownCondPollParam>(213, "Q"),
        Make<FanFailurePollParam>(214, "'"),
        Make<BypassPowerSupplyPollParam>(217, "'"),
        Make<BypassModePollParam>(220, "^"),
        Make<SmartModePollParam>(401, "Y"),
        Make<LightsTestPollParam>(402, "A"),
        Make<TurnOffAfterDelayPollParam>(403, "K"),
        Make<ShutdownPollParam>(404, "UUS"),
        Make<SimulatePowerFailurePollParam>(405, "U"),
        Make<TurnOffUpsPollParam>(406, "Z"),
        Make<ShutdownWakeupPollParam>(407, "@"),
        Make<BatteryCalibrationPollParam>(408, "D"),
        Make<BatteryTestPollParam>(409, "W"),
        Make<EnvoTempPollParam>(1001, "t"),
        Make<EnvoHumidityPollParam>(1002, "h"),
        Make<EnvoContactPosPollParam>(1007, "i"),
        Make<EnvoFirmwareRevPollParam>(1028, "v"),
    };
    return all;
}

// The results a Parse may give; any other result traps.
bool KnownResult(int r) {
    switch (r) {
    case 0: case 4: case 6: case 11: case 14: case 15: case 16: case 17: case 18:
    case 19: case 20: case 21: case 26: case 33: case 35: case 68:
        return true;
    default:
        return false;
    }
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Descriptors that are not SmartPollParam count as state 0, so the before-and-after comparison
// holds for every class.
int StateOf(PollParam* p) {
    auto* smart = dynamic_cast<SmartPollParam*>(p);
    return smart ? smart->GetState() : 0;
}

// A fresh Message with the descriptor's own code and the reply text, and a fresh event list for
// each call.
void ParseOne(PollParam* p, const std::string& reply, bool withList) {
    Message m(p->GetCode());
    m.SetReply(reply.c_str());
    List events;
    int before = StateOf(p);
    int r = p->Parse(&m, withList ? &events : nullptr);
    Check(KnownResult(r));
    Check(m.GetReply() != nullptr);
    // Results 0 and 6 are the ones under which the reply may be converted and state kept. Any
    // other result must leave the reply text, the state and the events as they were.
    if (r != 0 && r != 6) {
        // Refused: neither converted nor remembered, nothing raised.
        Check(reply == m.GetReply());
        Check(StateOf(p) == before);
        Check(events.Count() == 0);
    }
    // Only result 6 may raise events; with a null list none can be collected in any case.
    if (r != 6) Check(events.Count() == 0);
    // A converted reply may grow, but never past the longer of the input and
    // EepromAllowedValuesPollParam::kMaxText.
    Check(strlen(m.GetReply()) <= std::max<size_t>(reply.size(), EepromAllowedValuesPollParam::kMaxText));
    // Every raised event must carry a value; the list owns the events and frees them with
    // ClearAndDelete.
    for (Node* n = events.GetHead(); n; n = n->GetNext()) {
        auto* e = static_cast<Event*>(n->GetData());
        Check(e->GetValue() != nullptr);
    }
    events.ClearAndDelete();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Replies are C texts: a NUL ends one just as a newline does.
    std::vector<std::string> replies(1);
    // Once a ninth reply is started the loop stops, so there are at most nine replies and that
    // last one is empty. "a\nb" gives "a" and "b", a trailing newline adds an empty reply, and
    // empty input gives one empty reply.
    for (size_t i = 0; i < size && replies.size() <= 8; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n' || c == '\0') replies.emplace_back();
        else replies.back() += c;
    }
    // One descriptor per class serves the whole run, so each reply meets what earlier replies left
    // behind.
    for (const Maker& make : AllClasses()) {
        std::unique_ptr<PollParam> p = make();
        // Replies 3 and 7 (every fourth) are parsed without an event list, to reach the null-list
        // path.
        for (size_t i = 0; i < replies.size(); ++i) ParseOne(p.get(), replies[i], i % 4 != 3);
    }
    return 0;
}
