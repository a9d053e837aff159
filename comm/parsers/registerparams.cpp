/*
 * Hexadecimal register replies become Events bit by bit, using RegisterBit rows that give a bit,
 * an event code, set and cleared values and a detail number. RegisterPollParamBase keeps the
 * previous reading in state_, so a bit that goes from set to clear raises one cleared event. The
 * bypass power supply and fan failure params use a remembered state to rewrite the reply instead.
 */
#include "comm/parsers/registerparams.h"

#include "comm/parsers/ackparams.h"
#include "foundation/event.h"

#include <cstdio>

namespace {
constexpr int kAbnormal = 220;
constexpr int kAbnormalSet = 369;
constexpr int kAbnormalCleared = 368;

const RegisterBit kStateRegisterBits[] = {
    {0x08, kAbnormal, kAbnormalSet, kAbnormalCleared, 109},
    {0x20, kAbnormal, kAbnormalSet, kAbnormalCleared, 110},
};

const RegisterBit kTripRegisterBits[] = {
    {0x80, kAbnormal, kAbnormalSet, kAbnormalCleared, 114},
    {0x20, kAbnormal, kAbnormalSet, kAbnormalCleared, 115},
};

const RegisterBit kTrip1RegisterBits[] = {
    {0x02, 214, 361, 362, 0},
    {0x04, 217, 366, 367, 0},
    {0x10, kAbnormal, kAbnormalSet, kAbnormalCleared, 111},
    {0x08, kAbnormal, kAbnormalSet, kAbnormalCleared, 112},
    {0x01, kAbnormal, kAbnormalSet, kAbnormalCleared, 113},
};

template <size_t N>
constexpr size_t CountOf(const RegisterBit (&)[N]) {
    return N;
}

Event* NewRegisterEvent(const RegisterBit& b, int value) {
    Event* e = new Event(b.code, value);
    // A detail of 0 adds no extra. An int needs at most 12 characters with its sign and NUL, so 16
    // holds any detail.
    if (b.detail) {
        char detail[16];
        snprintf(detail, sizeof detail, "%d", b.detail);
        e->AddExtra(EventDetail, static_cast<const char*>(detail));
    }
    return e;
}
} // namespace

int RegisterPollParamBase::Parse(Message* m, List* events) {
    if (!m) return rc::NullArgument;
    const char* reply = m->GetReply();
    if (IsEmpty(reply)) return rc::ReadFailed;
    if (!events) return rc::NullArgument;
    int r;
    if (!ReadHex(reply, &r)) return rc::BadReply;
    for (size_t i = 0; i < count_; ++i) {
        const RegisterBit& b = bits_[i];
        // A set bit raises its set event on every poll while it stays set. A clear bit raises its
        // cleared event only when the previous reading had it. For example, a state register
        // reading 0x08 and then 0x20 raises, on the second poll, the set event for 0x20 and the
        // cleared event for 0x08.
        if (r & b.bit) events->Append(NewRegisterEvent(b, b.setValue));
        else if (state_ & b.bit) events->Append(NewRegisterEvent(b, b.clearedValue));
    }
    state_ = r;
    SetDecimalReply(m, r);
    // rc::EventsRaised is returned even when no event was appended.
    return rc::EventsRaised;
}

StateRegisterPollParam::StateRegisterPollParam(int code, const char* command, int timeout, int polled,
                                               int writeMode)
    : RegisterPollParamBase(code, command, timeout, polled, writeMode, kStateRegisterBits,
                            CountOf(kStateRegisterBits)) {}

StateRegisterPollParam::~StateRegisterPollParam() { ReleaseFamily(RegisterFamily::StateRegister); }

TripRegisterPollParam::TripRegisterPollParam(int code, const char* command, int timeout, int polled,
                                             int writeMode)
    : RegisterPollParamBase(code, command, timeout, polled, writeMode, kTripRegisterBits,
                            CountOf(kTripRegisterBits)) {}

TripRegisterPollParam::~TripRegisterPollParam() { ReleaseFamily(RegisterFamily::TripRegister); }

Trip1RegisterPollParam::Trip1RegisterPollParam(int code, const char* command, int timeout, int polled,
                                               int writeMode)
    : RegisterPollParamBase(code, command, timeout, polled, writeMode, kTrip1RegisterBits,
                            CountOf(kTrip1RegisterBits)) {}

Trip1RegisterPollParam::~Trip1RegisterPollParam() { ReleaseFamily(RegisterFamily::Trip1Register); }

int BypassModePollParam::Parse(Message* m, List*) {
    // This uses the BypassMode table row: an empty reply gives rc::ReadFailed, "BYP" or "INV"
    // gives rc::Ok, and anything else gives rc::NullName.
    return m ? ParseAcknowledgement(AckRule::BypassMode, m->GetReply()) : rc::NullArgument;
}

int BypassPowerSupplyPollParam::Parse(Message* m, List*) {
    if (!m) return rc::NullArgument;
    int value;
    if (!ReadHex(m->GetReply(), &value)) return rc::BadReply;
    // While bit 0x04 is set, the reply becomes "367" on every poll. The first reading without it
    // afterwards gives "366", and any other reading keeps its raw reply.
    if (value & 0x04) {
        m->SetReply("367");
        state_ = 4;
    } else if (state_ & 0x04) {
        m->SetReply("366");
        state_ = 0;
    }
    return rc::Ok;
}

int FanFailurePollParam::Parse(Message* m, List*) {
    if (!m) return rc::NullArgument;
    int value;
    if (!ReadHex(m->GetReply(), &value)) return rc::BadReply;
    // Bit 0x02 takes precedence over 0x01. "362" follows only a reading that had 0x02, so after
    // 0x01 alone a clear reading keeps its raw reply.
    if (value & 0x02) {
        m->SetReply("361");
        state_ = 2;
    } else if (value & 0x01) {
        m->SetReply("360");
        state_ = 1;
    } else if (state_ == 2) {
        m->SetReply("362");
        state_ = 0;
    }
    return rc::Ok;
}
