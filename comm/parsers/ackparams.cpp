/*
 * Each AckRule is answered from its kTables row, found by a linear search. ParseAcknowledgement
 * tries the empty test, then the listed answers in order, then falls back to the row's otherwise
 * result. AcknowledgementReplyLength hands the row's length to the descriptor's constructor.
 */
#include "comm/parsers/ackparams.h"

#include "comm/protocols/upsidentity.h"

#include <cstring>

namespace {
struct Answer {
    // Unused answer slots are written {}, which leaves reply null and ends the scan.
    const char* reply; // null ends the list
    int result;
};

struct AckTable {
    AckRule rule;
    int replyLength;
    int emptyResult; // result of an empty reply; -1: no empty test
    // Three slots fit the longest list, which is BatteryCalibration's.
    Answer answers[3];
    int otherwise; // result of a reply none of the answers match
};

// Answers are tested in order; the empty test, where there is one, first.
const AckTable kTables[] = {
    {AckRule::SmartMode, 2, rc::ReadFailed, {{"SM", rc::Ok}, {}, {}}, rc::NotSmartMode},
    {AckRule::LightsTest, 2, rc::ReadFailed, {{"OK", rc::Ok}, {}, {}}, rc::LightsTestFailed},
    {AckRule::TurnOffAfterDelay, 2, -1, {{"NA", rc::TurnOffDelayRefused}, {}, {}}, rc::Ok},
    {AckRule::Shutdown, 2, -1, {{"OK", rc::Ok}, {"NA", rc::ShutdownRefused}, {}}, rc::Ok},
    {AckRule::SimulatePowerFailure, 2, rc::ReadFailed, {{"OK", rc::Ok}, {"NA", rc::SimulationRefused}, {}}, rc::Ok},
    {AckRule::BatteryTest, 2, -1, {{"NA", rc::SelfTestRefused}, {}, {}}, rc::Ok},
    {AckRule::TurnOffUps, 2, -1, {{"NA", rc::ReadFailed}, {}, {}}, rc::Ok},
    {AckRule::ShutdownWakeup, 2, -1, {{"NA", rc::ReadFailed}, {}, {}}, rc::Ok},
    {AckRule::BatteryCalibration, 2, rc::ReadFailed,
     {{"OK", rc::Ok}, {"NO", rc::CalibrationNo}, {"NA", rc::CalibrationRefused}}, rc::Ok},
    {AckRule::BypassMode, 2, rc::ReadFailed, {{"BYP", rc::Ok}, {"INV", rc::Ok}, {}}, rc::NullName},
    {AckRule::Decrement, 0, rc::ReadFailed, {{}, {}, {}}, rc::Ok},
    {AckRule::Copyright, 8, rc::ReadFailed, {{kUpsIdentityText, rc::Ok}, {}, {}}, rc::IdentityMismatch},
    {AckRule::UpsId, 8, -1, {{}, {}, {}}, rc::Ok},
    {AckRule::BatteryReplaceDate, 8, -1, {{}, {}, {}}, rc::Ok},
};

const AckTable& TableOf(AckRule rule) {
    for (const AckTable& t : kTables)
        if (t.rule == rule) return t;
    return kTables[0]; // unreachable: every rule has a row
}
} // namespace

int ParseAcknowledgement(AckRule rule, const char* reply) {
    const AckTable& t = TableOf(rule);
    if (!reply) reply = "";
    // Without an empty test, an empty reply runs through the answers and usually ends at
    // otherwise: Shutdown with "" gives rc::Ok. Decrement, which has no answers, gives
    // rc::ReadFailed for "" and rc::Ok for anything else. UpsId gives rc::Ok even for "".
    if (t.emptyResult >= 0 && !*reply) return t.emptyResult;
    for (const Answer& a : t.answers) {
        if (!a.reply) break;
        if (strcmp(reply, a.reply) == 0) return a.result;
    }
    return t.otherwise;
}

// Decrement's 0 lets SmartPollParam take a reply of any length.
int AcknowledgementReplyLength(AckRule rule) { return TableOf(rule).replyLength; }
