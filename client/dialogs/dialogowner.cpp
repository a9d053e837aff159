#include "client/dialogs/dialogowner.h"

#include "client/dialogs/configlog.h"
#include "client/resources.h"

int DialogOwner::ShowConfigLog(TransactionGroup* pending, XVTListBasedDialog* parent) {
    XVTConfigLogDialog dialog(this, res::ConfigLog, pending, parent);
    dialog.Run();
    return rc::Ok;
}
