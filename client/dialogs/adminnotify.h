// Settings of notifying the administrators of an event (resource 30): who is
// notified, the message and its delay.
#pragma once

#include "client/dialogs/actionsettings.h"

class XVTAdminNotifyDialog : public XVTActionSettingsDialog {
public:
    XVTAdminNotifyDialog(DialogOwner* owner, int resId, const char* name, TransactionGroup* pending,
                         XVTListBasedDialog* parent)
        : XVTActionSettingsDialog(owner, resId, name, pending, parent, 10004) {}

protected:
    void CreateControls(WINDOW win) override;
};
