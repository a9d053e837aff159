#include "comm/parsers/readingparams.h"

#include <cstring>

namespace {
// The accessory's answer: 68 when there is none, else 33 unless it has the
// length and, where given, the point or the fixed characters.
int CheckAccessoryReply(const Message* m, size_t length, int point) {
    if (!m) return rc::NullArgument;
    const char* reply = m->GetReply();
    if (PollParam::IsEmpty(reply)) return rc::AccessoryAbsent;
    if (strlen(reply) != length) return rc::BadReply;
    if (point >= 0 && reply[point] != '.') return rc::BadReply;
    return rc::Ok;
}
} // namespace

int EnvoTempPollParam::Parse(Message* m, List*) { return CheckAccessoryReply(m, 5, 2); }

int EnvoHumidityPollParam::Parse(Message* m, List*) { return CheckAccessoryReply(m, 5, 3); }

int EnvoContactPosPollParam::Parse(Message* m, List*) { return CheckAccessoryReply(m, 2, -1); }

int EnvoFirmwareRevPollParam::Parse(Message* m, List*) {
    int result = CheckAccessoryReply(m, 3, -1);
    if (result != rc::Ok) return result;
    const char* reply = m->GetReply();
    return reply[0] == '4' && reply[2] == 'x' ? rc::Ok : rc::BadReply;
}
