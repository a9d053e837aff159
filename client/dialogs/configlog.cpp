/*
 * Configures the event log and the data log. Each switch enables or disables its group of
 * controls. A click toggles the box by hand and then updates its group. Family 7015, read from
 * setting 107, keeps the whole data group disabled, switch included, whatever the box says. On OK
 * (1 or 99), the event path, the event limit, the data limit and the data period are committed in
 * order. Changes are then applied, and the dialog closes unless the group was refused.
 */
#include "client/dialogs/configlog.h"

#include "client/dialogs/checkbox.h"
#include "client/dialogs/integercontrol.h"

#include <cstdlib>

namespace {
constexpr int kFamilyQ = 7015;
} // namespace

void XVTConfigLogDialog::EnableItems(const int* ids, int count, bool enabled) {
    for (int i = 0; i < count; ++i) xvt_vobj_set_enabled(xvt_win_get_ctl(GetWindow(), ids[i]), enabled);
}

void XVTConfigLogDialog::UpdateEventLogGroup() {
    static const int items[] = {14, 15, 5, 6, 10};
    // on implies the switch exists. All controls are created together, so eventPath_ and
    // eventLimit_ exist too.
    bool on = eventSwitch_ && eventSwitch_->IsChecked();
    EnableItems(items, 5, on);
    if (on) {
        eventPath_->Enable();
        eventLimit_->Enable();
    } else if (eventPath_) {
        eventPath_->Disable();
        eventLimit_->Disable();
    }
}

void XVTConfigLogDialog::UpdateDataLogGroup() {
    static const int items[] = {17, 18, 19, 7, 8, 9, 11, 12};
    char family[16] = "";
    if (GetOwner()) GetOwner()->Get(107, family, sizeof family);
    // A missing owner or a failed read leaves the text empty, which atoi reads as 0, so the normal
    // path runs.
    if (std::atoi(family) == kFamilyQ) {
        if (dataSwitch_) dataSwitch_->Disable();
        EnableItems(items, 8, false);
        return;
    }
    bool on = dataSwitch_ && dataSwitch_->IsChecked();
    EnableItems(items, 8, on);
    if (!dataLimit_) return;
    if (on) {
        dataLimit_->Enable();
        dataPeriod_->Enable();
    } else {
        dataLimit_->Disable();
        dataPeriod_->Disable();
    }
}

long XVTConfigLogDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        eventSwitch_ = new XVTCheckBoxControl(this, 13, EventLogSwitch, CtlServerValue);
        eventPath_ = new XVTEditTextControl(this, 14, EventLogPath, CtlServerValue, 127);
        eventLimit_ = new XVTIntegerControl(this, 15, EventLogLimit, CtlServerValue, 0, 750000, 127);
        dataSwitch_ = new XVTCheckBoxControl(this, 16, DataLogSwitch, CtlServerValue);
        dataPath_ = new XVTEditTextControl(this, 17, DataLogPath, CtlServerValue, 127);
        dataLimit_ = new XVTIntegerControl(this, 18, DataLogLimit, CtlServerValue, 0, 750000, 127);
        dataPeriod_ = new XVTIntegerControl(this, 19, DataLogPeriod, CtlServerValue, 1, 2147483647L, 127);
        AddControl(eventSwitch_);
        AddControl(eventPath_);
        AddControl(eventLimit_);
        AddControl(dataSwitch_);
        AddControl(dataPath_);
        AddControl(dataLimit_);
        AddControl(dataPeriod_);
        LoadValues();
        // Values are loaded first so that both groups reflect the loaded switch states.
        UpdateGroups();
    } else if (ev->type == E_CONTROL) {
        switch (ev->v.ctl.id) {
        case 13:
            eventSwitch_->Toggle();
            UpdateEventLogGroup();
            break;
        case 16:
            dataSwitch_->Toggle();
            UpdateDataLogGroup();
            break;
        case 1:
        case 99:
            if (eventPath_->Commit() && eventLimit_->Commit() && dataLimit_->Commit() && dataPeriod_->Commit()) {
                ApplyChanges();
                if (!GroupRefused()) Close();
            }
            break;
        case 2:
            Close();
            break;
        default:
            break;
        }
    }
    return 0;
}
