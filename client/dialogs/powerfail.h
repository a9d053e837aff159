// Power-fail parameters (resource 9): the run-time option, the power-fail
// option, the shutdown and turn-on delays, the minimum capacity and the
// alarm, as far as the UPS family and its EEPROM gate allow.
#pragma once

#include "client/dialogs/xvtdialog.h"

class XVTCheckBoxControl;
class QorComboBoxControl;

class XVTPowerFailParamDialog : public XVTDialog {
public:
    XVTPowerFailParamDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;

private:
    void ApplyRules();

    XVTCheckBoxControl* runtime_ = nullptr;
    QorComboBoxControl* option_ = nullptr;
    QorComboBoxControl* delay_ = nullptr;
    QorComboBoxControl* capacity_ = nullptr;
    QorComboBoxControl* turnOn_ = nullptr;
    QorComboBoxControl* alarm_ = nullptr;
};
