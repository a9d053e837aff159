// Acknowledgements of UPS commands: the reply is compared with fixed answers
// and passed on unconverted. One table (ackparams.cpp) holds every class's
// answers; the classes keep their own names and reply lengths.
#pragma once

#include "comm/engine/pollparam.h"

enum class AckRule : int {
    SmartMode,
    LightsTest,
    TurnOffAfterDelay,
    Shutdown,
    SimulatePowerFailure,
    BatteryTest,
    TurnOffUps,
    ShutdownWakeup,
    BatteryCalibration,
    BypassMode,
    Decrement,
    Copyright,
    UpsId,
    BatteryReplaceDate,
};

// The result of the rule for a reply (a missing reply counts as empty).
int ParseAcknowledgement(AckRule rule, const char* reply);
// The reply length the rule's class carries.
int AcknowledgementReplyLength(AckRule rule);

template <AckRule Rule>
class AckPollParam : public SmartPollParam {
public:
    AckPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, AcknowledgementReplyLength(Rule)) {}
    int Parse(Message* m, List*) override {
        return m ? ParseAcknowledgement(Rule, m->GetReply()) : rc::NullArgument;
    }
};

#define PELORIN_ACK_PARAM(Name, Rule)                                                                        \
    class Name : public AckPollParam<AckRule::Rule> {                                                        \
    public:                                                                                                  \
        using AckPollParam<AckRule::Rule>::AckPollParam;                                                     \
    }

PELORIN_ACK_PARAM(SmartModePollParam, SmartMode);
PELORIN_ACK_PARAM(LightsTestPollParam, LightsTest);
PELORIN_ACK_PARAM(TurnOffAfterDelayPollParam, TurnOffAfterDelay);
PELORIN_ACK_PARAM(ShutdownPollParam, Shutdown);
PELORIN_ACK_PARAM(SimulatePowerFailurePollParam, SimulatePowerFailure);
PELORIN_ACK_PARAM(BatteryTestPollParam, BatteryTest);
PELORIN_ACK_PARAM(TurnOffUpsPollParam, TurnOffUps);
PELORIN_ACK_PARAM(ShutdownWakeupPollParam, ShutdownWakeup);
PELORIN_ACK_PARAM(BatteryCalibrationPollParam, BatteryCalibration);
PELORIN_ACK_PARAM(DecrementPollParam, Decrement);
PELORIN_ACK_PARAM(CopyrightPollParam, Copyright); // expects kUpsIdentityText
PELORIN_ACK_PARAM(UpsIdPollParam, UpsId);
PELORIN_ACK_PARAM(BatteryReplaceDatePollParam, BatteryReplaceDate);

#undef PELORIN_ACK_PARAM
// BypassModePollParam belongs to the trip register's family: registerparams.h.
