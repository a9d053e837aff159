/*
 * Implements the descriptor base classes. Descriptors compare equal by item code alone. One
 * process-wide flag per register family gives the first claimer the poll group of that family's
 * register. The smart descriptor checks reply length and offers hex-reading and decimal-writing
 * helpers for subclass parsers.
 */
#include "comm/engine/pollparam.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {
// One flag per register family, shared by every protocol of the process.
int familyTaken[4] = {0, 0, 0, 0};

// The final return is reached only for a value that is none of the four enumerators.
int FamilyPollGroup(RegisterFamily family) {
    switch (family) {
    case RegisterFamily::StateByte: return PollViaStatus;
    case RegisterFamily::StateRegister: return PollViaStateRegister;
    case RegisterFamily::TripRegister: return PollViaTrip;
    case RegisterFamily::Trip1Register: return PollViaTrip1;
    }
    return PollOwnCommand;
}
} // namespace

PollParam::PollParam(int code, const char* command, int timeout, int polled, int writeMode)
    : command_(command), timeout_(timeout), writeMode_(writeMode), code_(code), polled_(polled) {}

bool PollParam::IsEqual(const Obj* other) const {
    const PollParam* that = SameKind<PollParam>(this, other);
    return that && that->code_ == code_;
}

// The array is indexed by the enum value, so the family must be one of the four enumerators. A
// family stays taken until ReleaseFamily clears it, whichever descriptor claimed it.
int PollParam::ClaimFamily(RegisterFamily family) {
    int& taken = familyTaken[static_cast<int>(family)];
    if (taken) return PollAlreadyServed;
    taken = 1;
    return FamilyPollGroup(family);
}

void PollParam::ReleaseFamily(RegisterFamily family) { familyTaken[static_cast<int>(family)] = 0; }

SmartPollParam::SmartPollParam(int code, const char* command, int timeout, int polled, int writeMode,
                               int replyLength)
    : PollParam(code, command, timeout, polled, writeMode), replyLength_(replyLength) {}

int SmartPollParam::Parse(Message* m, List*) {
    if (!m) return rc::NullArgument;
    const char* reply = m->GetReply();
    if (!reply) return rc::BadReply;
    // A null reply is refused, but an empty reply passes when no length is fixed.
    if (replyLength_ == 0) return rc::Ok;
    return strlen(reply) == static_cast<size_t>(replyLength_) ? rc::Ok : rc::BadReply;
}

bool SmartPollParam::ReadHex(const char* text, int* value) {
    if (!text || !*text) return false;
    long long v = 0;
    for (const char* p = text; *p; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
        else return false;
        v = v * 16 + digit;
        // The value is checked after each digit, so it never passes INT_MAX by more than one step
        // and the long long cannot wrap. For example, "80000000" reaches 2147483648 and is
        // refused.
        if (v > INT_MAX) return false;
    }
    *value = static_cast<int>(v);
    return true;
}

void SmartPollParam::SetDecimalReply(Message* m, int value) {
    // Sixteen bytes hold any int in decimal: "-2147483648" is 11 characters plus the NUL.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    m->SetReply(text);
}
