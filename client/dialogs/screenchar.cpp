/*
 * Sets up the client's screen settings dialog. On creation it makes the units, bar-graph and sound
 * controls, fills the bar-graph list by the family number the owner reports under code 107, loads
 * the stored values, and enables the two lists only for families 7016 to 7018. OK writes through
 * ApplyChanges, which then sends the owner one event per changed list, and closes.
 */
#include "client/dialogs/screenchar.h"

#include "client/dialogs/checkbox.h"
#include "client/dialogs/combobox.h"
#include "client/dialogs/dlgtext.h"
#include "foundation/event.h"

#include <cstdlib>

namespace {
// Models whose first two characters are at most these offer no capacity
// bar graph.
bool OffersCapacity(DialogOwner* owner) {
    char model[32] = "";
    // No owner, a failed read or an empty model means no capacity entry.
    if (!owner || owner->Get(4, model, sizeof model) != rc::Ok || model[0] == '\0') return false;
    // The second character is compared as a byte: "3B" and "3C" give false, while "3D" gives true.
    // A one-character model "3" also gives false, since its terminator is below 'C'.
    if (model[0] == '3' && model[1] <= 'C') return false;
    if (model[0] == '6' && model[1] <= 'G') return false;
    return true;
}
} // namespace

long XVTScreenCharDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        units_ = new QorComboBoxControl(this, 5, TemperatureUnits, CtlLocalValue, 0);
        bars_ = new QorComboBoxControl(this, 6, BarGraphType, CtlLocalValue, 0);
        sound_ = new XVTCheckBoxControl(this, 7, SoundEffects, CtlLocalValue);
        AddControl(units_);
        AddControl(bars_);
        AddControl(sound_);
        units_->AddItem("Celsius", 0);
        units_->AddItem("Fahrenheit", 0);
        char text[16] = "";
        if (GetOwner()) GetOwner()->Get(107, text, sizeof text);
        // An unread or non-numeric text gives 0, which matches no branch. The bar-graph list then
        // stays empty and both lists end up disabled.
        int family = std::atoi(text);
        if (family == 7016) {
            bars_->AddItem("Battery Voltage", 0);
            if (OffersCapacity(GetOwner())) bars_->AddItem("Battery Capacity", 0);
        } else if (family == 7017 || family == 7018) {
            bars_->AddItem("Battery Voltage", 0);
            bars_->AddItem("Battery Capacity", 0);
            bars_->AddItem("Run Time Remaining", 0);
        }
        LoadValues();
        if (family >= 7016 && family <= 7018) {
            bars_->Enable();
            units_->Enable();
        } else {
            bars_->Disable();
            units_->Disable();
        }
    } else if (ev->type == E_CONTROL) {
        switch (ev->v.ctl.id) {
        case 7:
            // The dialog flips this checkbox itself on each click.
            sound_->Toggle();
            break;
        case 1:
            // Closes whatever ApplyChanges returns.
            ApplyChanges();
            Close();
            break;
        case 2:
            Close();
            break;
        default:
            break;
        }
    }
    return 0;
}

int XVTScreenCharDialog::ApplyChanges() {
    int result = XVTDialog::ApplyChanges();
    DialogOwner* owner = GetOwner();
    // Only a list the user changed raises an event, and only when there is an owner. The event
    // carries the list's text value.
    if (units_->IsChanged() && owner) {
        char value[dlgtext::kValueRoom] = "";
        units_->GetValue(value, sizeof value);
        Event event(TemperatureUnitsChanged, value);
        owner->Update(&event);
    }
    if (bars_->IsChanged() && owner) {
        char value[dlgtext::kValueRoom] = "";
        bars_->GetValue(value, sizeof value);
        Event event(BarGraphTypeChanged, value);
        owner->Update(&event);
    }
    return result;
}
