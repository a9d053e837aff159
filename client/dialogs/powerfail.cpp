/*
 * Shows the UPS power-fail parameters. Creation makes the run-time check box and five combo boxes,
 * loads their values and then applies the gating rules. upsgate::ApplyGating decides from the UPS
 * family which of controls 3 to 11 and which combos stay usable. The run-time box is also locked
 * unless the owner answers yes for value 120, and a locked state forces the delay combo through
 * ForceTwenty. OK, by id 1 or 99, applies the changes and closes unless the server refuses them.
 */
#include "client/dialogs/powerfail.h"

#include "client/dialogs/checkbox.h"
#include "client/dialogs/combobox.h"
#include "client/dialogs/upsgate.h"

void XVTPowerFailParamDialog::ApplyRules() {
    upsgate::GateState state = upsgate::ApplyGating(this, {3, 4, 5, 6, 7, 8, 9, 10, 11},
                                                    {{option_, capacity_, turnOn_, alarm_},
                                                     {3, 9, 5, 10, 6, 11, 7, 4, 8},
                                                     {capacity_},
                                                     {6, 11}});
    if (state.family < upsgate::kFamilyBasic || !upsgate::IsYes(GetOwner(), 120))
        runtime_->Disable();
    if (state.locked) upsgate::ForceTwenty(delay_);
}

long XVTPowerFailParamDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        runtime_ = new XVTCheckBoxControl(this, 17, 105, CtlServerValue);
        option_ = new QorComboBoxControl(this, 12, 8020, CtlServerValue, 87);
        delay_ = new QorComboBoxControl(this, 13, 32, CtlServerValue, 89);
        capacity_ = new QorComboBoxControl(this, 15, 27, CtlServerValue, 85);
        turnOn_ = new QorComboBoxControl(this, 14, 33, CtlServerValue, 90);
        alarm_ = new QorComboBoxControl(this, 16, 31, CtlServerValue, 88);
        alarm_->AddPair("N", "Never Beep");
        alarm_->AddPair("L", "At Low Battery");
        alarm_->AddPair("T", "Power Fail + 30");
        alarm_->AddPair("0", "Power Fail");
        AddControl(runtime_);
        AddControl(option_);
        AddControl(delay_);
        AddControl(capacity_);
        AddControl(turnOn_);
        AddControl(alarm_);
        LoadValues();
        // The rules run after LoadValues, so the loaded values do not undo the disabling or the
        // forced delay.
        ApplyRules();
    } else if (ev->type == E_CONTROL) {
        switch (ev->v.ctl.id) {
        case 1:
        case 99:
            ApplyChanges();
            // A refused group keeps the dialog open with the edits still shown.
            if (!GroupRefused()) Close();
            break;
        case 2:
            Close();
            break;
        case 17:
            runtime_->Toggle();
            break;
        default:
            break;
        }
    }
    return 0;
}
