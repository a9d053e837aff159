/*
 * Shows the server value of code 2001 in field 7; buttons 1 and 2 only close, and button 3 runs
 * the shutdown parameters dialog before closing this one.
 */
#include "client/dialogs/initshutdown.h"

#include "client/dialogs/shutdownparams.h"
#include "client/dialogs/textcontrol.h"
#include "client/resources.h"

long XVTInitShutdownDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        AddControl(new XVTTextControl(this, 7, 2001, CtlServerValue));
        LoadValues();
    } else if (ev->type == E_CONTROL) {
        switch (ev->v.ctl.id) {
        case 1:
        case 2:
            Close();
            break;
        case 3: {
            // The parameters dialog lives on the stack, so it is gone once this case ends.
            XVTShutdownParametersDialog parameters(GetOwner(), res::ShutdownParameters);
            parameters.Run();
            Close();
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
