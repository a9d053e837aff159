#include "client/dialogs/runcmdfile.h"

#include "client/dialogs/datatext.h"
#include "client/dialogs/integercontrol.h"

void XVTRunCommandFileDialog::CreateControls(WINDOW) {
    AddNameControl(9);
    // The server runs this path: it takes plain path characters only.
    auto* path =
        new XVTDataTextControl(this, 4, 10018, CtlServerValue, XVTDataTextControl::kPathChars, 127);
    auto* value = new XVTIntegerControl(this, 6, 10019, CtlServerValue, 0, 2147483647L, 127);
    AddControl(path);
    AddControl(value);
    CheckOnOk(path);
    CheckOnOk(value);
}
