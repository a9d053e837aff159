// The FrontEnd's menu bar: which items are enabled and how some are titled,
// and what each menu command does.
#include "client/app/frontend.h"

#include "client/app/baseclientapp.h"
#include "client/app/dialogopener.h"
#include "client/app/helplauncher.h"
#include "client/app/mainwindowlink.h"
#include "client/resources.h"
#include "comm/discovery/serverlist.h"
#include "foundation/utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

enum : int {
    kShuttingDown = 0x400,
    kCalibrating = 0x8,
    kLowBattery = 0x2,
    kOnBypass = 0x3800,
    kMaintenanceBypass = 0x800,
    kBypassBlocked = 0x3045,
};

bool IsYes(const char* text) { return strcmpi(text, "YES") == 0; }

} // namespace

// Sets each menu item's enabled state and some titles from the connection, the link state, the UPS
// family and the status bits, then redraws the menu bar. Always returns 0.
int FrontEnd::RefreshMenus() {
    const int f = GetStatusBits();
    const int family = GetUpsFamily();
    if (!MainWindowUp()) return 0;
    // While busy_ is positive, no item is touched. A retry timer is created only if none exists
    // yet, so repeated calls do not stack timers.
    if (busy_ > 0) {
        if (!retryTimer_) retryTimer_ = xvt_timer_create(taskWindow_, kMenuRetryMs);
        return 0;
    }
    WINDOW main = MainWindowKit(mainWindow_);
    auto enable = [main](std::initializer_list<int> tags, bool on) {
        for (int tag : tags) xvt_menu_set_item_enabled(main, static_cast<MENU_TAG>(tag), on ? TRUE : FALSE);
    };

    char text[32] = "";
    Get(7019, text, sizeof text);
    // Server selection depends only on setting 7019, whether connected or not; a failed Get leaves
    // the text empty, which counts as no.
    enable({1033}, IsYes(text));

    // Both flags must hold. Otherwise the else branch disables every item but 1033.
    if (connectDone_ && connected_) {
        enable({1040, 1041, 1043, 1047, 1049, 1050}, true);
        // The title follows the shutdown bit so that 1036 matches DoCommand: cancel while shutting
        // down, otherwise open the shutdown dialog.
        xvt_menu_set_item_title(main, 1036, (f & kShuttingDown) ? "Cancel Server Shutdown" : "Shutdown Server Now...");
        char link[32] = "";
        int result = Get(BaseClientApplication::kLinkState, link, sizeof link);
        // Anything but a successful read of exactly "302" disables the UPS-control items. The six
        // items enabled just above stay enabled.
        if (result != 0 || std::strcmp(link, "302") != 0) {
            enable({1036, 1035, 1045, 1046, 1052, 1056, 1058, 1059, 1060, 1061, 1063}, false);
        } else {
            char eeprom[32] = "";
            Get(120, eeprom, sizeof eeprom);
            const char* model = GetModelText();
            // A model text starting with 2, 3 or 4 disables 1036; a null model leaves it enabled.
            bool small = model && (model[0] == '2' || model[0] == '3' || model[0] == '4');
            enable({1036}, !small);
            enable({1035}, !IsYes(eeprom));
            // Families 0 and 7015 disable nearly every UPS item, including 1041, which was enabled
            // above. Any unlisted family takes default and leaves 1045, 1046, 1056, 1059, 1060,
            // 1061 and 1063 as an earlier call set them.
            switch (family) {
            case 0:
            case 7015:
                enable({1035, 1045, 1046, 1052, 1056, 1058, 1059, 1060, 1061, 1063, 1036, 1041}, false);
                break;
            case 7016:
                enable({1045, 1046, 1056, 1058, 1060, 1061}, true);
                enable({1059, 1063}, false);
                break;
            case 7017:
                enable({1045, 1046, 1056, 1058, 1059, 1060, 1061}, true);
                enable({1063}, false);
                break;
            case 7018:
                enable({1045, 1046, 1056, 1058, 1059, 1060, 1061}, true);
                // Bypass is offered only when no kBypassBlocked bit is set. For example, f =
                // 0x1000 disables it and titles it "Take UPS off Bypass".
                enable({1063}, (f & kBypassBlocked) == 0);
                xvt_menu_set_item_title(main, 1063, (f & kOnBypass) ? "Take UPS off Bypass" : "Put UPS on Bypass");
                break;
            default:
                break;
            }
            // This comes after the switch, so low battery disables 1058 whatever the family
            // enabled.
            if (f & kLowBattery) enable({1058}, false);
            char monitor[32] = "";
            Get(1101, monitor, sizeof monitor);
            // This also comes after the switch, so setting 1101 alone decides 1052, even for
            // families that disabled it.
            enable({1052}, IsYes(monitor));
            // The title is set even when the family disabled 1059.
            xvt_menu_set_item_title(main, 1059,
                                    (f & kCalibrating) ? "Cancel Run Time Calibration" : "Initiate Run Time Calibration");
        }
    } else {
        enable({1036, 1040, 1041, 1043, 1035, 1045, 1046, 1047, 1049, 1050, 1052, 1056, 1058, 1059, 1060, 1061, 1063},
               false);
    }
    xvt_menu_update(main);
    return 0;
}

