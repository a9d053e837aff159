/*
 * Builds the environmental monitor's controls on creation and loads their server values; each
 * threshold field and each contact's state and text stay enabled only while their check box is
 * ticked. OK commits every threshold field before applying the changes, and closes unless the
 * server refused the group.
 */
#include "client/dialogs/gaugel.h"

#include "client/dialogs/checkbox.h"
#include "client/dialogs/combobox.h"
#include "client/dialogs/editcontrol.h"
#include "client/dialogs/numbercontrol.h"
#include "client/dialogs/textcontrol.h"
#include "client/dialogs/upsgate.h"

namespace {
// Threshold rows: check box, number field, its unit label; items.
struct Row {
    int box, field, unit, boxCode, code;
};
const Row kRows[] = {
    {7, 8, 29, 1010, 1003},
    {9, 10, 30, 1011, 1004},
    {11, 12, 31, 1012, 1005},
    {13, 14, 32, 1013, 1006},
};
// The degree sign in ISO 8859-1, then C.
const char kCelsius[] = "\xB0"
                        "C";

void EnableControl(XVTControl* c, bool on) {
    if (on)
        c->Enable();
    else
        c->Disable();
}
} // namespace

void XVTGaugelDialog::UpdateControls() {
    for (int i = 0; i < kThresholds; ++i) {
        bool on = thresholdBox_[i]->IsChecked();
        EnableControl(threshold_[i], on);
        // The unit label has no control object here, so it is enabled by its id.
        upsgate::EnableItems(GetWindow(), &kRows[i].unit, 1, on);
    }
    for (int i = 0; i < kContacts; ++i) {
        bool on = contactBox_[i]->IsChecked();
        EnableControl(contactState_[i], on);
        EnableControl(contactText_[i], on);
    }
}

long XVTGaugelDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        AddControl(new XVTTextControl(this, 4, 1028, CtlServerValue | CtlDisplayOnly));
        for (int i = 0; i < kThresholds; ++i) {
            thresholdBox_[i] =
                new XVTCheckBoxControl(this, kRows[i].box, kRows[i].boxCode, CtlServerValue);
            threshold_[i] =
                new XVTNumberControl(this, kRows[i].field, kRows[i].code, CtlServerValue, 0, 99, 6);
            AddControl(thresholdBox_[i]);
            AddControl(threshold_[i]);
        }
        // Only labels 29 and 30 get the Celsius text.
        xvt_vobj_set_title(xvt_win_get_ctl(win, 29), kCelsius);
        xvt_vobj_set_title(xvt_win_get_ctl(win, 30), kCelsius);
        for (int i = 0; i < kContacts; ++i) {
            int n = i + 1;
            // Contact n uses ids 14+3n to 16+3n: contact 1 gets 17, 18, 19 and contact 4 gets 26,
            // 27, 28, which match the check box cases below.
            contactBox_[i] = new XVTCheckBoxControl(this, 14 + 3 * n, 1021 + n, CtlServerValue);
            auto* state = new QorComboBoxControl(this, 15 + 3 * n, 1013 + n, CtlServerValue, 0);
            state->SetChoices("Open,Closed");
            contactState_[i] = state;
            contactText_[i] =
                new XVTEditTextControl(this, 16 + 3 * n, 1017 + n, CtlServerValue, 50);
            AddControl(contactBox_[i]);
            AddControl(contactState_[i]);
            AddControl(contactText_[i]);
        }
        // Loading follows the adding of every control, and the enabling follows the loaded check
        // boxes.
        LoadValues();
        UpdateControls();
    } else if (ev->type == E_CONTROL) {
        int id = ev->v.ctl.id;
        switch (id) {
        case 1: {
            bool ok = true;
            // The first failing field stops the loop; a beep follows and nothing is applied.
            for (int i = 0; i < kThresholds && ok; ++i)
                ok = threshold_[i]->Commit() != 0;
            if (!ok) {
                xvt_scr_beep();
                break;
            }
            ApplyChanges();
            // When the server refused the group, the dialog stays open.
            if (!GroupRefused()) Close();
            break;
        }
        case 2:
            Close();
            break;
        case 7:
        case 9:
        case 11:
        case 13:
        case 17:
        case 20:
        case 23:
        case 26:
            // Flips the box, then enables or disables its row to match.
            static_cast<XVTCheckBoxControl*>(FindControl(id))->Toggle();
            UpdateControls();
            break;
        default:
            break;
        }
    }
    return 0;
}
