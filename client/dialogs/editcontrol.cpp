/*
 * Keeps lastValid_ as the last text that passed Validate, seeded from the control's initial title.
 * Typing checks the whole shown text each time and restores lastValid_ on refusal. SetText refuses
 * before it touches the control, and Commit only reports whether the shown text still passes.
 * Every temporary copy of field text is wiped.
 */
#include "client/dialogs/editcontrol.h"

#include "client/dialogs/dlgtext.h"

#include <cstring>

namespace {
// Room of a typing check's read: longer than any field takes.
constexpr int kReadRoom = 1024;
} // namespace

XVTEditTextControl::XVTEditTextControl(XVTDialog* dialog, int id, int code, int flags, int maxLength)
    : XVTTextControl(dialog, id, code, flags), maxLength_(maxLength) {
    lastValid_.reserve(dlgtext::kTitleRoom);
    std::string title = dlgtext::Title(GetVobj());
    if (!title.empty()) dlgtext::Replace(lastValid_, title.c_str());
    dlgtext::Wipe(title);
}

XVTEditTextControl::~XVTEditTextControl() { dlgtext::Wipe(lastValid_); }

std::string XVTEditTextControl::ShownText() const { return dlgtext::Title(GetVobj(), kReadRoom); }

bool XVTEditTextControl::Validate(const char* text, int) {
    if (!text) return true;
    if (!dlgtext::IsFieldText(text)) return false;
    size_t n = std::strlen(text);
    // A read that fills kReadRoom - 1 characters may have been cut, so it counts as too long: 1023
    // characters fail even when there is no limit.
    if (n >= static_cast<size_t>(kReadRoom - 1)) return false;
    return maxLength_ <= 0 || n <= static_cast<size_t>(maxLength_);
}

int XVTEditTextControl::SetText(const char* text) {
    // A refused text leaves both the control and lastValid_ unchanged.
    if (!Validate(text, ValidateOnSet)) return rc::InvalidValue;
    dlgtext::Replace(lastValid_, text ? text : "");
    return XVTTextControl::SetText(text ? text : "");
}

void XVTEditTextControl::RestoreText() {
    xvt_vobj_set_title(GetVobj(), lastValid_.c_str());
    int n = static_cast<int>(lastValid_.size());
    xvt_ctl_set_text_sel(GetVobj(), n, n);
}

int XVTEditTextControl::SetMaxLength(int n) {
    int old = maxLength_;
    maxLength_ = n;
    return old;
}

int XVTEditTextControl::OnControlEvent(EVENT* ev) {
    if (ev && ev->type == E_CONTROL && ev->v.ctl.ci.focus_change) return rc::Ok;
    std::string text = ShownText();
    if (Validate(text.c_str(), ValidateOnKey)) {
        dlgtext::Replace(lastValid_, text.c_str());
        SetChanged(1);
    } else {
        RestoreText();
        xvt_scr_beep();
    }
    dlgtext::Wipe(text);
    return rc::Ok;
}

int XVTEditTextControl::Commit() {
    std::string text = ShownText();
    bool ok = Validate(text.c_str(), ValidateOnSet);
    dlgtext::Wipe(text);
    return ok ? 1 : 0;
}
