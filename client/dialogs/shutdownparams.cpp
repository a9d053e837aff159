/*
 * Builds the shutdown-delay field and the turn-off list on creation, and restricts the turn-off
 * choice for limited units. Button 3 writes both values and then tells the owner to start a
 * shutdown.
 */
#include "client/dialogs/shutdownparams.h"

#include "client/dialogs/combobox.h"
#include "client/dialogs/integercontrol.h"
#include "client/dialogs/upsgate.h"

#include <cstdio>

long XVTShutdownParametersDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        delay_ = new XVTIntegerControl(this, 6, 8001, CtlServerValue, 0, 9999, 4);
        turnOff_ = new QorComboBoxControl(this, 7, 32, CtlServerValue, 89);
        AddControl(delay_);
        AddControl(turnOff_);
        LoadValues();
        // A family below kFamilyFull or a closed gate sends the turn-off list through ForceTwenty
        // and disables items 9 and 5.
        if (upsgate::Family(GetOwner()) < upsgate::kFamilyFull || !upsgate::GateOpen(GetOwner())) {
            upsgate::ForceTwenty(turnOff_);
            static const int items[] = {9, 5};
            upsgate::EnableItems(win, items, 2, false);
        }
    } else if (ev->type == E_CONTROL) {
        switch (ev->v.ctl.id) {
        // OK and Cancel both close without writing; only button 3 sends the values.
        case 1:
        case 2:
            Close();
            break;
        case 3: {
            // An unchecked delay would start the shutdown with a value the
            // operator never meant; it is checked first like every field.
            if (!delay_->Commit()) break;
            ApplyChanges();
            // When the server refuses the group, nothing is started and the dialog stays open.
            if (GroupRefused()) break;
            DialogOwner* owner = GetOwner();
            if (owner) {
                owner->Set(8409, "");
                char now[16];
                // 8409 is cleared first, then 8401 receives the number 8402 as text.
                std::snprintf(now, sizeof now, "%d", 8402);
                owner->Set(8401, now);
            }
            Close();
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
