// Replies that are rewritten into the value the item carries: test results
// and transfer causes into state codes, DIP switches and run time into
// decimal numbers, the line condition into a state code and an Event.
#pragma once

#include "comm/engine/pollparam.h"

// "OK", "BT", "NO", "NG" become "313", "314", "380", "315"; others stay.
class BatteryTestResultsPollParam : public SmartPollParam {
public:
    BatteryTestResultsPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, 2) {}
    int Parse(Message* m, List* events) override;
};

// "O", "S", "T", "L", "H", "R" become "353" to "358"; others stay.
class TransferCausePollParam : public SmartPollParam {
public:
    TransferCausePollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, 1) {}
    int Parse(Message* m, List* events) override;
};

// The switch settings in hexadecimal become decimal; anything else is 33.
class DipSwitchPollParam : public SmartPollParam {
public:
    DipSwitchPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, 2) {}
    int Parse(Message* m, List* events) override;
};

// Minutes ("0045:") become seconds ("2700"); ">>>>" (no reading) "9999".
class RuntimeRemainingPollParam : public SmartPollParam {
public:
    RuntimeRemainingPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, 5) {}
    int Parse(Message* m, List* events) override;
};

// "FF" becomes "317" (line bad), anything else "316", raised as Event 211.
class LineConditionPollParam : public SmartPollParam {
public:
    LineConditionPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, 0) {}
    int Parse(Message* m, List* events) override;
};
