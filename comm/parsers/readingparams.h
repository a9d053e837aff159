// Readings of the UPS and of its environmental accessory: fixed-width decimal
// texts that are checked for form and passed on unconverted.
#pragma once

#include "comm/engine/pollparam.h"

// A reading of 5 characters with its decimal point at Point (or AltPoint);
// anything else is 33.
template <int Point, int AltPoint = -1>
class ReadingPollParam : public SmartPollParam {
public:
    static constexpr int kReplyLength = 5;
    ReadingPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, kReplyLength) {}

    int Parse(Message* m, List* events) override {
        int result = SmartPollParam::Parse(m, events);
        if (result != rc::Ok) return result;
        const char* reply = m->GetReply();
        if (reply[Point] == '.') return rc::Ok;
        if (AltPoint >= 0 && reply[AltPoint] == '.') return rc::Ok;
        return rc::BadReply;
    }
};

#define PELORIN_READING_PARAM(Name, ...)                                                                     \
    class Name : public ReadingPollParam<__VA_ARGS__> {                                                      \
    public:                                                                                                  \
        using ReadingPollParam<__VA_ARGS__>::ReadingPollParam;                                               \
    }

PELORIN_READING_PARAM(BatteryCapacityPollParam, 3);
PELORIN_READING_PARAM(BatteryVoltagePollParam, 2, 3);
PELORIN_READING_PARAM(InternalTempPollParam, 3);
PELORIN_READING_PARAM(OperatingFreqPollParam, 2);
PELORIN_READING_PARAM(LineVoltagePollParam, 3);
PELORIN_READING_PARAM(MaxVoltagePollParam, 3);
PELORIN_READING_PARAM(MinVoltagePollParam, 3);
PELORIN_READING_PARAM(OutputVoltagePollParam, 3);
PELORIN_READING_PARAM(LoadPowerPollParam, 3);

#undef PELORIN_READING_PARAM

// The environmental accessory answers through the UPS: no answer at all is
// 68 (accessory absent), a malformed one 33.
class EnvoTempPollParam : public SmartPollParam {
public:
    EnvoTempPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, 5) {}
    int Parse(Message* m, List* events) override; // 5 characters, "." at 2
};

class EnvoHumidityPollParam : public SmartPollParam {
public:
    EnvoHumidityPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, 5) {}
    int Parse(Message* m, List* events) override; // 5 characters, "." at 3
};

class EnvoContactPosPollParam : public SmartPollParam {
public:
    EnvoContactPosPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, 2) {}
    int Parse(Message* m, List* events) override; // 2 characters
};

class EnvoFirmwareRevPollParam : public SmartPollParam {
public:
    EnvoFirmwareRevPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, 3) {}
    int Parse(Message* m, List* events) override; // "4", any, "x"
};
