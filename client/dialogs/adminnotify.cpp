/*
 * Builds the notify dialog. The chooser's list code 10004 matches the code given to the base
 * class, so list updates reload it. The message text (code 10006) and the integer from 0 to
 * 2147483647 (code 10007) are checked on OK, text first.
 */
#include "client/dialogs/adminnotify.h"

#include "client/dialogs/editcontrol.h"
#include "client/dialogs/integercontrol.h"

void XVTAdminNotifyDialog::CreateControls(WINDOW) {
    AddNameControl(4);
    AddChooser(10, 10005, 10004);
    auto* text = new XVTEditTextControl(this, 15, 10006, CtlServerValue, 127);
    auto* value = new XVTIntegerControl(this, 16, 10007, CtlServerValue, 0, 2147483647L, 127);
    AddControl(text);
    AddControl(value);
    CheckOnOk(text);
    CheckOnOk(value);
}
