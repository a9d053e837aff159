// Settings of paging users on an event (resource 24): who is paged, the
// delay and the digits sent.
#pragma once

#include "client/dialogs/actionsettings.h"

class XVTPageDialog : public XVTActionSettingsDialog {
public:
    XVTPageDialog(DialogOwner* owner, int resId, const char* name, TransactionGroup* pending,
                  XVTListBasedDialog* parent)
        : XVTActionSettingsDialog(owner, resId, name, pending, parent, 10020) {}

protected:
    void CreateControls(WINDOW win) override;
};
