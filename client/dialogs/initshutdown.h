// Shutting the server down (resource 15): shows the server's name; its
// button 3 opens the shutdown parameters, which start the shutdown.
#pragma once

#include "client/dialogs/xvtdialog.h"

class XVTInitShutdownDialog : public XVTDialog {
public:
    XVTInitShutdownDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;
};
