// The shutdown parameters (resource 21): the shutdown delay and the UPS
// turn-off delay; its button 3 sends them and starts the server's
// shutdown at once.
#pragma once

#include "client/dialogs/xvtdialog.h"

class XVTIntegerControl;
class QorComboBoxControl;

class XVTShutdownParametersDialog : public XVTDialog {
public:
    XVTShutdownParametersDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;

private:
    XVTIntegerControl* delay_ = nullptr;
    QorComboBoxControl* turnOff_ = nullptr;
};
