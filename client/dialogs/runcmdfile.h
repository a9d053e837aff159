// Settings of the command file an event runs (resource 26): its path, which
// the server runs, and the delay.
#pragma once

#include "client/dialogs/actionsettings.h"

class XVTRunCommandFileDialog : public XVTActionSettingsDialog {
public:
    XVTRunCommandFileDialog(DialogOwner* owner, int resId, const char* name,
                            TransactionGroup* pending, XVTListBasedDialog* parent)
        : XVTActionSettingsDialog(owner, resId, name, pending, parent, 0) {}

protected:
    void CreateControls(WINDOW win) override;
};
