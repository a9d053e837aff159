/*
 * A radio group keeps three lists side by side: the button ids, their kit windows looked up once
 * at construction, and the names split from one list. They share positions, so SetValue maps a
 * name to an id and GetValue maps the checked position back to a name. Select checks one button
 * among the group's windows.
 */
#include "client/dialogs/radiocontrol.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/xvtdialog.h"

#include <strings.h>

XVTRadioButtonControl::XVTRadioButtonControl(XVTDialog* dialog, const int* ids, int count, int code, int flags,
                                             const char* names)
    : XVTButtonControl(dialog, 0, code, flags), names_(dlgtext::Split(names)) {
    // A null ids array gives an empty group. With no dialog each button window is NULL_WIN, so the
    // positions of ids_ and buttons_ still line up.
    for (int i = 0; ids && i < count; ++i) {
        ids_.push_back(ids[i]);
        buttons_.push_back(dialog ? xvt_win_get_ctl(dialog->GetWindow(), ids[i]) : NULL_WIN);
    }
}

bool XVTRadioButtonControl::OwnsButton(int id) const {
    for (int i : ids_)
        if (i == id) return true;
    return false;
}

void XVTRadioButtonControl::Select(int id) {
    for (size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] == id) {
            // Passes the whole group's windows so the kit clears the others as it checks this one.
            xvt_ctl_check_radio_button(buttons_[i], buttons_.data(), static_cast<int>(buttons_.size()));
            break;
        }
    }
    // This runs even when the id is not in the group, so the group is marked changed either way.
    SetChanged(1);
}

int XVTRadioButtonControl::SetValue(const char* text) {
    if (!text) return rc::Ok;
    for (size_t i = 0; i < names_.size(); ++i) {
        // Case does not matter: with names "Simple,Smart", the text "smart" matches position 1 and
        // selects the second id.
        if (strcasecmp(names_[i].c_str(), text) == 0) {
            if (i < ids_.size()) Select(ids_[i]);
            break;
        }
    }
    return rc::Ok;
}

int XVTRadioButtonControl::GetSelectedIndex() const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (xvt_ctl_is_checked(buttons_[i])) return static_cast<int>(i);
    return -1;
}

int XVTRadioButtonControl::GetSelectedId() const {
    int i = GetSelectedIndex();
    return i < 0 ? -1 : ids_[static_cast<size_t>(i)];
}

int XVTRadioButtonControl::GetValue(char* out, size_t size) {
    int i = GetSelectedIndex();
    // When no button is checked, position 0 is used, which gives the first name. A group with no
    // names yields an empty string.
    size_t at = i < 0 ? 0 : static_cast<size_t>(i);
    return dlgtext::Copy(out, size, at < names_.size() ? names_[at].c_str() : "");
}

void XVTRadioButtonControl::Enable() {
    for (WINDOW b : buttons_) xvt_vobj_set_enabled(b, TRUE);
}

void XVTRadioButtonControl::Disable() {
    for (WINDOW b : buttons_) xvt_vobj_set_enabled(b, FALSE);
}
