/*
 * Builds the notification settings: a user-type radio whose buttons follow the list the server
 * offers in item 10010, a chooser of users, the message, the delay, a repeat radio and the repeat
 * period. UpdateControls enables the chooser only for the Some button and the period with item 22
 * only when repeating. OnControl reselects the clicked button and reruns UpdateControls, which
 * AfterLoad also runs once values are in.
 */
#include "client/dialogs/usernotify.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/editcontrol.h"
#include "client/dialogs/integercontrol.h"
#include "client/dialogs/listchooser.h"
#include "client/dialogs/radiocontrol.h"

#include <string>
#include <vector>

namespace {
struct NotifyType {
    const char* name;
    int button;
};
const NotifyType kTypes[] = {{"All", 6}, {"Domain", 7}, {"Some", 8}};
constexpr int kSomeButton = 8;
constexpr int kNoRepeatButton = 18;
} // namespace

void XVTUserNotifyDialog::CreateControls(WINDOW win) {
    AddNameControl(4);
    // The types the server offers: each of its first three that the dialog
    // knows gets its button, named by that type, so a name always belongs
    // to the button beside it.
    char offered[128] = "";
    Get(10010, offered, sizeof offered);
    std::vector<std::string> parts = dlgtext::Split(offered);
    std::vector<int> ids;
    std::string names;
    // Only the first three parts are examined, and an unknown or repeated type still uses up one
    // of the three. Example: "All,all,Some,Domain" gives All → 6, then all is skipped as already
    // seen, then Some → 8; Domain, the fourth part, is never looked at. The buttons are 6 and 8
    // and the names are "All,Some".
    for (size_t i = 0; i < parts.size() && i < 3; ++i) {
        for (const NotifyType& t : kTypes) {
            if (!dlgtext::SameText(parts[i].c_str(), t.name)) continue;
            bool seen = false;
            for (int id : ids)
                seen = seen || id == t.button;
            if (seen) break;
            // Only offered buttons are made visible here; the others keep whatever visibility the
            // resource gives them.
            xvt_vobj_set_visible(xvt_win_get_ctl(win, t.button), TRUE);
            ids.push_back(t.button);
            if (!names.empty()) names += ',';
            // The label uses the server's spelling of the type, not the table's.
            names += parts[i];
            break;
        }
    }
    // When nothing known is offered, the radio is built with no buttons and an empty name list.
    type_ = new XVTRadioButtonControl(this, ids.data(), static_cast<int>(ids.size()), 10011,
                                      CtlServerValue, names.c_str());
    AddControl(type_);
    users_ = AddChooser(10, 10012, 10004);
    auto* text = new XVTEditTextControl(this, 16, 10013, CtlServerValue, 127);
    // The delay and the period below both accept any value from 0 to 2147483647.
    auto* delay = new XVTIntegerControl(this, 17, 10014, CtlServerValue, 0, 2147483647L, 127);
    static const int repeatIds[] = {18, 19};
    repeat_ = new XVTRadioButtonControl(this, repeatIds, 2, 10015, CtlServerValue, "No,Yes");
    period_ = new XVTIntegerControl(this, 20, 10016, CtlServerValue, 0, 2147483647L, 127);
    AddControl(text);
    AddControl(delay);
    AddControl(repeat_);
    AddControl(period_);
    CheckOnOk(text);
    CheckOnOk(delay);
    CheckOnOk(period_);
}

void XVTUserNotifyDialog::UpdateControls() {
    if (type_->GetSelectedId() == kSomeButton)
        users_->Enable();
    else
        users_->Disable();
    // Any selected id other than 18, the No button, counts as repeating.
    bool repeats = repeat_->GetSelectedId() != kNoRepeatButton;
    if (repeats)
        period_->Enable();
    else
        period_->Disable();
    xvt_vobj_set_enabled(xvt_win_get_ctl(GetWindow(), 22), repeats);
}

void XVTUserNotifyDialog::OnControl(int id) {
    switch (id) {
    case 6:
    case 7:
    case 8:
        // A button of a type that was not offered is not selected, but the controls are still
        // refreshed.
        if (type_->OwnsButton(id)) type_->Select(id);
        UpdateControls();
        break;
    case 18:
    case 19:
        repeat_->Select(id);
        UpdateControls();
        break;
    default:
        break;
    }
}