// Sends 389 under code 220 on a maintenance bypass and refuses any other bypass with a note. When
// the UPS is not on bypass and no blocking bit is set, it sends 388; if a blocking bit is set,
// nothing is sent. Examples: f = 0x800 sends 389, f = 0x2000 shows the error, f = 0 sends 388.
int FrontEnd::Bypass(int f) {
    char value[16];
    if (f & kOnBypass) {
        if (f & kMaintenanceBypass) {
            std::snprintf(value, sizeof value, "%d", 389);
            Set(220, value);
        } else {
            xvt_dm_post_error("Sorry, UPS On Bypass Due To Failure");
            xvt_scr_set_busy_cursor();
        }
    } else if ((f & kBypassBlocked) == 0) {
        std::snprintf(value, sizeof value, "%d", 388);
        Set(220, value);
    }
    return 0;
}

// Runs the command for a menu tag; tags without a case are ignored. The status bits are read once,
// and the choices made from them match the titles RefreshMenus gave. Always returns 0.
long FrontEnd::DoCommand(WINDOW, MENU_TAG tag) {
    const int f = GetStatusBits();
    xvt_scr_set_busy_cursor();
    // A one-shot UPS command: a Set on this object, so it reaches the link.
    auto command = [this](int code, int value) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        Set(code, text);
    };
    // Only the three dialogs 1035, 1045 and 1046 get checkDipSwitches set.
    DialogOpener::Args checked;
    checked.checkDipSwitches = true;
    switch (tag) {
    case 1001:
        Help();
        break;
    case 1003:
        DialogOpener::Open(this, res::AboutBox);
        break;
    case 1033:
        // Without a server list, a note is shown instead of the dialog.
        if (GetServerList()) {
            DialogOpener::Open(this, res::SelectServer);
        } else {
            xvt_dm_post_note("There Are No Pelorin Servers On The Network.");
            xvt_scr_set_busy_cursor();
        }
        break;
    case 1035:
        DialogOpener::Open(this, res::ShutdownSchedule, checked);
        break;
    case 1036:
        if (f & kShuttingDown)
            command(8401, 8403);
        else
            DialogOpener::Open(this, res::InitShutdown);
        break;
    case 1040:
        ShowEventLog();
        break;
    case 1041:
        DialogOpener::Open(this, res::DataLog);
        break;
    case 1043:
        ShowConfigLog(nullptr, nullptr);
        break;
    case 1045:
        DialogOpener::Open(this, res::UpsChar, checked);
        break;
    case 1046:
        DialogOpener::Open(this, res::PowerFailParam, checked);
        break;
    case 1047: {
        char aio[16] = "";
        int result = Get(2027, aio, sizeof aio);
        // The AIO dialog opens only when reading 2027 succeeds and says yes; a failed read opens
        // the UPS comm dialog.
        DialogOpener::Open(this, result == 0 && IsYes(aio) ? res::AIOComm : res::UpsComm);
        break;
    }
    case 1049:
        DialogOpener::Open(this, res::EventActions);
        break;
    case 1050:
        DialogOpener::Open(this, res::Users);
        break;
    case 1052:
        DialogOpener::Open(this, res::Gaugel);
        break;
    case 1054:
        DialogOpener::Open(this, res::ScreenChar);
        break;
    case 1056:
        DialogOpener::Open(this, res::UpsTests);
        break;
    case 1058:
        command(409, 409);
        break;
    case 1059:
        // Sends 411 when the calibrating bit is set, else 410, matching the title of 1059.
        command(408, (f & kCalibrating) ? 411 : 410);
        break;
    case 1060:
        command(405, 405);
        break;
    case 1061:
        command(402, 402);
        break;
    case 1063:
        Bypass(f);
        break;
    case 32009:
        xvt_vobj_destroy(reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)));
        break;
    default:
        break;
    }
    return 0;
}

// Warns only for a family above 7016 whose setting 119 is not yes, when the main window is up, 210
// was read and its kCalibrating bit is clear. In every other such case it only beeps. Empty family
// text parses as 0 and returns at once. Example: family 7017, 119 "NO", flags 0 shows the note.
int FrontEnd::CheckDipSwitches() {
    char family[16] = "";
    char eeprom[16] = "";
    Get(107, family, sizeof family);
    Get(119, eeprom, sizeof eeprom);
    if (std::strtol(family, nullptr, 10) <= 7016 || IsYes(eeprom)) return 0;
    char flags[16] = "";
    int result = Get(210, flags, sizeof flags);
    if (!MainWindowUp() || result != 0 || (std::strtol(flags, nullptr, 10) & kCalibrating)) {
        xvt_scr_beep();
        return 0;
    }
    xvt_dm_post_note("%s\n%s\n%s", "Warning: UPS DIP Switches Not Set To Allow",
                     "Programming. Before Programming the UPS, You Must Place All DIP",
                     "Switches in the \"1\" Position.");
    xvt_scr_set_busy_cursor();
    return 0;
}

int FrontEnd::Help() { return HelpLauncher::Run(); }
