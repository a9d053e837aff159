/*
 * Builds the self-test plan's controls and keeps their enabled state in step with the plan and the
 * second-test choice. On create, HandleEvent makes and registers the controls, loads their values
 * and runs UpdateControls once. Each plan, second-test or AM/PM button then reselects and reruns
 * it. OK commits the three time fields before ApplyChanges. Only when the change group is not
 * refused does it set owner item 413 to an empty value and close.
 */
#include "client/dialogs/upstests.h"

#include "client/dialogs/radiocontrol.h"
#include "client/dialogs/timecontrol.h"
#include "client/dialogs/upsgate.h"
#include "client/dialogs/weekdaycombo.h"

void XVTUPSTestsDialog::UpdateControls(WINDOW win) {
    static const int daily[] = {9, 10};
    static const int weekly[] = {15, 16, 18};
    // Plan buttons 5–8 carry the labels No, At turn on, Daily and Weekly. Neither No nor At turn
    // on uses a time, so both schedules are greyed. An id outside 5–8 leaves every control as it
    // was.
    switch (plan_->GetSelectedId()) {
    case 5:
    case 6:
        upsgate::EnableItems(win, daily, 2, false);
        upsgate::EnableItems(win, weekly, 3, false);
        weekday_->Disable();
        dailyTime_->Disable();
        weeklyTime_->Disable();
        break;
    case 7:
        upsgate::EnableItems(win, weekly, 3, false);
        upsgate::EnableItems(win, daily, 2, true);
        weekday_->Disable();
        weeklyTime_->Disable();
        dailyTime_->Enable();
        break;
    case 8:
        upsgate::EnableItems(win, daily, 2, false);
        upsgate::EnableItems(win, weekly, 3, true);
        dailyTime_->Disable();
        weekday_->Enable();
        weeklyTime_->Enable();
        break;
    default:
        break;
    }
    static const int second[] = {23, 27, 28};
    int family = upsgate::Family(GetOwner());
    // The second test is offered only to a family at or above kFamilyFull, and its day and time
    // only while Yes (25) rather than No (24) is chosen. Below the full family the radio itself is
    // also disabled, so Yes cannot be picked; with No chosen on a full family the radio stays
    // usable so Yes can be chosen again.
    if (family < upsgate::kFamilyFull || second_->GetSelectedId() == 24) {
        upsgate::EnableItems(win, second, 3, false);
        secondDay_->Disable();
        secondTime_->Disable();
        if (family < upsgate::kFamilyFull) second_->Disable();
    } else {
        upsgate::EnableItems(win, second, 3, true);
        secondTime_->Enable();
        secondDay_->Enable();
    }
}

long XVTUPSTestsDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        static const int planIds[] = {5, 6, 7, 8};
        static const int secondIds[] = {24, 25};
        plan_ = new XVTRadioButtonControl(this, planIds, 4, 38, CtlServerValue,
                                          "No,At turn on,Daily,Weekly");
        dailyTime_ = new QorTimeControl(this, 11, 37, CtlServerValue);
        weekday_ = new QorWeekdayComboBoxControl(this, 17, 36, CtlServerValue);
        weeklyTime_ = new QorTimeControl(this, 19, 37, CtlServerValue);
        secondDay_ = new QorWeekdayComboBoxControl(this, 26, 99, CtlServerValue);
        second_ = new XVTRadioButtonControl(this, secondIds, 2, 102, CtlServerValue, "No,Yes");
        secondTime_ = new QorTimeControl(this, 29, 100, CtlServerValue);
        AddControl(plan_);
        AddControl(dailyTime_);
        AddControl(weekday_);
        AddControl(weeklyTime_);
        AddControl(secondDay_);
        AddControl(second_);
        AddControl(secondTime_);
        LoadValues();
        UpdateControls(win);
    } else if (ev->type == E_CONTROL) {
        int id = ev->v.ctl.id;
        switch (id) {
        case 1:
            // The commits short-circuit, so the first time field that fails stops OK and leaves
            // the dialog open, with the later fields left uncommitted.
            if (!dailyTime_->Commit() || !weeklyTime_->Commit() || !secondTime_->Commit()) break;
            ApplyChanges();
            // A refused group keeps the dialog open and leaves item 413 untouched.
            if (GroupRefused()) break;
            if (GetOwner()) GetOwner()->Set(413, "");
            Close();
            break;
        case 2:
            Close();
            break;
        case 5:
        case 6:
        case 7:
        case 8:
            plan_->Select(id);
            UpdateControls(win);
            break;
        case 24:
        case 25:
            second_->Select(id);
            UpdateControls(win);
            break;
        case 13:
        case 14:
            // Buttons 13 and 14 are the daily time's AM/PM pair; 21/22 and 31/32 below belong to
            // the weekly and second times.
            dailyTime_->SelectAmPm(id);
            UpdateControls(win);
            break;
        case 21:
        case 22:
            weeklyTime_->SelectAmPm(id);
            UpdateControls(win);
            break;
        case 31:
        case 32:
            secondTime_->SelectAmPm(id);
            UpdateControls(win);
            break;
        default:
            break;
        }
    }
    return 0;
}
