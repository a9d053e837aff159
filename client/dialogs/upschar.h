// UPS characteristics (resource 12): firmware, transfer voltages,
// sensitivity, rated output voltage, the UPS id and battery date (sent as
// eight characters), serial number and manufacture date.
#pragma once

#include "client/dialogs/xvtdialog.h"

class XVTTextControl;
class XVTFilteredControl;
class QorComboBoxControl;

class XVTUPSCharDialog : public XVTDialog {
public:
    XVTUPSCharDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;
    // An enabled field's text cut or padded with blanks to 8 characters.
    virtual void PadField(XVTTextControl* control);

private:
    void ApplyRules();

    XVTTextControl* firmware_ = nullptr;
    QorComboBoxControl* high_ = nullptr;
    QorComboBoxControl* low_ = nullptr;
    QorComboBoxControl* sensitivity_ = nullptr;
    QorComboBoxControl* rated_ = nullptr;
    XVTFilteredControl* upsId_ = nullptr;
    XVTFilteredControl* battery_ = nullptr;
    XVTTextControl* serial_ = nullptr;
    XVTTextControl* made_ = nullptr;
};
