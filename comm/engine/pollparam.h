// Descriptors of the items a protocol knows: the command that asks for an
// item, its time-out, whether it may be polled, how a set is written and how
// its reply is checked and converted.
#pragma once

#include "comm/request/message.h"
#include "comm/transport/ownedtext.h"
#include "foundation/list.h"

#include <memory>

// How a set of an item is sent (the fifth constructor argument).
enum WriteMode : int {
    WriteQueryOnly = 0,  // the command followed by the value text
    WriteText8 = 4,      // an 8-column text, read back three times
    WriteStepped = 5,    // step the setting with "-" until it reads back
    WriteDoubled = 6,    // the command letter twice, slowly paced
    WriteNoArgument = 7, // the command alone
};

// Answers of PollParam::PollGroupCode.
enum PollGroup : int {
    PollOwnCommand = 0,
    PollAlreadyServed = 3,      // another member of the family is polled already
    PollViaStatus = 53,         // poll item 210, the UPS state byte
    PollViaTrip = 80,           // poll item 7, the trip register
    PollViaTrip1 = 81,          // poll item 116, the second trip register
    PollViaStateRegister = 82,  // poll item 101, the state register
};

// Items served by one register poll share one process-wide flag per family.
enum class RegisterFamily : int { StateByte, StateRegister, TripRegister, Trip1Register };

class PollParam : public Obj {
public:
    PollParam(int code, const char* command, int timeout, int polled, int writeMode);
    PollParam(const PollParam&) = delete;
    PollParam& operator=(const PollParam&) = delete;
    ~PollParam() override = default;

    int ClassId() const override { return classid::PollParam; }
    // Descriptors are equal when their codes are, whatever their classes.
    bool IsEqual(const Obj* other) const override;

    // Checks m's reply and may replace it with the converted value; may
    // append Events. 0 accepted, 6 accepted with events, else the error.
    virtual int Parse(Message* m, List* events) = 0;
    virtual int PollGroupCode() { return PollOwnCommand; }

    // A fresh copy of the command (null when none).
    std::unique_ptr<char[]> GetCommand() const { return command_.Copy(); }
    int GetTimeout() const { return timeout_; }
    int GetWriteMode() const { return writeMode_; }
    void SetWriteMode(int writeMode) { writeMode_ = writeMode; }
    int GetCode() const { return code_; }
    int IsPolled() const { return polled_; }

    // 1 when the text is empty (a missing text counts as empty).
    static int IsEmpty(const char* text) { return !text || !*text ? 1 : 0; }

protected:
    // First claim of a family since start or since its last member died
    // answers the family's poll group; every later one PollAlreadyServed.
    static int ClaimFamily(RegisterFamily family);
    static void ReleaseFamily(RegisterFamily family);

private:
    OwnedText command_;
    int timeout_;
    int writeMode_;
    int code_;
    int polled_;
};

// A descriptor with a fixed reply length (0: any) and a memory of the
// previous reply for the parsers that report changes.
class SmartPollParam : public PollParam {
public:
    SmartPollParam(int code, const char* command, int timeout, int polled, int writeMode, int replyLength);

    // No reply: 33; reply length 0 or a reply of that length: 0; else 33.
    int Parse(Message* m, List* events) override;

    int GetReplyLength() const { return replyLength_; }
    int GetState() const { return state_; }
    void SetState(int state) { state_ = state; }

protected:
    // A register or status value in hexadecimal: one or more hex digits and
    // nothing else (no sign, no "0x", no blanks), at most INT_MAX. False for
    // anything else, so noise is refused rather than read as 0.
    static bool ReadHex(const char* text, int* value);
    // Replaces m's reply with the number in decimal.
    static void SetDecimalReply(Message* m, int value);

    int state_ = 0;

private:
    int replyLength_;
};

// Items that no UPS command serves and the server answers itself: every
// reply is accepted unchanged.
class SimplePollParam : public PollParam {
public:
    SimplePollParam(int code, const char* command, int timeout, int polled, int writeMode)
        : PollParam(code, command, timeout, polled, writeMode) {}
    int Parse(Message*, List*) override { return 0; }
};
