/*
 * Maps a resource id to the dialog class that shows it and runs that dialog modally through
 * RunDialog. RunDialog wraps the FrontEnd in a DialogOwnerLink and builds the dialog on the stack,
 * so both end when Run returns. Open returns the dialog's Run result, or 0 for a null owner or an
 * id with no case. Args carries two things only the log-settings dialog uses, the pending group
 * and the parent dialog. It also carries a flag that runs the FrontEnd's DIP-switch check before
 * any dialog is built.
 */
#include "client/app/dialogopener.h"

#include "client/app/frontend.h"
#include "client/dialogs/aboutbox.h"
#include "client/dialogs/aiocomm.h"
#include "client/dialogs/configlog.h"
#include "client/dialogs/datalogdlg.h"
#include "client/dialogs/dialogownerlink.h"
#include "client/dialogs/eventactions.h"
#include "client/dialogs/eventlogdlg.h"
#include "client/dialogs/gaugel.h"
#include "client/dialogs/initshutdown.h"
#include "client/dialogs/password.h"
#include "client/dialogs/powerfail.h"
#include "client/dialogs/screenchar.h"
#include "client/dialogs/selectserver.h"
#include "client/dialogs/shutdownsched.h"
#include "client/dialogs/upschar.h"
#include "client/dialogs/upscomm.h"
#include "client/dialogs/upstests.h"
#include "client/dialogs/users.h"
#include "client/resources.h"
#include "kit/kit.h"


namespace {

// A settings dialog with the FrontEnd as its owner: made, run, deleted.
template <class Dialog, class... Rest> int RunDialog(FrontEnd* owner, int resId, Rest... rest) {
    // The link is passed by address and is a local, so it lasts only as long as this call.
    DialogOwnerLink<FrontEnd> link(owner);
    // Any extra arguments are copied in after the owner link and the resource id, in the order the
    // caller gave them.
    Dialog dialog(&link, resId, rest...);
    return dialog.Run();
}

} // namespace

int DialogOpener::Open(FrontEnd* owner, int resId, const Args& args) {
    // Without an owner no dialog has a link to work through, so nothing opens.
    if (!owner) return 0;
    // The check runs before the switch, so it also runs for an id that opens nothing.
    if (args.checkDipSwitches) owner->CheckDipSwitches();
    switch (resId) {
    case res::GetPassword:
        return RunDialog<XVTGetPasswordDialog>(owner, resId);
    case res::SelectServer:
        return RunDialog<XVTSelectServerDialog>(owner, resId);
    case res::ConfigLog:
        // Opened from the event-actions editor it edits that editor's
        // pending group; any other parent counts as none.
        return RunDialog<XVTConfigLogDialog>(owner, resId, args.pending,
                                             dynamic_cast<XVTListBasedDialog*>(args.parent));
    case res::ScreenChar:
        return RunDialog<XVTScreenCharDialog>(owner, resId);
    case res::UpsComm:
        return RunDialog<XVTUpsCommDialog>(owner, resId);
    case res::AIOComm:
        return RunDialog<XVTAIOCommDialog>(owner, resId);
    case res::AboutBox:
        return RunDialog<XVTAboutBox>(owner, resId);
    case res::EventLog:
        return RunDialog<XVTEventLogDialog>(owner, resId);
    case res::DataLog:
        return RunDialog<XVTDataLogDialog>(owner, resId);
    case res::PowerFailParam:
        return RunDialog<XVTPowerFailParamDialog>(owner, resId);
    case res::ShutdownSchedule:
        return RunDialog<XVTShutdownScheduleDialog>(owner, resId);
    case res::UpsChar:
        return RunDialog<XVTUPSCharDialog>(owner, resId);
    case res::UpsTests:
        return RunDialog<XVTUPSTestsDialog>(owner, resId);
    case res::InitShutdown:
        return RunDialog<XVTInitShutdownDialog>(owner, resId);
    case res::Gaugel:
        return RunDialog<XVTGaugelDialog>(owner, resId);
    case res::EventActions:
        // This dialog and the users dialog take two extra arguments, both passed as null here.
        return RunDialog<XVTEventActionsDialog>(owner, resId, nullptr, nullptr);
    case res::Users:
        return RunDialog<XVTUsersDialog>(owner, resId, nullptr, nullptr);
    default:
        // The settings dialogues, the log viewers and the about box join
        // here as they come.
        return 0;
    }
}
