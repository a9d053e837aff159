/*
 * Edits the UPS and modem communications settings. The dialog has two radio groups, two editable
 * port lists and a speed list whose choices come from owner lists, plus a modem text field. OK
 * checks the text, the port lengths and that the ports differ, then writes and reports by the
 * result. Success warns that a restart is needed and closes; a port error names the UPS port and
 * keeps the dialog open with focus on that port.
 */
#include "client/dialogs/upscomm.h"

#include "client/dialogs/combobox.h"
#include "client/dialogs/editcombo.h"
#include "client/dialogs/editcontrol.h"
#include "client/dialogs/radiocontrol.h"

#include <cstring>

namespace {
// Room of a port text: 80 characters.
constexpr size_t kPortRoom = 81;
// Ports longer than 80 characters are refused before writing; kPortRoom adds one byte for the
// terminator.
constexpr int kPortLength = 80;

// Reads a choice list from the owner into a 1024-byte buffer. With no owner, the list is empty.
std::string OwnerList(DialogOwner* owner, int code) {
    char list[1024] = "";
    if (owner) owner->Get(code, list, sizeof list);
    return list;
}
} // namespace

long XVTUpsCommDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        static const int signallingIds[] = {5, 6};
        static const int diallingIds[] = {9, 10};
        signalling_ = new XVTRadioButtonControl(this, signallingIds, 2, SignallingMode, CtlServerValue, "Simple,Smart");
        upsPort_ = new QorEditComboBoxControl(this, 8, UpsPortName, CtlServerValue, 0);
        upsPort_->SetChoices(OwnerList(GetOwner(), UpsPortChoices).c_str());
        dialling_ = new XVTRadioButtonControl(this, diallingIds, 2, ModemDialType, CtlServerValue, "Pulse,Tone");
        modemPort_ = new QorEditComboBoxControl(this, 12, ModemPortName, CtlServerValue, 0);
        modemPort_->SetChoices(OwnerList(GetOwner(), ModemPortChoices).c_str());
        modemText_ = new XVTEditTextControl(this, 14, ModemText, CtlServerValue, 127);
        speed_ = new QorComboBoxControl(this, 16, ModemSpeed, CtlServerValue, 0);
        speed_->SetChoices(OwnerList(GetOwner(), ModemSpeedChoices).c_str());
        AddControl(signalling_);
        AddControl(upsPort_);
        AddControl(dialling_);
        AddControl(modemPort_);
        AddControl(modemText_);
        AddControl(speed_);
        LoadValues();
    } else if (ev->type == E_CONTROL) {
        int id = ev->v.ctl.id;
        // Buttons 5 and 6 belong to the signalling group and 9 and 10 to dialling. Select checks
        // the clicked button and clears its partner.
        if (id == 5 || id == 6) {
            signalling_->Select(id);
        } else if (id == 9 || id == 10) {
            dialling_->Select(id);
        } else if (id == 1) {
            OnOk();
        } else if (id == 2) {
            Close();
        }
    }
    return 0;
}

int XVTUpsCommDialog::CheckPorts() {
    char ups[kPortRoom] = "", modem[kPortRoom] = "";
    upsPort_->GetValue(ups, sizeof ups);
    modemPort_->GetValue(modem, sizeof modem);
    // The comparison is exact, case included, so "ttyS0" and "ttys0" count as different ports.
    if (std::strcmp(ups, modem) != 0) return 1;
    xvt_dm_post_error("UPS Communications port and Modem Communications port must differ");
    return 0;
}

void XVTUpsCommDialog::OnOk() {
    // The checks stop at the first failure and leave the dialog open without writing.
    if (!modemText_->Commit() || !modemPort_->CheckLength(kPortLength) || !upsPort_->CheckLength(kPortLength) ||
        !CheckPorts())
        return;
    int result = ApplyChanges();
    char port[kPortRoom] = "";
    // The port is read after ApplyChanges, so the error messages name the port that was just
    // written.
    upsPort_->GetValue(port, sizeof port);
    switch (result) {
    case rc::Ok:
        xvt_dm_post_warning(
            "These changes will not take effect until you restart the ups daemon and the xpelorin client.");
        Close();
        break;
    // Both port errors put the focus on the UPS port, not the modem port, and keep the dialog
    // open.
    case rc::OpenFailed:
        xvt_dm_post_error("Error Occurred Opening Port [%s]\nCheck That This Is A Valid Serial Port", port);
        xvt_scr_set_focus_vobj(upsPort_->GetVobj());
        break;
    case rc::UnknownItem:
        xvt_dm_post_error("Port [%s] Is Not Configured Properly\nRefer To Pelorin PLUS Manual For Proper Settings",
                          port);
        xvt_scr_set_focus_vobj(upsPort_->GetVobj());
        break;
    default:
        break; // stays open
    }
}
