// Every dialog of the resource table, and every long message box, on an
// 800x600 screen under a window manager: the window with its frame lies
// wholly on the screen, so no column, scroll bar, button or text falls off it.
// The login wait note, once too wide for such a screen, is also written as a
// picture of the screen, for a person to look at how its text wraps.
// gtest first: the X headers define macros that clash with its names.
#include "kittestapp.h"

#include "tests/support/x/kitshell.h"
#include "tests/support/x/screenuser.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/Xm.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace kittest;

namespace {

// Once the window manager has framed and shown the shell: the frame lies
// wholly on the screen, and the shell still shows width x height of its
// client area (a window manager may squeeze a frame onto the screen), all of
// it on the screen.
void ExpectFramedWholeOnScreen(xtest::ScreenUser& user, Window shell, int width, int height,
                               const std::string& what) {
    Display* dpy = user.Dpy();
    ASSERT_TRUE(xtest::WaitFor([&] { return user.TopOf(shell) != shell && user.Viewable(shell); })) << what;
    Window frame = user.TopOf(shell), root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(dpy, frame, &root, &x, &y, &w, &h, &border, &depth)) << what;
    EXPECT_GE(x, 0) << what;
    EXPECT_GE(y, 0) << what;
    EXPECT_LE(x + static_cast<int>(w + 2 * border), 800) << what << ": " << w << " wide";
    EXPECT_LE(y + static_cast<int>(h + 2 * border), 600) << what << ": " << h << " high";
    int sx = 0, sy = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, shell, DefaultRootWindow(dpy), 0, 0, &sx, &sy, &child);
    int ox = 0, oy = 0;
    unsigned sw = 0, sh = 0;
    ASSERT_TRUE(XGetGeometry(dpy, shell, &root, &ox, &oy, &sw, &sh, &border, &depth)) << what;
    EXPECT_GE(static_cast<int>(sw), width) << what << ": its window cut";
    EXPECT_GE(static_cast<int>(sh), height) << what << ": its window cut";
    EXPECT_GE(sx, 0) << what;
    EXPECT_GE(sy, 0) << what;
    EXPECT_LE(sx + width, 800) << what << ": off the screen's right, " << width;
    EXPECT_LE(sy + height, 600) << what << ": off the screen's bottom, " << height;
}

// A picture of the whole screen as a person sees it, written under the build
// folder for a person to look at; its path, or "" when none was written.
std::string ShotOfScreen(Display* dpy, const std::string& name) {
    // Let the window manager draw the frame first.
    XSync(dpy, False);
    kitdrv::Advance(300);
    int width = DisplayWidth(dpy, DefaultScreen(dpy)), height = DisplayHeight(dpy, DefaultScreen(dpy));
    mkdir(KIT_SCREENSHOT_DIR, 0755);
    std::string path = std::string(KIT_SCREENSHOT_DIR) + "/" + name + ".png";
    if (!kitmotif::WriteWindowPng(dpy, DefaultRootWindow(dpy), width, height, path))
        return "";
    std::printf("screenshot: %s\n", path.c_str());
    return path;
}

} // namespace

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
                // Framed by the window manager and shown, wholly on the screen.
                ASSERT_NO_FATAL_FAILURE(ExpectFramedWholeOnScreen(
                    user, shell, res.width, res.height,
                    std::string(res.title ? res.title : "") + " (dialog " + std::to_string(res.id) + ")"));
                xvt_vobj_destroy(dlg);
            });
        });
    }
}

