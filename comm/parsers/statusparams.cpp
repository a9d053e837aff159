/*
 * Turns the UPS status byte into state-change events and into the condition items' state codes.
 * UPSStatePollParam::Parse walks kStatusBits against the byte just read and the one kept in state_
 * from the previous reply, so each reply is compared with the last one this object saw. The
 * condition classes share that state_ rule through ParseCondition but rewrite the reply text
 * instead of raising events. Each object holds its own state_, so a condition item read by itself
 * does not see the changes the status byte parser has seen.
 */
#include "comm/parsers/statusparams.h"

#include "foundation/event.h"

namespace {
struct StateEvent {
    int code;
    // A value of 0 marks an unused entry, so the empty `{}` slots in kStatusBits raise nothing.
    int value; // 0: none
};

// One bit of the status byte: the event while it is set (unless a blocking
// bit is set too) and up to two events on the first reply after it cleared.
struct StatusBit {
    int bit;
    int blockedBy;
    StateEvent set;
    StateEvent cleared[2];
};

// Tested in this order; on battery is held back while calibration runs, and
// the end of Liftara also reports the return to battery power.
const StatusBit kStatusBits[] = {
    {upsstate::Calibrating, 0, {209, 322}, {{209, 351}, {}}},
    {upsstate::OnBattery, upsstate::Calibrating, {202, 311}, {{}, {}}},
    {upsstate::OnLine, 0, {202, 312}, {{}, {}}},
    {upsstate::BatteryLow, 0, {201, 307}, {{201, 308}, {}}},
    {upsstate::ReplaceBattery, 0, {206, 318}, {{206, 319}, {}}},
    {upsstate::Overload, 0, {205, 303}, {{205, 304}, {}}},
    {upsstate::Liftara, 0, {203, 305}, {{203, 306}, {202, 311}}},
    {upsstate::ShuttingDown, 0, {210, 326}, {{210, 327}, {}}},
};

// Skips entries whose value is 0, which is how a bit with fewer than two cleared events is
// written.
void Raise(List* events, const StateEvent& e) {
    if (e.value) events->Append(new Event(e.code, e.value));
}
} // namespace

UPSStatePollParam::UPSStatePollParam(int code, const char* command, int timeout, int polled, int writeMode)
    : SmartPollParam(code, command, timeout, polled, writeMode, 2) {
    // OnLine has no cleared events, so starting from it raises nothing extra on the first reply
    // even when that reply lacks OnLine.
    state_ = upsstate::OnLine;
}

// Pairs with the ClaimFamily call in PollGroupCode.
UPSStatePollParam::~UPSStatePollParam() { ReleaseFamily(RegisterFamily::StateByte); }

int UPSStatePollParam::Parse(Message* m, List* events) {
    if (!m) return rc::NullArgument;
    const char* reply = m->GetReply();
    // The empty-reply check comes before the events check, so an empty reply returns 11 even when
    // events is null.
    if (IsEmpty(reply)) return rc::ReadFailed;
    if (!events) return rc::NullArgument;
    int b;
    if (!ReadHex(reply, &b)) return rc::BadReply;
    // Worked case: state_ is 0x08 and the reply is "11" (0x11, Calibrating and OnBattery); only
    // (209, 322) is raised, since OnBattery is blocked and OnLine's cleared list is empty. If the
    // next reply is "10", Calibrating has cleared, giving (209, 351), and OnBattery is no longer
    // blocked, giving (202, 311).
    for (const StatusBit& s : kStatusBits) {
        if (b & s.bit) {
            if (!(b & s.blockedBy)) Raise(events, s.set);
        } else if (state_ & s.bit) {
            for (const StateEvent& e : s.cleared) Raise(events, e);
        }
    }
    // The whole byte is kept, so the next reply detects clearing for every bit at once.
    state_ = b;
    // Example: a hexadecimal reply "18" is rewritten as 24.
    SetDecimalReply(m, b);
    return rc::EventsRaised;
}

int UPSStatePollParam::ParseCondition(Message* m, int bit, const char* setText, const char* clearedText,
                                      const char* otherwise) {
    if (!m) return rc::NullArgument;
    int value;
    // On a bad reply it returns before state_ is touched, so the next good reply is still compared
    // with the last good one.
    if (!ReadHex(m->GetReply(), &value)) return rc::BadReply;
    if (value & bit) m->SetReply(setText);
    else if (state_ & bit) m->SetReply(clearedText);
    else if (otherwise) m->SetReply(otherwise);
    // state_ is stored after the text is chosen, so the cleared text appears on exactly one reply
    // after the bit drops.
    state_ = value;
    return rc::Ok;
}

#define PELORIN_CONDITION_CTOR(Name, initialState)                                                           \
    Name::Name(int code, const char* command, int timeout, int polled, int writeMode)                        \
        : UPSStatePollParam(code, command, timeout, polled, writeMode) {                                     \
        state_ = initialState;                                                                               \
    }

// An initial state that holds the tested bit makes the first reply without that bit yield the
// cleared text, e.g. "327" for ShutDownCondPollParam.
PELORIN_CONDITION_CTOR(BatteryCondPollParam, upsstate::OnBattery)
PELORIN_CONDITION_CTOR(UtilLineCondPollParam, upsstate::OnLine)
PELORIN_CONDITION_CTOR(LiftaraCondPollParam, upsstate::Liftara)
PELORIN_CONDITION_CTOR(OverLoadCondPollParam, upsstate::Overload)
PELORIN_CONDITION_CTOR(ReplaceBattCondPollParam, upsstate::ReplaceBattery)
PELORIN_CONDITION_CTOR(BattCalibrationCondPollParam, upsstate::Calibrating)
PELORIN_CONDITION_CTOR(ShutDownCondPollParam, upsstate::ShuttingDown)

#undef PELORIN_CONDITION_CTOR

int BatteryCondPollParam::Parse(Message* m, List*) {
    return ParseCondition(m, upsstate::BatteryLow, "307", "308", nullptr);
}

int LiftaraCondPollParam::Parse(Message* m, List*) {
    // Unlike the others, every reply gets a text here, because "306" is given both as the cleared
    // text and as the fallback.
    return ParseCondition(m, upsstate::Liftara, "305", "306", "306");
}

int OverLoadCondPollParam::Parse(Message* m, List*) {
    return ParseCondition(m, upsstate::Overload, "303", "304", nullptr);
}

int ReplaceBattCondPollParam::Parse(Message* m, List*) {
    return ParseCondition(m, upsstate::ReplaceBattery, "318", "319", nullptr);
}

int BattCalibrationCondPollParam::Parse(Message* m, List*) {
    return ParseCondition(m, upsstate::Calibrating, "322", "351", nullptr);
}

int ShutDownCondPollParam::Parse(Message* m, List*) {
    return ParseCondition(m, upsstate::ShuttingDown, "326", "327", nullptr);
}

int UtilLineCondPollParam::Parse(Message* m, List*) {
    if (!m) return rc::NullArgument;
    int value;
    if (!ReadHex(m->GetReply(), &value)) return rc::BadReply;
    // On line wins when the UPS reports both.
    if (value & upsstate::OnLine) m->SetReply("312");
    else if (value & upsstate::OnBattery) m->SetReply("311");
    // The state is stored for consistency with the other conditions; this Parse never reads it,
    // and when neither bit is set the reply stays as it was.
    state_ = value;
    return rc::Ok;
}
