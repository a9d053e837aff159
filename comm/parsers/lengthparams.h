// Descriptors whose reply check is the length alone (SmartPollParam::Parse).
// Each constructor takes (code, command, timeout, polled, write mode) and
// fixes the reply length; 0 accepts any length.
#pragma once

#include "comm/engine/pollparam.h"

// The length is a template argument, so the classes below need no constructors of their own. Parse
// is SmartPollParam's, which checks nothing but that length.
template <int ReplyLength>
class FixedLengthPollParam : public SmartPollParam {
public:
    FixedLengthPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, ReplyLength) {}
};

// The macro declares a named subclass that inherits the template's constructor, so each descriptor
// is its own type.
#define PELORIN_LENGTH_PARAM(Name, Length)                                                                   \
    class Name : public FixedLengthPollParam<Length> {                                                       \
    public:                                                                                                  \
        using FixedLengthPollParam<Length>::FixedLengthPollParam;                                            \
    }

// These take replies of three characters, from the battery pack counts to the turn-back-on delay.
PELORIN_LENGTH_PARAM(NumberBatteryPacksPollParam, 3);
PELORIN_LENGTH_PARAM(NumberBadBatteryPacksPollParam, 3);
PELORIN_LENGTH_PARAM(FirmwareVersionPollParam, 3);
PELORIN_LENGTH_PARAM(BatteryTypePollParam, 3);
PELORIN_LENGTH_PARAM(AutoSelfTestPollParam, 3);
PELORIN_LENGTH_PARAM(HighTransferPollParam, 3);
PELORIN_LENGTH_PARAM(LowTransferPollParam, 3);
PELORIN_LENGTH_PARAM(RatedOutputVoltagePollParam, 3);
PELORIN_LENGTH_PARAM(ShutdownDelayPollParam, 3);
PELORIN_LENGTH_PARAM(TurnBackOnDelayPollParam, 3);
// These take two characters, and the two after them one.
PELORIN_LENGTH_PARAM(MinCapacityPollParam, 2);
PELORIN_LENGTH_PARAM(LowBattDurationPollParam, 2);
PELORIN_LENGTH_PARAM(EarlyTurnOffPollParam, 2);
PELORIN_LENGTH_PARAM(DataDecrementPollParam, 2);
PELORIN_LENGTH_PARAM(RunTimeAfterLowBatteryPollParam, 2);
PELORIN_LENGTH_PARAM(SensitivityPollParam, 1);
PELORIN_LENGTH_PARAM(AlarmDelayPollParam, 1);
// These take four characters for the password and eight for the manufacture date.
PELORIN_LENGTH_PARAM(FrontPanelPasswordPollParam, 4);
PELORIN_LENGTH_PARAM(ManufactureDatePollParam, 8);
// These three pass 0, so their replies get no form check of any kind in this file.
PELORIN_LENGTH_PARAM(SerialNumberPollParam, 0);
PELORIN_LENGTH_PARAM(UpsModelPollParam, 0);
PELORIN_LENGTH_PARAM(DecimalFirmwareVersionPollParam, 0);

#undef PELORIN_LENGTH_PARAM
