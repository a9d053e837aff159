// The UPS status byte (item 210) and the condition items it serves. The
// status byte's parser reports every change as Events; a condition item read
// by itself is converted into its state code without events.
#pragma once

#include "comm/engine/pollparam.h"

// Bits of the UPS's own status byte.
namespace upsstate {
enum : int {
    Calibrating = 0x01,
    ShuttingDown = 0x02,
    Liftara = 0x04,
    OnLine = 0x08,
    OnBattery = 0x10,
    Overload = 0x20,
    BatteryLow = 0x40,
    ReplaceBattery = 0x80,
};
} // namespace upsstate

class UPSStatePollParam : public SmartPollParam {
public:
    UPSStatePollParam(int code, const char* command, int timeout, int polled, int writeMode);
    ~UPSStatePollParam() override; // frees the family's poll

    // Empty: 11; no events list: 4; not hexadecimal: 33. Otherwise the
    // events of the bits set and of the bits that cleared since the last
    // reply, the reply in decimal, result 6.
    int Parse(Message* m, List* events) override;
    int PollGroupCode() override { return ClaimFamily(RegisterFamily::StateByte); }

protected:
    // The condition items' rule: the set text while the bit is set, the
    // cleared text on the first reply after it cleared, else `otherwise`
    // (null: the reply stays). Not hexadecimal: 33, state unchanged.
    int ParseCondition(Message* m, int bit, const char* setText, const char* clearedText,
                       const char* otherwise);
};

#define PELORIN_CONDITION_PARAM(Name)                                                                        \
    class Name : public UPSStatePollParam {                                                                  \
    public:                                                                                                  \
        Name(int code, const char* command, int timeout, int polled, int writeMode);                         \
        int Parse(Message* m, List* events) override;                                                        \
    }

PELORIN_CONDITION_PARAM(BatteryCondPollParam);         // 201: "307" low, "308" no longer
PELORIN_CONDITION_PARAM(UtilLineCondPollParam);        // 202: "312" on line, "311" on battery
PELORIN_CONDITION_PARAM(LiftaraCondPollParam);         // 203: "305" active, else "306"
PELORIN_CONDITION_PARAM(OverLoadCondPollParam);        // 205: "303" overload, "304" over
PELORIN_CONDITION_PARAM(ReplaceBattCondPollParam);     // 206: "318" replace, "319" replaced
PELORIN_CONDITION_PARAM(BattCalibrationCondPollParam); // 209: "322" running, "351" over
PELORIN_CONDITION_PARAM(ShutDownCondPollParam);        // 213: "326" shutting down, "327" over

#undef PELORIN_CONDITION_PARAM
