/*
 * Adds the name control on id 7 and a server-valued integer control on id 4, which is also handed
 * to CheckOnOk.
 */
#include "client/dialogs/ductrashutdown.h"

#include "client/dialogs/integercontrol.h"

void XVTDuctraShutdownDialog::CreateControls(WINDOW) {
    AddNameControl(7);
    auto* value = new XVTIntegerControl(this, 4, 10017, CtlServerValue, 0, 2147483647L, 127);
    AddControl(value);
    CheckOnOk(value);
}
