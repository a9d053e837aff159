/*
 * Runs the shutdown schedule dialog. On creation it makes ten controls, loads their values,
 * restricts the turn-off list for limited units, and then enables each schedule's controls by its
 * checkbox. A click on the daily or weekly checkbox toggles it and re-enables only that schedule's
 * items. A click on an AM or PM button goes to the time control that owns it. OK checks every time
 * and the delay before writing, and clears 8409 once the server accepts.
 */
#include "client/dialogs/shutdownsched.h"

#include "client/dialogs/checkbox.h"
#include "client/dialogs/integercontrol.h"
#include "client/dialogs/timecontrol.h"
#include "client/dialogs/upsgate.h"
#include "client/dialogs/weekdaycombo.h"

namespace {
// Turns one flag into the control's Enable or Disable call.
void EnableControl(XVTControl* c, bool on) {
    if (on)
        c->Enable();
    else
        c->Disable();
}
} // namespace

void XVTShutdownScheduleDialog::UpdateControls(WINDOW win) {
    UpdateDailyControls(win);
    UpdateWeeklyControls(win);
}

void XVTShutdownScheduleDialog::UpdateDailyControls(WINDOW win) {
    // The daily checkbox state drives both the plain items 6, 13, 7 and 11 and the two daily time
    // controls.
    bool on = daily_->IsChecked();
    static const int items[] = {6, 13, 7, 11};
    upsgate::EnableItems(win, items, 4, on);
    EnableControl(dailyDown_, on);
    EnableControl(dailyUp_, on);
}

void XVTShutdownScheduleDialog::UpdateWeeklyControls(WINDOW win) {
    // The weekly checkbox likewise drives items 8, 9, 23, 10, 12 and 29, both weekday lists and
    // both weekly times.
    bool on = weekly_->IsChecked();
    static const int items[] = {8, 9, 23, 10, 12, 29};
    upsgate::EnableItems(win, items, 6, on);
    EnableControl(downDay_, on);
    EnableControl(upDay_, on);
    EnableControl(weeklyDown_, on);
    EnableControl(weeklyUp_, on);
}

void XVTShutdownScheduleDialog::OnOk() {
    // The shutdown delay is checked like the times: a value out of range
    // would otherwise reach the server unchecked.
    if (!dailyDown_->Commit() || !dailyUp_->Commit() || !weeklyDown_->Commit() ||
        !weeklyUp_->Commit() || !delay_->Commit()) {
        xvt_scr_beep();
        return;
    }
    ApplyChanges();
    // A refused group leaves the dialog open and 8409 untouched.
    if (GroupRefused()) return;
    if (GetOwner()) GetOwner()->Set(8409, "");
    Close();
}

long XVTShutdownScheduleDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        daily_ = new XVTCheckBoxControl(this, 5, 8012, CtlServerValue);
        dailyDown_ = new QorTimeControl(this, 14, 8011, CtlServerValue);
        dailyUp_ = new QorTimeControl(this, 18, 8016, CtlServerValue);
        weekly_ = new XVTCheckBoxControl(this, 22, 8010, CtlServerValue);
        weeklyDown_ = new QorTimeControl(this, 25, 8009, CtlServerValue);
        weeklyUp_ = new QorTimeControl(this, 31, 8014, CtlServerValue);
        downDay_ = new QorWeekdayComboBoxControl(this, 30, 8013, CtlServerValue);
        // The down-day list sits on item 30 and the up-day list on 24, out of order with the
        // times.
        upDay_ = new QorWeekdayComboBoxControl(this, 24, 8008, CtlServerValue);
        delay_ = new XVTIntegerControl(this, 37, 8001, CtlServerValue, 0, 9999, 4);
        turnOff_ = new QorComboBoxControl(this, 39, 32, CtlServerValue, 89);
        AddControl(daily_);
        AddControl(dailyDown_);
        AddControl(dailyUp_);
        AddControl(weekly_);
        AddControl(weeklyDown_);
        AddControl(weeklyUp_);
        AddControl(downDay_);
        AddControl(upDay_);
        AddControl(delay_);
        AddControl(turnOff_);
        // Values are loaded before UpdateControls so the enabled state follows the stored checkbox
        // values.
        LoadValues();
        if (upsgate::Family(GetOwner()) < upsgate::kFamilyFull || !upsgate::GateOpen(GetOwner())) {
            upsgate::ForceTwenty(turnOff_);
            static const int items[] = {38, 40};
            upsgate::EnableItems(win, items, 2, false);
        }
        UpdateControls(win);
    } else if (ev->type == E_CONTROL) {
        int id = ev->v.ctl.id;
        switch (id) {
        case 1:
            OnOk();
            break;
        case 2:
            Close();
            break;
        case 5:
            // The dialog flips this checkbox itself. After the toggle, only the affected
            // schedule's controls are re-enabled.
            daily_->Toggle();
            UpdateDailyControls(win);
            break;
        case 22:
            weekly_->Toggle();
            UpdateWeeklyControls(win);
            break;
        // Each time control owns its first id plus 2 and plus 3. The control at 14 takes 16 and
        // 17, 18 takes 20 and 21, 25 takes 27 and 28, and 31 takes 33 and 34.
        case 16:
        case 17:
            dailyDown_->SelectAmPm(id);
            break;
        case 20:
        case 21:
            dailyUp_->SelectAmPm(id);
            break;
        case 27:
        case 28:
            weeklyDown_->SelectAmPm(id);
            break;
        case 33:
        case 34:
            weeklyUp_->SelectAmPm(id);
            break;
        default:
            break;
        }
    }
    return 0;
}
