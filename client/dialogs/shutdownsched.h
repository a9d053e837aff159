// The daily and weekly shutdown schedule (resource 10), the shutdown delay
// and the UPS turn-off delay. OK tells the server the schedule changed.
#pragma once

#include "client/dialogs/xvtdialog.h"

class XVTCheckBoxControl;
class QorComboBoxControl;
class QorTimeControl;
class QorWeekdayComboBoxControl;
class XVTIntegerControl;

class XVTShutdownScheduleDialog : public XVTDialog {
public:
    XVTShutdownScheduleDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;
    virtual void UpdateControls(WINDOW win);
    virtual void UpdateDailyControls(WINDOW win);
    virtual void UpdateWeeklyControls(WINDOW win);

private:
    void OnOk();

    XVTCheckBoxControl* daily_ = nullptr;
    QorTimeControl* dailyDown_ = nullptr;
    QorTimeControl* dailyUp_ = nullptr;
    XVTCheckBoxControl* weekly_ = nullptr;
    QorTimeControl* weeklyDown_ = nullptr;
    QorTimeControl* weeklyUp_ = nullptr;
    QorWeekdayComboBoxControl* downDay_ = nullptr;
    QorWeekdayComboBoxControl* upDay_ = nullptr;
    XVTIntegerControl* delay_ = nullptr;
    QorComboBoxControl* turnOff_ = nullptr;
};
