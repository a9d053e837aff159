// Settings of e-mail sent on an event (resource 29): to whom, the message
// and its delay.
#pragma once

#include "client/dialogs/actionsettings.h"

class XVTSendEMailDialog : public XVTActionSettingsDialog {
public:
    XVTSendEMailDialog(DialogOwner* owner, int resId, const char* name, TransactionGroup* pending,
                       XVTListBasedDialog* parent)
        : XVTActionSettingsDialog(owner, resId, name, pending, parent, 10024) {}

protected:
    void CreateControls(WINDOW win) override;
};
