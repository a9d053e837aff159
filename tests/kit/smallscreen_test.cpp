// Every dialog of the resource table on an 800x600 screen under a window
// manager: the dialog with its frame lies wholly on the screen, so no
// column, scroll bar or button falls off it.
// gtest first: the X headers define macros that clash with its names.
#include "kittestapp.h"

#include "tests/support/x/kitshell.h"
#include "tests/support/x/screenuser.h"

#include <X11/Xlib.h>

using namespace kittest;

TEST(SmallScreen, EveryDialogWithItsFrameFitsAnSvgaScreen) {
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << "mwm did not start";
    xtest::ScreenUser user;
    ASSERT_TRUE(user.Ok()) << "no XTest";
    Display* dpy = user.Dpy();
    ASSERT_EQ(DisplayWidth(dpy, DefaultScreen(dpy)), 800) << "this test wants an 800x600 screen";
    ASSERT_EQ(DisplayHeight(dpy, DefaultScreen(dpy)), 600);
    const KIT_RESOURCES* table = ClientResources();
    for (int i = 0; i < table->dialog_count; ++i) {
        const KIT_DLG_RES& res = table->dialogs[i];
        RunApp([&] {
            Recorder rec;
            RunDialog(res.id, rec, [&](WINDOW dlg) {
                Window shell = xtest::ShellOf(dlg);
                ASSERT_TRUE(shell) << res.id;
                // Framed by the window manager and shown.
                ASSERT_TRUE(xtest::WaitFor([&] { return user.TopOf(shell) != shell && user.Viewable(shell); }))
                    << res.id;
                Window frame = user.TopOf(shell), root = 0;
                int x = 0, y = 0;
                unsigned w = 0, h = 0, border = 0, depth = 0;
                ASSERT_TRUE(XGetGeometry(dpy, frame, &root, &x, &y, &w, &h, &border, &depth));
                EXPECT_GE(x, 0) << res.title;
                EXPECT_GE(y, 0) << res.title;
                EXPECT_LE(x + static_cast<int>(w + 2 * border), 800) << res.title << ": " << w << " wide";
                EXPECT_LE(y + static_cast<int>(h + 2 * border), 600) << res.title << ": " << h << " high";
                // The window manager may squeeze a frame onto the screen:
                // the dialog's whole client area must still show in it.
                int sx = 0, sy = 0;
                Window child = 0;
                XTranslateCoordinates(dpy, shell, DefaultRootWindow(dpy), 0, 0, &sx, &sy, &child);
                int ox = 0, oy = 0;
                unsigned sw = 0, sh = 0;
                ASSERT_TRUE(XGetGeometry(dpy, shell, &root, &ox, &oy, &sw, &sh, &border, &depth));
                EXPECT_GE(static_cast<int>(sw), res.width) << res.title << ": its window cut";
                EXPECT_GE(static_cast<int>(sh), res.height) << res.title << ": its window cut";
                EXPECT_LE(sx + res.width, 800) << res.title << ": off the screen's right";
                EXPECT_LE(sy + res.height, 600) << res.title << ": off the screen's bottom";
                xvt_vobj_destroy(dlg);
            });
        });
    }
}
