// The UPS's dump of the values each changeable setting accepts, rewritten
// into a list text: "#uA33120124128" becomes "#25,A,120,124,128#".
#pragma once

#include "comm/engine/pollparam.h"

// Item codes of the two settings that have no item of their own.
enum : int { EepromItem121 = 121, EepromItem122 = 122 };

class EepromAllowedValuesPollParam : public SmartPollParam {
public:
    // Longest reply worked on and longest list written.
    static constexpr size_t kMaxText = 511;

    EepromAllowedValuesPollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : SmartPollParam(code, command, timeout, polled, writeMode, 0) {}

    // Empty: 11. A group cut off, with a count or width that is no digit,
    // with a value holding "#" or "," or a control character, or a reply or
    // list over kMaxText: 33 and the reply stays as it was. A group whose
    // command letter names no setting is skipped.
    int Parse(Message* m, List* events) override;

    // The item code of a setting's command letter, or 0 when none.
    static int SettingCode(char letter);
};
