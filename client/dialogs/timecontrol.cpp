/*
 * Builds a time of day from three owned controls: two integer fields and a two-button radio group.
 * Each part has code 0, so only this control is written under its code. SetValue splits the text
 * onto the parts and GetValue formats them back, while Enable, Disable and IsChanged cover all
 * three.
 */
#include "client/dialogs/timecontrol.h"

#include "client/dialogs/dlgtext.h"

#include <cstdio>
#include <cstdlib>
#include <string>

QorTimeControl::QorTimeControl(XVTDialog* dialog, int firstId, int code, int flags)
    : XVTControl(dialog, firstId, code, flags), first_(firstId) {
    // Made after the time control, the hour field takes window n's events.
    hour_ = std::make_unique<XVTIntegerControl>(dialog, firstId, 0, CtlServerValue, 1, 12, 2);
    // The minute takes firstId + 1, and AM and PM are firstId + 2 and + 3. These are the ids
    // OwnsId matches and SelectAmPm receives.
    minute_ = std::make_unique<XVTIntegerControl>(dialog, firstId + 1, 0, CtlServerValue, 0, 59, 2);
    const int ids[2] = {firstId + 2, firstId + 3};
    ampm_ = std::make_unique<XVTRadioButtonControl>(dialog, ids, 2, 0, CtlServerValue, "AM,PM");
}

QorTimeControl::~QorTimeControl() = default;

void QorTimeControl::Enable() {
    hour_->Enable();
    minute_->Enable();
    ampm_->Enable();
    SetEnabledFlag(1);
}

void QorTimeControl::Disable() {
    hour_->Disable();
    minute_->Disable();
    ampm_->Disable();
    SetEnabledFlag(0);
}

// The hour is checked first; when it fails, the minute is not checked. The AM/PM group is never
// checked.
int QorTimeControl::Commit() { return hour_->Commit() && minute_->Commit() ? 1 : 0; }

int QorTimeControl::SetValue(const char* text) {
    if (!text) return rc::Ok;
    std::string t = text;
    size_t colon = t.find(':');
    std::string hour = t.substr(0, colon);
    hour_->SetText(hour.c_str());
    // For "7:05 pm", the hour gets "7" and the rest is "05 pm". That gives the minute "05" and the
    // third part "pm", whose 'p' selects first_ + 3, which is PM. Text with no colon sets only the
    // hour.
    if (colon == std::string::npos) return rc::Ok;
    std::string rest = t.substr(colon + 1);
    size_t blank = rest.find(' ');
    std::string minute = rest.substr(0, blank);
    minute_->SetText(minute.c_str());
    if (blank == std::string::npos) return rc::Ok;
    std::string third = rest.substr(blank + 1);
    size_t start = third.find_first_not_of(' ');
    if (start == std::string::npos) return rc::Ok;
    // Only a leading 'a' or 'A' picks AM; any other first character picks PM.
    SelectAmPm(third[start] == 'a' || third[start] == 'A' ? first_ + 2 : first_ + 3);
    return rc::Ok;
}

int QorTimeControl::GetValue(char* out, size_t size) {
    std::string h = hour_->GetText(), m = minute_->GetText();
    char ampm[8] = "AM";
    ampm_->GetValue(ampm, sizeof ampm);
    char text[32];
    // Hour "7", minute "5" and PM checked format as "07:05 PM". A non-numeric field reads as 0
    // through atoi.
    std::snprintf(text, sizeof text, "%02d:%02d %s", h.empty() ? 1 : std::atoi(h.c_str()),
                  m.empty() ? 0 : std::atoi(m.c_str()), ampm);
    return dlgtext::Copy(out, size, text);
}

bool QorTimeControl::IsChanged() const {
    // A change in any part counts as a change of the whole time.
    return XVTControl::IsChanged() || hour_->IsChanged() || minute_->IsChanged() || ampm_->IsChanged();
}

void QorTimeControl::SelectAmPm(int id) { ampm_->Select(id); }
