/*
 * Builds the page settings: the name, a chooser, a non-negative integer field and a field of
 * digits, * and #, the last two checked again on OK.
 */
#include "client/dialogs/pagedlg.h"

#include "client/dialogs/filteredcontrol.h"
#include "client/dialogs/integercontrol.h"

void XVTPageDialog::CreateControls(WINDOW) {
    AddNameControl(4);
    AddChooser(7, 10021, 10020);
    auto* value = new XVTIntegerControl(this, 13, 10022, CtlServerValue, 0, 2147483647L, 127);
    auto* digits =
        new XVTFilteredControl(this, 15, 10023, CtlServerValue, "0123456789*#", nullptr, 30);
    AddControl(value);
    AddControl(digits);
    CheckOnOk(value);
    CheckOnOk(digits);
}