// Every long message box of the client (with the longest values it can
// hold) and text no window could show in one line: the box with its frame
// lies wholly on the 800x600 screen and shows all of its text.
TEST(SmallScreen, EveryLongMessageBoxWithItsFrameFitsAnSvgaScreen) {
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << "mwm did not start";
    xtest::ScreenUser user;
    ASSERT_TRUE(user.Ok()) << "no XTest";
    Display* dpy = user.Dpy();
    ASSERT_EQ(DisplayWidth(dpy, DefaultScreen(dpy)), 800) << "this test wants an 800x600 screen";
    ASSERT_EQ(DisplayHeight(dpy, DefaultScreen(dpy)), 600);
    // A browser path near the 255 bytes its setting holds, a port name of
    // the 80 its field takes: words no line can hold.
    const std::string browser = "/opt/" + std::string(240, 'b') + "/firefox";
    const std::string port = "/dev/" + std::string(75, 'p');
    std::string longest;
    while (longest.size() + 9 <= 999)
        longest += "Overlong ";
    struct Case {
        kitdrv::BoxKind kind;
        std::vector<const char*> buttons;
        std::string text;
        const char* picture = nullptr; // a picture of the screen to write, by this name
    } cases[] = {
        // The login wait (too wide for the screen once, so a person looks at
        // it) and the refused password.
        {kitdrv::Note, {"OK"},
         "Too many wrong passwords were tried. The server takes no password from this computer for 86400 "
         "seconds: please wait, then try again.",
         "small-screen-login-wait-note"},
        {kitdrv::Note, {"OK"}, "You entered an invalid password. Please try again."},
        {kitdrv::Error, {"OK"},
         "You Must Log Into The Network To Access Pelorin Plus Servers. Accessing Local Server For Now."},
        {kitdrv::Warning, {"OK"},
         "These changes will not take effect until you restart the ups daemon and the xpelorin client."},
        {kitdrv::Error, {"OK"},
         "Port [" + port + "] Is Not Configured Properly\nRefer To Pelorin PLUS Manual For Proper Settings"},
        {kitdrv::Error, {"OK"}, "The request is too long to send to the server in one message.\nNothing was sent."},
        {kitdrv::Error, {"OK"},
         "The server did not answer.\nThe list shown empty was not loaded; OK sends nothing."},
        {kitdrv::Note, {"OK"},
         "Warning: UPS DIP Switches Not Set To Allow\nProgramming. Before Programming the UPS, You Must Place "
         "All DIP\nSwitches in the \"1\" Position."},
        {kitdrv::Ask, {"Cancel", "Erase"},
         "This will erase the entire event log.  You will not be able to recover it."},
        {kitdrv::Ask, {"This One", "All", "Cancel"},
         "Do you want to revert the actions for\nTHIS EVENT or ALL EVENTS?"},
        {kitdrv::Note, {"OK"}, "Unable to find web browser " + browser + "."},
        // Text enough for many lines.
        {kitdrv::Error, {"OK"}, longest},
    };
    for (auto& c : cases) {
        RunApp([&] {
            std::string label;
            kitdrv::AnswerBox(0, [&] {
                Widget box = XtNameToWidget(kitmotif::M().AppShell(), "box_popup.box");
                ASSERT_TRUE(box) << c.text;
                // The message as the box holds it, its line breaks as "\n".
                XmString message = nullptr;
                XtVaGetValues(box, XmNmessageString, &message, nullptr);
                XmString separator = XmStringSeparatorCreate();
                Arg args[3];
                XtSetArg(args[0], XmNincludeStatus, XmINSERT);
                XtSetArg(args[1], XmNpattern, const_cast<char*>("\n"));
                XtSetArg(args[2], XmNsubstitute, separator);
                XmParseMapping breaks = XmParseMappingCreate(args, 3);
                char* lines = static_cast<char*>(
                    XmStringUnparse(message, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, &breaks, 1, XmOUTPUT_ALL));
                label = lines ? lines : "";
                XtFree(lines);
                XmParseMappingFree(breaks);
                XmStringFree(separator);
                XmStringFree(message);
                // Its whole text shows: the box lies on the screen, and the
                // window manager did not squeeze it.
                Window shell = XtWindow(XtParent(box));
                XtWidgetGeometry wanted{};
                XtQueryGeometry(box, nullptr, &wanted);
                ASSERT_NO_FATAL_FAILURE(ExpectFramedWholeOnScreen(user, shell, wanted.width, wanted.height, c.text));
                if (c.picture) {
                    EXPECT_NE(ShotOfScreen(dpy, c.picture), "") << c.picture;
                }
            });
            const char* b2 = c.buttons.size() > 1 ? c.buttons[1] : nullptr;
            const char* b3 = c.buttons.size() > 2 ? c.buttons[2] : nullptr;
            switch (c.kind) {
            case kitdrv::Note: xvt_dm_post_note("%s", c.text.c_str()); break;
            case kitdrv::Warning: xvt_dm_post_warning("%s", c.text.c_str()); break;
            case kitdrv::Error: xvt_dm_post_error("%s", c.text.c_str()); break;
            case kitdrv::Ask: xvt_dm_post_ask(c.buttons[0], b2, b3, "%s", c.text.c_str()); break;
            }
            ASSERT_EQ(kitdrv::Boxes().size(), 1u);
            EXPECT_EQ(kitdrv::Boxes()[0].text, c.text);
            EXPECT_EQ(label, kitdrv::Boxes()[0].shown);
        });
    }
}
