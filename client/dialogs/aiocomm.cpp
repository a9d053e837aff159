/*
 * Builds the AIO port dialog on E_CREATE. Both hardware combos get the same seven fixed pairs and
 * the same server list of choices. The speed combo is filled from a second server list. On OK (id
 * 1 or 99), the four integer parameters are committed in order, stopping at the first failure.
 * Changes are then applied, and the dialog closes only if the group was not refused.
 */
#include "client/dialogs/aiocomm.h"

#include "client/dialogs/combobox.h"
#include "client/dialogs/editcombo.h"
#include "client/dialogs/editcontrol.h"
#include "client/dialogs/integercontrol.h"
#include "client/dialogs/radiocontrol.h"

namespace {
const char* const kHardware[][2] = {
    {"1", "COM Port"},          {"2", "Artic Card"},        {"3", "WNIM Card"},
    {"4", "NEC COMx Port"},     {"5", "Fujitsu COMx Port"}, {"6", "Panasonic COMx Port"},
    {"7", "Toshiba COMx Port"},
};
// The largest 32-bit signed value, used as the upper bound of every port parameter.
constexpr long kParamMax = 2147483647L;

void AddHardware(QorEditComboBoxControl* combo, const char* choices) {
    for (const auto& pair : kHardware) combo->AddPair(pair[0], pair[1]);
    combo->SetChoices(choices);
}
} // namespace

long XVTAIOCommDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        static const int signallingIds[] = {3, 4};
        static const int diallingIds[] = {8, 9};
        char choices[1024] = "";
        // Without an owner, or on a failed Get, the choices stay empty.
        if (GetOwner()) GetOwner()->Get(PortHardwareChoices, choices, sizeof choices);
        char speeds[1024] = "";
        if (GetOwner()) GetOwner()->Get(ModemSpeedChoices, speeds, sizeof speeds);
        signalling_ = new XVTRadioButtonControl(this, signallingIds, 2, SignallingMode, CtlServerValue, "Simple,Smart");
        upsHardware_ = new QorEditComboBoxControl(this, 5, UpsPortHardware, CtlServerValue, 0);
        AddHardware(upsHardware_, choices);
        upsParam1_ = new XVTIntegerControl(this, 6, UpsPortParam1, CtlServerValue, 0, kParamMax, 127);
        upsParam2_ = new XVTIntegerControl(this, 7, UpsPortParam2, CtlServerValue, 0, kParamMax, 127);
        dialling_ = new XVTRadioButtonControl(this, diallingIds, 2, ModemDialType, CtlServerValue, "Pulse,Tone");
        modemHardware_ = new QorEditComboBoxControl(this, 10, ModemPortHardware, CtlServerValue, 0);
        AddHardware(modemHardware_, choices);
        modemParam1_ = new XVTIntegerControl(this, 11, ModemPortParam1, CtlServerValue, 0, kParamMax, 127);
        modemParam2_ = new XVTIntegerControl(this, 12, ModemPortParam2, CtlServerValue, 0, kParamMax, 127);
        modemText_ = new XVTEditTextControl(this, 13, ModemText, CtlServerValue, 127);
        speed_ = new QorComboBoxControl(this, 14, ModemSpeed, CtlServerValue, 0);
        speed_->SetChoices(speeds);
        AddControl(signalling_);
        AddControl(upsHardware_);
        AddControl(upsParam1_);
        AddControl(dialling_);
        AddControl(modemHardware_);
        AddControl(modemParam1_);
        AddControl(modemParam2_);
        AddControl(modemText_);
        AddControl(speed_);
        // upsParam2_ is added last, after all modem controls, unlike its place in creation.
        AddControl(upsParam2_);
        LoadValues();
    } else if (ev->type == E_CONTROL) {
        int id = ev->v.ctl.id;
        // Each radio pair is selected by hand from the clicked id.
        if (id == 3 || id == 4) {
            signalling_->Select(id);
        } else if (id == 8 || id == 9) {
            dialling_->Select(id);
        } else if (id == 1 || id == 99) {
            if (upsParam1_->Commit() && upsParam2_->Commit() && modemParam1_->Commit() && modemParam2_->Commit()) {
                ApplyChanges();
                if (!GroupRefused()) Close();
            }
        } else if (id == 2) {
            Close();
        }
    }
    return 0;
}
