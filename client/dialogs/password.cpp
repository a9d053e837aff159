/*
 * Asks for a remote server's password. Creation clears the owner's password and marks the answer
 * as refused. Each edit of field 3 copies the text into a SecretText, cut to the limit. OK, by id
 * 1 or 99, hands it to the owner with the answer accepted. Cancel and close leave it refused, and
 * every path wipes the local copies.
 */
#include "client/dialogs/password.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/editcontrol.h"

XVTGetPasswordDialog::XVTGetPasswordDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

XVTGetPasswordDialog::~XVTGetPasswordDialog() = default;

namespace {
// Overwrites the field's text in place before emptying it, so the kit's
// copy of the password does not linger either.
void ClearField(WINDOW field) {
    // Reading up to 1024 characters takes in the whole field even when it is past the limit, so
    // the overwrite covers all of it.
    std::string shown = dlgtext::Title(field, 1024);
    if (!shown.empty()) xvt_vobj_set_title(field, std::string(shown.size(), ' ').c_str());
    dlgtext::Wipe(shown);
    xvt_vobj_set_title(field, "");
}
} // namespace

void XVTGetPasswordDialog::MaskInput(WINDOW field) {
    std::string shown = dlgtext::Title(field, 1024);
    // A 70-character text is cut to 63, the caret is put at its end, and the note states the limit
    // as less than 64.
    if (shown.size() > static_cast<size_t>(kMaxPassword)) {
        shown.resize(kMaxPassword);
        if (field_) field_->SetText(shown.c_str());
        xvt_ctl_set_text_sel(field, kMaxPassword, kMaxPassword);
        xvt_scr_beep();
        xvt_dm_post_note("Password must be less than %d chars.", kMaxPassword + 1);
    }
    password_.Assign(shown.c_str());
    dlgtext::Wipe(shown);
}

long XVTGetPasswordDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    DialogOwner* owner = GetOwner();
    switch (ev->type) {
    case E_CREATE:
        password_.Assign("");
        // Until OK, the dialogue's answer is no: an earlier yes must not
        // stand for this one.
        if (owner) {
            // The owner's password is emptied too, so a password kept from an earlier prompt is
            // not reused.
            owner->Set(LoginPassword, "");
            owner->Set(PasswordAccepted, "FALSE");
        }
        field_ = std::make_unique<XVTEditTextControl>(this, 3, LoginPassword, CtlDisplayOnly, 127);
        field_->SetText("");
        xvt_scr_set_focus_vobj(field_->GetVobj());
        break;
    case E_CONTROL:
        switch (ev->v.ctl.id) {
        case 3:
            if (!ev->v.ctl.ci.focus_change) MaskInput(ev->v.ctl.ci.win);
            break;
        case 1:
        case 99:
            xvt_scr_set_busy_cursor();
            if (owner) {
                // The answer is set to accepted before the password is handed over. The local copy
                // and the field are then cleared, first in place through ClearField and then
                // through the control.
                owner->Set(PasswordAccepted, "TRUE");
                owner->Set(LoginPassword, password_.c_str());
            }
            password_.Assign("");
            if (field_) {
                ClearField(field_->GetVobj());
                field_->SetText("");
            }
            Close();
            break;
        case 2:
            password_.Assign("");
            if (field_) ClearField(field_->GetVobj());
            Close();
            if (owner) owner->Set(PasswordAccepted, "FALSE");
            break;
        default:
            break;
        }
        break;
    case E_CLOSE:
        password_.Assign("");
        if (owner) owner->Set(PasswordAccepted, "FALSE");
        break;
    default:
        break;
    }
    return 0;
}
