/*
 * The default ShowConfigLog builds the log settings dialog on the stack, so it is destroyed as
 * soon as Run returns.
 */
#include "client/dialogs/dialogowner.h"

#include "client/dialogs/configlog.h"
#include "client/resources.h"

int DialogOwner::ShowConfigLog(TransactionGroup* pending, XVTDialog* parent) {
    XVTConfigLogDialog dialog(this, res::ConfigLog, pending, dynamic_cast<XVTListBasedDialog*>(parent));
    dialog.Run();
    return rc::Ok;
}
