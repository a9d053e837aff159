// Settings of the shutdown an event starts (resource 25): its delay.
#pragma once

#include "client/dialogs/actionsettings.h"

class XVTDuctraShutdownDialog : public XVTActionSettingsDialog {
public:
    XVTDuctraShutdownDialog(DialogOwner* owner, int resId, const char* name,
                            TransactionGroup* pending, XVTListBasedDialog* parent)
        : XVTActionSettingsDialog(owner, resId, name, pending, parent, 0) {}

protected:
    void CreateControls(WINDOW win) override;
};
