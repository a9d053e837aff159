/*
 * Rewrites the reply held in the Message in place. Fixed tables map short codes to state codes,
 * hexadecimal switches and the run time become decimal text, and the line condition also appends
 * an Event. Replies that match no table row are left as they came.
 */
#include "comm/parsers/convertparams.h"

#include "foundation/event.h"

#include <cstring>
#include <string>

namespace {
struct Rewrite {
    const char* reply;
    const char* value;
};

// Replaces the reply with the value of the first matching row; true on a match.
template <size_t N>
bool RewriteReply(Message* m, const char* reply, const Rewrite (&rows)[N]) {
    for (const Rewrite& r : rows) {
        // The loop returns right after SetReply, so reply, which was taken before the message
        // changed, is never read again.
        if (strcmp(reply, r.reply) == 0) {
            m->SetReply(r.value);
            return true;
        }
    }
    return false;
}

const Rewrite kTestResults[] = {{"OK", "313"}, {"BT", "314"}, {"NO", "380"}, {"NG", "315"}};
const Rewrite kTransferCauses[] = {{"O", "353"}, {"S", "354"}, {"T", "355"},
                                   {"L", "356"}, {"H", "357"}, {"R", "358"}};

constexpr int kLineGood = 316;
constexpr int kLineBad = 317;
constexpr int kLineConditionItem = 211;
} // namespace

int BatteryTestResultsPollParam::Parse(Message* m, List*) {
    if (!m) return rc::NullArgument;
    const char* reply = m->GetReply();
    // Only an empty reply fails; an unknown one such as "XX" stays as it is and still gives
    // rc::Ok.
    if (IsEmpty(reply)) return rc::ReadFailed;
    RewriteReply(m, reply, kTestResults);
    return rc::Ok;
}

int TransferCausePollParam::Parse(Message* m, List*) {
    if (!m) return rc::NullArgument;
    const char* reply = m->GetReply();
    // A null or unmatched reply is left alone and still gives rc::Ok.
    if (reply) RewriteReply(m, reply, kTransferCauses);
    return rc::Ok;
}

int DipSwitchPollParam::Parse(Message* m, List*) {
    if (!m) return rc::NullArgument;
    int value;
    // "1F", for example, becomes "31"; a reply that ReadHex rejects is rc::BadReply.
    if (!ReadHex(m->GetReply(), &value)) return rc::BadReply;
    SetDecimalReply(m, value);
    return rc::Ok;
}

int RuntimeRemainingPollParam::Parse(Message* m, List*) {
    if (!m) return rc::NullArgument;
    const char* reply = m->GetReply();
    if (!reply) return rc::BadReply;
    size_t length = strlen(reply);
    if (length == 4) {
        if (strcmp(reply, ">>>>") != 0) return rc::BadReply;
        m->SetReply("9999");
        return rc::Ok;
    }
    if (length != 5) return rc::BadReply;
    // The minutes stand before the first ":" (the whole reply when there is
    // none), optionally right-aligned with blanks; they must be digits.
    std::string text(reply);
    // "0045:" gives the minutes "0045", which is 45, and the reply "2700"; " 12:3" gives "12" and
    // "720"; "00045", with no colon, gives 45. A blank inside, as in "1 2:3", fails the digit
    // test.
    std::string minutes = text.substr(0, text.find(':'));
    size_t first = minutes.find_first_not_of(' ');
    if (first == std::string::npos) return rc::BadReply;
    minutes.erase(0, first);
    if (minutes.find_first_not_of("0123456789") != std::string::npos) return rc::BadReply;
    int value = std::stoi(minutes); // five digits at most: no overflow
    SetDecimalReply(m, value * 60);
    return rc::Ok;
}

int LineConditionPollParam::Parse(Message* m, List* events) {
    if (!m) return rc::NullArgument;
    const char* reply = m->GetReply();
    if (IsEmpty(reply)) return rc::ReadFailed;
    // An empty reply is rc::ReadFailed even without an event list; only a usable reply needs one.
    if (!events) return rc::NullArgument;
    int condition = strcmp(reply, "FF") == 0 ? kLineBad : kLineGood;
    SetDecimalReply(m, condition);
    events->Append(new Event(kLineConditionItem, condition));
    return rc::EventsRaised;
}
