// UPS and modem port settings with port hardware types (resource 31).
#pragma once

#include "client/dialogs/xvtdialog.h"

class XVTRadioButtonControl;
class QorEditComboBoxControl;
class QorComboBoxControl;
class XVTEditTextControl;
class XVTIntegerControl;

class XVTAIOCommDialog : public XVTDialog {
public:
    // Server setting codes. The two choices codes are read once on E_CREATE; the others bind the
    // controls.
    enum : int {
        SignallingMode = 2022,
        UpsPortHardware = 2028,
        PortHardwareChoices = 2029,
        UpsPortParam1 = 2030,
        UpsPortParam2 = 2031,
        ModemDialType = 9014,
        ModemPortHardware = 9011,
        ModemPortParam1 = 9013,
        ModemPortParam2 = 9012,
        ModemText = 9001,
        ModemSpeed = 9016,
        ModemSpeedChoices = 9017,
    };

    XVTAIOCommDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;

private:
    // All control pointers stay null until E_CREATE; control events use them without checks.
    XVTRadioButtonControl* signalling_ = nullptr;
    QorEditComboBoxControl* upsHardware_ = nullptr;
    XVTIntegerControl* upsParam1_ = nullptr;
    XVTIntegerControl* upsParam2_ = nullptr;
    XVTRadioButtonControl* dialling_ = nullptr;
    QorEditComboBoxControl* modemHardware_ = nullptr;
    XVTIntegerControl* modemParam1_ = nullptr;
    XVTIntegerControl* modemParam2_ = nullptr;
    XVTEditTextControl* modemText_ = nullptr;
    QorComboBoxControl* speed_ = nullptr;
};
