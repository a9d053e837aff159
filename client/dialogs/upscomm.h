// UPS and modem port settings (resource 14): signalling, the UPS port, the
// modem's dialling, port, set-up text and speed.
#pragma once

#include "client/dialogs/xvtdialog.h"

class XVTRadioButtonControl;
class QorEditComboBoxControl;
class QorComboBoxControl;
class XVTEditTextControl;

class XVTUpsCommDialog : public XVTDialog {
public:
    enum : int {
        SignallingMode = 2022,
        UpsPortName = 2020,
        UpsPortChoices = 2021,
        ModemDialType = 9014,
        ModemPortName = 9018,
        ModemPortChoices = 9019,
        ModemText = 9001,
        ModemSpeed = 9016,
        ModemSpeedChoices = 9017,
    };

    XVTUpsCommDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;
    // The two ports must differ; else an error box. 1 when they do.
    int CheckPorts();

private:
    void OnOk();

    XVTRadioButtonControl* signalling_ = nullptr;
    QorEditComboBoxControl* upsPort_ = nullptr;
    XVTRadioButtonControl* dialling_ = nullptr;
    QorEditComboBoxControl* modemPort_ = nullptr;
    XVTEditTextControl* modemText_ = nullptr;
    QorComboBoxControl* speed_ = nullptr;
};
