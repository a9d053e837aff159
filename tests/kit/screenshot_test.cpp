// Pictures of every dialog and of a window with the menu bar, written under
// the build folder for a person to look at. Nothing here judges pixels.
#include "kittestapp.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

using namespace kittest;

namespace {

// The result of mkdir is ignored, so an existing folder is fine. If the folder cannot be made, the
// screenshot fails later and the test is skipped. For example, "dialog-07" becomes
// KIT_SCREENSHOT_DIR/dialog-07.png.
std::string ShotPath(const std::string& name) {
    std::string dir = KIT_SCREENSHOT_DIR;
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name + ".png";
}

// GTEST_SKIP returns only from Shoot, so its caller still goes on to destroy the window.
void Shoot(WINDOW w, const std::string& name) {
    std::string path = ShotPath(name);
    if (!kitdrv::Screenshot(w, path))
        GTEST_SKIP() << "no picture written for " << name;
    std::printf("screenshot: %s\n", path.c_str());
}

// Sample content, so the picture looks like the dialog in use.
void Fill(WINDOW d, int resId) {
    // If the dialog is not found, the loop adds nothing, but the per-dialog settings below still
    // run.
    const KIT_DLG_RES* r = xvt_res_find_dialog(resId);
    for (int i = 0; r && i < r->count; ++i) {
        WINDOW c = xvt_win_get_ctl(d, r->ctls[i].id);
        switch (r->ctls[i].kind) {
        // The event log and data log get rows in their own formats. Every other list gets three
        // names, with the first one selected.
        case WC_LISTBOX:
            if (resId == res::EventLog) {
                xvt_list_add(c, -1, "03/14/24 08:15:02 UPS on battery: line voltage below limit");
                xvt_list_add(c, -1, "03/14/24 08:15:40 UPS on line: line voltage normal");
                xvt_list_add(c, -1, "03/14/24 09:00:00 Self test passed");
            } else if (resId == res::DataLog) {
                xvt_list_add(c, -1, "03/14/24   08:00:00   121.0     118.5     120.0     27.60     60.00     042.00    100.00    31.50     052.0");
                xvt_list_add(c, -1, "03/14/24   08:10:00   122.5     119.0     120.0     27.55     60.00     041.00    100.00    31.60     052.0");
            } else {
                xvt_list_add(c, -1, "alice");
                xvt_list_add(c, -1, "bob");
                xvt_list_add(c, -1, "carol");
                xvt_list_set_sel(c, 0, TRUE);
            }
            break;
        case WC_LISTBUTTON:
        case WC_LISTEDIT:
            xvt_list_add(c, -1, "20");
            xvt_list_add(c, -1, "Open");
            xvt_list_set_sel(c, 0, TRUE);
            break;
        // Radio buttons are made visible, so ones that start hidden, such as dialog 23's, appear
        // in the picture.
        case WC_RADIOBUTTON:
            xvt_vobj_set_visible(c, TRUE);
            break;
        default:
            break;
        }
    }
    // The list with id 3 is cleared first, dropping the three names the loop gave it, and then
    // refilled with server rows.
    if (resId == res::SelectServer) {
        WINDOW list = xvt_win_get_ctl(d, 3);
        xvt_list_clear(list);
        xvt_list_add(list, -1, "* upsbox 4.5.3 UPS 1400 VA");
        xvt_list_add(list, -1, "  backroom 4.5.3 UPS 700 VA");
        xvt_list_set_sel(list, 0, TRUE);
    }
    if (resId == res::AboutBox) {
        xvt_vobj_set_title(xvt_win_get_ctl(d, 2), "Pelorin PLUS for UNIX");
        xvt_vobj_set_title(xvt_win_get_ctl(d, 3), "Version 4.5.3");
    }
    if (resId == res::GetPassword)
        xvt_vobj_set_title(xvt_win_get_ctl(d, 3), "secret");
    // Table order decides which WC_EDIT counts as first. The password dialog is skipped so that
    // the text set on its id 3 stays.
    WINDOW first = NULL_WIN;
    for (int i = 0; r && i < r->count && !first; ++i)
        if (r->ctls[i].kind == WC_EDIT)
            first = xvt_win_get_ctl(d, r->ctls[i].id);
    if (first && resId != res::GetPassword)
        xvt_vobj_set_title(first, "12");
}

// The parameter is the dialog's resource id.
class DialogPicture : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(DialogPicture, IsWritten) {
    int id = GetParam();
    RunApp([id] {
        Recorder rec;
        // Filling on E_CREATE puts the content in place before RunDialog hands the dialog to the
        // callback that photographs it.
        rec.hook = [id](WINDOW d, EVENT* ev) {
            if (ev->type == E_CREATE)
                Fill(d, id);
        };
        bool shown = false;
        // The callback destroys the dialog itself once the picture is taken.
        RunDialog(id, rec, [&](WINDOW d) {
            shown = kitdrv::IsVisible(d);
            char name[32];
            std::snprintf(name, sizeof name, "dialog-%02d", id);
            Shoot(d, name);
            xvt_vobj_destroy(d);
        });
        EXPECT_TRUE(shown);
        // The driver must have recorded no reports while the dialog ran.
        EXPECT_TRUE(kitdrv::Reports().empty());
    });
}

// Range is half-open, so this gives ids 7 to 31, matching the dialogs the resource table defines.
INSTANTIATE_TEST_SUITE_P(Dialogs7To31, DialogPicture, ::testing::Range(7, 32));

TEST(WindowPicture, MainWindowWithMenuBarIsWritten) {
    RunApp([] {
        Recorder doc;
        // Paints a sample status pane on every E_UPDATE, so the picture shows content under the
        // menu bar.
        doc.hook = [](WINDOW w, EVENT* ev) {
            if (ev->type != E_UPDATE)
                return;
            RCT c;
            xvt_vobj_get_client_rect(w, &c);
            xvt_dwin_clear(w, COLOR_LTGRAY);
            DRAW_CTOOLS t;
            xvt_dwin_get_draw_ctools(w, &t);
            t.brush = CBRUSH{PAT_SOLID, COLOR_WHITE};
            t.pen = CPEN{1, PAT_SOLID, P_SOLID, COLOR_DKGRAY};
            t.fore_color = COLOR_BLACK;
            xvt_dwin_set_draw_ctools(w, &t);
            RCT pane = Rect(30, 10, 110, 250);
            xvt_dwin_draw_rect(w, &pane);
            xvt_dwin_draw_text(w, 20, 50, "Monitoring: Local System", -1);
            xvt_dwin_draw_text(w, 20, 70, "UPS Model:  UPS 1400 VA", -1);
            xvt_dwin_draw_text(w, 20, 90, "Status:     On Line", -1);
            xvt_dwin_draw_text(w, 20, 130, "UPS Temp:   31.5 \xB0" "C", -1);
            t.brush.color = COLOR_GREEN;
            xvt_dwin_set_draw_ctools(w, &t);
            RCT bar = Rect(40, 300, 200, 330);
            xvt_dwin_draw_rect(w, &bar);
            xvt_dwin_draw_text(w, 10, c.bottom - 10, "Last Two Events:", -1);
        };
        RCT r = Rect(120, 100, 480, 604);
        char title[] = "Pelorin PLUS";
        // Passes 1031 as the window's menu bar resource.
        WINDOW w = xvt_win_create(W_DOC, &r, title, 1031, ScreenWin(), 0x93, 0x8247b,
                                  RecordingHandler, &doc);
        ASSERT_NE(w, NULL_WIN);
        // Processes pending events so that the window is shown and painted before it is checked
        // and photographed.
        kitdrv::Flush();
        EXPECT_TRUE(kitdrv::IsVisible(w));
        Shoot(w, "main-window");
        xvt_vobj_destroy(w);
    });
}
