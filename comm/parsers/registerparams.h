// The UPS's state register (item 101), trip register (item 7) and second
// trip register (item 116), each reporting its changes as Events, and the
// items that those registers serve.
#pragma once

#include "comm/engine/pollparam.h"

// Attribute of a code-220 event naming what raised it.
enum : int { EventDetail = 108 };

// One bit of a register: the event while it is set, and the one on the
// first reply after it cleared; a detail of 0 adds no EventDetail.
struct RegisterBit {
    int bit;
    int code;
    int setValue;
    int clearedValue;
    int detail;
};

class RegisterPollParamBase : public SmartPollParam {
public:
    // Empty: 11; no events list: 4; not hexadecimal: 33. Otherwise the
    // events of the class's bits, the reply in decimal, result 6.
    int Parse(Message* m, List* events) override;

protected:
    RegisterPollParamBase(int code, const char* command, int timeout, int polled, int writeMode,
                          const RegisterBit* bits, size_t count)
        : SmartPollParam(code, command, timeout, polled, writeMode, 2), bits_(bits), count_(count) {}

private:
    const RegisterBit* bits_;
    size_t count_;
};

class StateRegisterPollParam : public RegisterPollParamBase {
public:
    StateRegisterPollParam(int code, const char* command, int timeout, int polled, int writeMode);
    ~StateRegisterPollParam() override;
    int PollGroupCode() override { return ClaimFamily(RegisterFamily::StateRegister); }
};

class TripRegisterPollParam : public RegisterPollParamBase {
public:
    TripRegisterPollParam(int code, const char* command, int timeout, int polled, int writeMode);
    ~TripRegisterPollParam() override;
    int PollGroupCode() override { return ClaimFamily(RegisterFamily::TripRegister); }
};

class Trip1RegisterPollParam : public RegisterPollParamBase {
public:
    Trip1RegisterPollParam(int code, const char* command, int timeout, int polled, int writeMode);
    ~Trip1RegisterPollParam() override;
    int PollGroupCode() override { return ClaimFamily(RegisterFamily::Trip1Register); }
};

// Item 220: the bypass answer, "BYP" or "INV" (else 35); served by the trip
// register when polled.
class BypassModePollParam : public TripRegisterPollParam {
public:
    using TripRegisterPollParam::TripRegisterPollParam;
    int Parse(Message* m, List* events) override;
};

// Item 217 read by itself: "367" while bit 0x04 is set, "366" once after it
// cleared. (The register parser pairs them the other way round.)
class BypassPowerSupplyPollParam : public Trip1RegisterPollParam {
public:
    using Trip1RegisterPollParam::Trip1RegisterPollParam;
    int Parse(Message* m, List* events) override;
};

// Item 214 read by itself: "361" fan failed (0x02), "360" (0x01 alone),
// "362" once after a failure cleared.
class FanFailurePollParam : public Trip1RegisterPollParam {
public:
    using Trip1RegisterPollParam::Trip1RegisterPollParam;
    int Parse(Message* m, List* events) override;
};
