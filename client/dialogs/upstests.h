// The self-test plan (resource 8): never, at turn-on, daily or weekly, and
// a second weekly test. OK tells the server the plan changed.
#pragma once

#include "client/dialogs/xvtdialog.h"

class XVTRadioButtonControl;
class QorTimeControl;
class QorWeekdayComboBoxControl;

class XVTUPSTestsDialog : public XVTDialog {
public:
    XVTUPSTestsDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;
    virtual void UpdateControls(WINDOW win);

private:
    XVTRadioButtonControl* plan_ = nullptr;
    QorTimeControl* dailyTime_ = nullptr;
    QorWeekdayComboBoxControl* weekday_ = nullptr;
    QorTimeControl* weeklyTime_ = nullptr;
    QorWeekdayComboBoxControl* secondDay_ = nullptr;
    XVTRadioButtonControl* second_ = nullptr;
    QorTimeControl* secondTime_ = nullptr;
};
