/*
 * An editable drop-down built on the list box. Values from code or the server go through the
 * list's SetValue and then show translated in the edit text. Each edit is checked with
 * IsFieldText, and lastGood_ keeps the last text that passed, which a refused edit restores.
 * Choice lists can arrive as a comma list under a second code, registered when the control is
 * built.
 */
#include "client/dialogs/editcombo.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/xvtdialog.h"
#include "foundation/event.h"

#include <cstring>

QorEditComboBoxControl::QorEditComboBoxControl(XVTDialog* dialog, int id, int code, int flags, int choicesCode)
    : QorListBoxControl(dialog, id, code, flags), choicesCode_(choicesCode) {
    // Registration happens only for a server-valued control that has a nonzero choices code and a
    // dialog.
    if (choicesCode_ != 0 && (flags & CtlServerValue) && dialog) dialog->Register(choicesCode_, this);
}

QorEditComboBoxControl::~QorEditComboBoxControl() { dlgtext::Wipe(lastGood_); }

int QorEditComboBoxControl::SetChoices(const char* list) {
    // Each name is translated once, by AddItem: a value shows its pair's
    // text and stays the value.
    for (const std::string& name : dlgtext::Split(list)) AddItem(name.c_str(), 0);
    return rc::Ok;
}

int QorEditComboBoxControl::Update(Event* event) {
    if (!event) return rc::Ok;
    if (choicesCode_ != 0 && event->GetCode() == choicesCode_) {
        SetChoices(event->GetValue());
        // After the entries are rebuilt, a kept value is set again so the edit text shows its
        // translation among them.
        if (HasKept()) SetValue(Kept());
    } else if (event->GetCode() == GetCode()) {
        SetValue(event->GetValue());
    }
    return rc::Ok;
}

int QorEditComboBoxControl::SetValue(const char* text) {
    if (!text) return rc::Ok;
    QorListBoxControl::SetValue(text);
    std::string shown = Translate(text);
    // A translation the link would refuse is shown as empty, and the empty text becomes the last
    // good text.
    if (!dlgtext::IsFieldText(shown.c_str())) shown.clear();
    xvt_vobj_set_title(GetVobj(), shown.c_str());
    dlgtext::Replace(lastGood_, shown.c_str());
    return rc::Ok;
}

int QorEditComboBoxControl::OnControlEvent(EVENT* ev) {
    // Focus changes carry no edit, so they neither mark a change nor trigger the check.
    if (ev && ev->type == E_CONTROL && ev->v.ctl.ci.focus_change) return rc::Ok;
    std::string text = dlgtext::Title(GetVobj(), 1024);
    if (dlgtext::IsFieldText(text.c_str())) {
        dlgtext::Replace(lastGood_, text.c_str());
        SetChanged(1);
    } else {
        xvt_vobj_set_title(GetVobj(), lastGood_.c_str());
        int n = static_cast<int>(lastGood_.size());
        // The caret goes after the restored text, at 5 for a last good text of "admin".
        xvt_ctl_set_text_sel(GetVobj(), n, n);
        xvt_scr_beep();
    }
    return rc::Ok;
}

int QorEditComboBoxControl::GetSelectedText(char* out, size_t size) {
    std::string title = dlgtext::Title(GetVobj(), kTextRoom);
    return dlgtext::Copy(out, size, Translate(title.c_str()).c_str());
}

int QorEditComboBoxControl::SelectText(const char* text) {
    if (!text) return rc::ListFull;
    for (QorListObj* e = FirstItem(); e; e = NextItem())
        if (dlgtext::SameText(e->GetText(), text) || dlgtext::SameText(e->GetDisplay(), text)) return rc::Ok;
    return AddItem(text, 0);
}

int QorEditComboBoxControl::CheckLength(int n) {
    if (!IsEnabled()) return 1;
    char value[kTextRoom] = "";
    GetSelectedText(value, sizeof value);
    // A negative limit counts as 0, so then any nonempty text fails.
    if (std::strlen(value) <= static_cast<size_t>(n < 0 ? 0 : n)) return 1;
    xvt_ctl_set_text_sel(GetVobj(), 0, 32767);
    xvt_dm_post_error("String may not exceed %d characters.", n);
    return 0;
}
