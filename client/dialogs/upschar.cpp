/*
 * Builds the UPS characteristics dialog: display-only texts for firmware, serial number and
 * manufacture date, four lists and two filtered fields. After the values load, ApplyRules disables
 * what the unit's family and gate do not allow. OK checks the two filtered fields, pads them to
 * eight characters and writes. It then closes unless the server refuses the group.
 */
#include "client/dialogs/upschar.h"

#include "client/dialogs/combobox.h"
#include "client/dialogs/filteredcontrol.h"
#include "client/dialogs/upsgate.h"

#include <string>

namespace {
// Handed to the UPS id and battery fields as their second filter text, after a null first one.
const char kNotInIds[] = "!#$%&+=?|~*,";
constexpr size_t kFieldWidth = 8;
} // namespace

void XVTUPSCharDialog::ApplyRules() {
    upsgate::GateState state =
        upsgate::ApplyGating(this, {4, 12, 5, 23, 6, 7, 13, 8, 9, 10, 11},
                             {{high_, low_, sensitivity_, rated_, upsId_, battery_},
                              {4, 12, 5, 23, 6, 7, 13, 8, 9},
                              {low_},
                              {5, 23}});
    // Below the full family, the serial and manufacture texts and items 10 and 11 are also
    // disabled, on top of what ApplyGating does.
    if (state.family < upsgate::kFamilyFull) {
        serial_->Disable();
        made_->Disable();
        static const int more[] = {10, 11};
        upsgate::EnableItems(GetWindow(), more, 2, false);
    }
}

void XVTUPSCharDialog::PadField(XVTTextControl* control) {
    // A null or disabled field is left as it is, so gated fields are never rewritten.
    if (!control || !control->IsEnabled()) return;
    std::string text = control->GetText();
    if (text.size() == kFieldWidth) return;
    // Long text is cut to eight characters and short text is padded with blanks, so "AB12" becomes
    // "AB12" followed by four blanks.
    if (text.size() > kFieldWidth) text.resize(kFieldWidth);
    text.append(kFieldWidth - text.size(), ' ');
    control->SetText(text.c_str());
}

long XVTUPSCharDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        const int shown = CtlServerValue | CtlDisplayOnly;
        firmware_ = new XVTTextControl(this, 14, 4, shown);
        high_ = new QorComboBoxControl(this, 17, 25, CtlServerValue, 83);
        low_ = new QorComboBoxControl(this, 18, 26, CtlServerValue, 84);
        sensitivity_ = new QorComboBoxControl(this, 19, 29, CtlServerValue, 86);
        sensitivity_->AddPair("L", "Low");
        sensitivity_->AddPair("M", "Medium");
        sensitivity_->AddPair("H", "High");
        sensitivity_->AddPair("A", "Auto");
        rated_ = new QorComboBoxControl(this, 20, 28, CtlServerValue, 82);
        upsId_ = new XVTFilteredControl(this, 21, 21, CtlServerValue, nullptr, kNotInIds, 8);
        battery_ = new XVTFilteredControl(this, 22, 24, CtlServerValue, nullptr, kNotInIds, 8);
        serial_ = new XVTTextControl(this, 15, 22, shown);
        made_ = new XVTTextControl(this, 16, 23, shown);
        AddControl(firmware_);
        AddControl(high_);
        AddControl(low_);
        AddControl(sensitivity_);
        AddControl(rated_);
        AddControl(upsId_);
        AddControl(battery_);
        AddControl(serial_);
        AddControl(made_);
        LoadValues();
        ApplyRules();
    } else if (ev->type == E_CONTROL) {
        switch (ev->v.ctl.id) {
        case 1:
        // Button 99 runs the same path as OK.
        case 99:
            // The filtered fields are checked before padding, so a refused value is never padded
            // or written and the dialog stays open.
            if (!upsId_->Commit() || !battery_->Commit()) break;
            PadField(upsId_);
            PadField(battery_);
            ApplyChanges();
            if (!GroupRefused()) Close();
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
