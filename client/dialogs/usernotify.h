// Settings of notifying users of an event (resource 23): which users (all,
// the domain's or some chosen ones, as the server offers), the message,
// its delay and whether and how often it repeats.
#pragma once

#include "client/dialogs/actionsettings.h"

class XVTRadioButtonControl;
class QorListChooserControl;
class XVTControl;

class XVTUserNotifyDialog : public XVTActionSettingsDialog {
public:
    XVTUserNotifyDialog(DialogOwner* owner, int resId, const char* name, TransactionGroup* pending,
                        XVTListBasedDialog* parent)
        : XVTActionSettingsDialog(owner, resId, name, pending, parent, 10004) {}

    // Chooser usable only for "Some"; the repeat period only with repeats.
    virtual void UpdateControls();

protected:
    void CreateControls(WINDOW win) override;
    void AfterLoad() override { UpdateControls(); }
    void OnControl(int id) override;

private:
    XVTRadioButtonControl* type_ = nullptr;
    QorListChooserControl* users_ = nullptr;
    XVTRadioButtonControl* repeat_ = nullptr;
    XVTControl* period_ = nullptr;
};
