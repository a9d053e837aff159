/*
 * Builds the e-mail action controls: the action's name, a chooser on item 8, the message text and
 * a delay from 0 to 2147483647. The text and the delay are both checked on OK.
 */
#include "client/dialogs/sendemail.h"

#include "client/dialogs/editcontrol.h"
#include "client/dialogs/integercontrol.h"

void XVTSendEMailDialog::CreateControls(WINDOW) {
    AddNameControl(4);
    AddChooser(8, 10025, 10024);
    auto* text = new XVTEditTextControl(this, 13, 10026, CtlServerValue, 127);
    auto* value = new XVTIntegerControl(this, 15, 10027, CtlServerValue, 0, 2147483647L, 127);
    AddControl(text);
    AddControl(value);
    CheckOnOk(text);
    CheckOnOk(value);
}
