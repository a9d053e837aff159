// The environmental monitor (resource 16): temperature and humidity alarm
// thresholds and four contact inputs with their alarm state and text.
#pragma once

#include "client/dialogs/xvtdialog.h"

class XVTCheckBoxControl;
class XVTControl;

class XVTGaugelDialog : public XVTDialog {
public:
    XVTGaugelDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;
    virtual void UpdateControls();

private:
    static constexpr int kThresholds = 4;
    static constexpr int kContacts = 4;

    XVTCheckBoxControl* thresholdBox_[kThresholds] = {};
    XVTControl* threshold_[kThresholds] = {};
    XVTCheckBoxControl* contactBox_[kContacts] = {};
    XVTControl* contactState_[kContacts] = {};
    XVTControl* contactText_[kContacts] = {};
};
