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
#include "client/dialogs/powerfail.h"
#include "client/dialogs/screenchar.h"
#include "client/dialogs/shutdownsched.h"
#include "client/dialogs/upschar.h"
#include "client/dialogs/upscomm.h"
#include "client/dialogs/upstests.h"
#include "client/dialogs/users.h"
#include "client/resources.h"
#include "comm/discovery/binderyentry.h"
#include "comm/discovery/serverlist.h"
#include "comm/link/secret.h"
#include "kit/kit.h"

#include <cstring>
#include <string>

namespace {

// Dialogues centre themselves on the screen when they are created.
void Centre(WINDOW dlg) {
    WINDOW screen = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW));
    RCT area, own;
    xvt_vobj_get_client_rect(screen, &area);
    xvt_vobj_get_client_rect(dlg, &own);
    int w = own.right - own.left, h = own.bottom - own.top;
    int sw = area.right - area.left, sh = area.bottom - area.top;
    RCT place;
    xvt_rect_set(&place, static_cast<short>((sh - h) / 2), static_cast<short>((sw - w) / 2),
                 static_cast<short>((sh + h) / 2), static_cast<short>((sw + w) / 2));
    xvt_vobj_move(dlg, &place);
    xvt_vobj_set_visible(dlg, TRUE);
}

// The password request: the answer goes to the owner as 40006 ("TRUE" on
// OK, "FALSE" otherwise) and, on OK, the password as 7028.
long PasswordHandler(WINDOW dlg, EVENT* event) {
    auto* owner = static_cast<FrontEnd*>(xvt_vobj_get_data(dlg));
    if (!owner || !event) return 0;
    const int kField = 3;
    switch (event->type) {
    case E_CREATE:
        Centre(dlg);
        owner->Set(7028, "");
        owner->Set(40006, "FALSE");
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, kField), "");
        xvt_scr_set_focus_vobj(xvt_win_get_ctl(dlg, kField));
        break;
    case E_CONTROL:
        if (event->v.ctl.id == 1 || event->v.ctl.id == 99) {
            xvt_scr_set_busy_cursor();
            char password[128] = "";
            xvt_vobj_get_title(xvt_win_get_ctl(dlg, kField), password, sizeof password);
            owner->Set(40006, "TRUE");
            owner->Set(7028, password);
            SecretWipe(password, sizeof password);
            xvt_vobj_destroy(dlg);
        } else if (event->v.ctl.id == 2) {
            xvt_vobj_destroy(dlg);
            owner->Set(40006, "FALSE");
        }
        break;
    case E_CLOSE:
        owner->Set(40006, "FALSE");
        xvt_vobj_destroy(dlg);
        break;
    default:
        break;
    }
    return 0;
}

// The server chooser: the servers found so far; OK or a double click
// connects to the one selected (2001 with its entry text).
long ServerHandler(WINDOW dlg, EVENT* event) {
    auto* owner = static_cast<FrontEnd*>(xvt_vobj_get_data(dlg));
    if (!owner || !event) return 0;
    const int kList = 3;
    WINDOW list = xvt_win_get_ctl(dlg, kList);
    switch (event->type) {
    case E_CREATE: {
        Centre(dlg);
        std::unique_ptr<ServerList> servers = owner->GetServerList();
        if (servers)
            for (Node* n = servers->GetHead(); n; n = n->GetNext())
                if (auto* entry = dynamic_cast<BinderyEntry*>(n->GetData()))
                    xvt_list_add(list, -1, entry->GetName() ? entry->GetName() : "");
        if (xvt_list_count_all(list) > 0) xvt_list_set_sel(list, 0, TRUE);
        break;
    }
    case E_CONTROL: {
        int id = event->v.ctl.id;
        if (id == 2) {
            xvt_vobj_destroy(dlg);
        } else if (id == 1 || (id == kList && event->v.ctl.ci.dbl_click)) {
            char entry[256] = "";
            if (!xvt_list_get_first_sel(list, entry, sizeof entry)) break;
            xvt_scr_set_busy_cursor();
            std::string chosen = entry;
            xvt_vobj_destroy(dlg);
            owner->Set(2001, chosen.c_str());
        }
        break;
    }
    case E_CLOSE:
        xvt_vobj_destroy(dlg);
        break;
    default:
        break;
    }
    return 0;
}

const long kDialogMask = 0x8847f;

// A settings dialog with the FrontEnd as its owner: made, run, deleted.
template <class Dialog, class... Rest> int RunDialog(FrontEnd* owner, int resId, Rest... rest) {
    DialogOwnerLink<FrontEnd> link(owner);
    Dialog dialog(&link, resId, rest...);
    return dialog.Run();
}

} // namespace

int DialogOpener::Open(FrontEnd* owner, int resId, const Args& args) {
    if (!owner) return 0;
    if (args.checkDipSwitches) owner->CheckDipSwitches();
    switch (resId) {
    case res::GetPassword:
        xvt_dlg_create_res(W_MODAL, resId, kDialogMask, PasswordHandler, owner);
        return 0;
    case res::SelectServer:
        xvt_dlg_create_res(W_MODAL, resId, kDialogMask, ServerHandler, owner);
        return 0;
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
        return RunDialog<XVTEventActionsDialog>(owner, resId, nullptr, nullptr);
    case res::Users:
        return RunDialog<XVTUsersDialog>(owner, resId, nullptr, nullptr);
    default:
        // The settings dialogues, the log viewers and the about box join
        // here as they come.
        return 0;
    }
}
