// What only the Motif backend does: the X side of message boxes and the
// picture files of its screenshots.
// gtest first: the X headers define macros that clash with its names.
#include "kittestapp.h"

#include "kit/kitcore.h"
#include "kit/motif/mbackend.h"
#include "tests/support/x/kitshell.h"
#include "tests/support/x/screenuser.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <sys/stat.h>

#include <string>
#include <vector>

using namespace kittest;

namespace {

// Whether a window with this title is on the screen, asked over a
// connection of our own.
bool ShownOnScreen(const char* title) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    bool found = false;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
            XWindowAttributes at;
            char* name = nullptr;
            if (XGetWindowAttributes(dpy, kids[i], &at) && at.map_state == IsViewable &&
                XFetchName(dpy, kids[i], &name) && name)
                found = std::string(name) == title;
            if (name)
                XFree(name);
        }
        if (kids)
            XFree(kids);
    }
    XCloseDisplay(dpy);
    return found;
}

} // namespace

// A person clicks the window behind an open dialog: the dialog stays above
// it (before, the window manager raised the window over the dialog).
TEST(MotifDialogs, ADialogStaysAboveItsWindowWhenThatWindowIsClicked) {
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << "mwm did not start";
    xtest::ScreenUser user;
    ASSERT_TRUE(user.Ok()) << "no XTest";
    RunApp([&] {
        Recorder doc, dlg;
        WINDOW w = NewDoc(doc, Rect(200, 300, 800, 1000));
        ASSERT_NE(w, NULL_WIN);
        kitdrv::Flush();
        RunDialog(17, dlg, [&](WINDOW d) {
            Window main = xtest::ShellOf(w), box = xtest::ShellOf(d);
            ASSERT_TRUE(main && box);
            ASSERT_TRUE(xtest::WaitFor([&] { return user.Viewable(box) && user.Over(box, main); }));
            user.Click(320, 240);
            // The window manager has handled the click once it has framed a
            // window mapped after it.
            Window later = user.MapPlainWindow(20, 20, 120, 80);
            ASSERT_TRUE(xtest::WaitFor([&] { return user.TopOf(later) != later && user.Viewable(later); }));
            kitdrv::Flush();
            EXPECT_TRUE(user.Over(box, main)) << "the dialog went under its window";
            mkdir(KIT_SCREENSHOT_DIR, 0755);
            EXPECT_TRUE(kitdrv::Screenshot(w, std::string(KIT_SCREENSHOT_DIR) + "/dialog-over-clicked-window.png"));
            XDestroyWindow(user.Dpy(), later);
            XSync(user.Dpy(), False);
            xvt_vobj_destroy(d);
        });
        xvt_vobj_destroy(w);
    });
}

// Return presses the default button and Escape the cancel button, typed
// into the dialog's edit field.
TEST(MotifDialogs, ReturnPressesTheDefaultButtonAndEscapeCancel) {
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << "mwm did not start";
    xtest::ScreenUser user;
    ASSERT_TRUE(user.Ok()) << "no XTest";
    RunApp([&] {
        Recorder dlg;
        RunDialog(20, dlg, [&](WINDOW d) {
            Window box = xtest::ShellOf(d);
            ASSERT_TRUE(box);
            ASSERT_TRUE(xtest::WaitFor([&] { return user.Viewable(box); }));
            user.FocusOn(box);
            xvt_scr_set_focus_vobj(xvt_win_get_ctl(d, 3));
            kitdrv::Flush();
            user.Key(XK_Return);
            EXPECT_TRUE(xtest::WaitFor([&] { return dlg.Controls(1) == 1; })) << "Return pressed nothing";
            user.Key(XK_Escape);
            EXPECT_TRUE(xtest::WaitFor([&] { return dlg.Controls(2) == 1; })) << "Escape pressed nothing";
            EXPECT_EQ(dlg.Controls(1), 1);
            xvt_vobj_destroy(d);
        });
    });
}

// A person presses Return in a question box as it appears, under a window
// manager: the key presses the box's Cancel wherever it stands, else its
// first button (before, Return pressed the first button, This One of a
// revert).
TEST(MotifBoxes, ReturnAsAQuestionAppearsPressesItsCancel) {
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << "mwm did not start";
    xtest::ScreenUser user;
    ASSERT_TRUE(user.Ok()) << "no XTest";
    struct Case {
        const char* btn1;
        const char* btn2;
        const char* btn3;
        int pressed;        // the button Return must press
    } cases[] = {
        {"This One", "All", "Cancel", 2},
        {"Erase", "Cancel", nullptr, 1},
        {"Cancel", "Erase", nullptr, 0},
        {"Shut Down", "Erase", nullptr, 0},
    };
    static int pressed = -1;
    auto record = [](Widget, XtPointer slot, XtPointer) {
        pressed = static_cast<int>(reinterpret_cast<intptr_t>(slot));
    };
    RunApp([&] {
        for (auto& c : cases) {
            std::string name = std::string(c.btn1) + "/" + (c.btn2 ? c.btn2 : "-") + "/" + (c.btn3 ? c.btn3 : "-");
            pressed = -1;
            kitdrv::AnswerBox(0, [&] {
                Widget box = XtNameToWidget(kitmotif::M().AppShell(), "box_popup.box");
                ASSERT_TRUE(box) << name;
                const char* which[] = {XmNokCallback, XmNcancelCallback, XmNhelpCallback};
                for (intptr_t i = 0; i < 3; ++i)
                    XtAddCallback(box, which[i], record, reinterpret_cast<XtPointer>(i));
                Window shell = XtWindow(XtParent(box));
                ASSERT_TRUE(xtest::WaitFor([&] { return user.Viewable(shell); })) << name;
                user.FocusOn(shell);
                user.Key(XK_Return);
                EXPECT_TRUE(xtest::WaitFor([&] { return pressed >= 0; })) << name << ": Return pressed nothing";
            });
            xvt_dm_post_ask(c.btn1, c.btn2, c.btn3, "%s", name.c_str());
            EXPECT_EQ(pressed, c.pressed) << name;
        }
    });
}

// Every time of day of the dialogs: two digits typed into the hour and the
// minute field show whole with the caret after them, and the colon between
// the fields shows.
TEST(MotifDialogs, TimeOfDayFieldsShowTwoDigitsAndTheirColon) {
    const KIT_RESOURCES* table = ClientResources();
    int checked = 0;
    for (int d = 0; d < table->dialog_count; ++d) {
        const KIT_DLG_RES& res = table->dialogs[d];
        std::vector<int> colons;
        for (int i = 1; i + 1 < res.count; ++i)
            if (res.ctls[i].kind == WC_TEXT && res.ctls[i].title && std::string(res.ctls[i].title) == ":")
                colons.push_back(i);
        if (colons.empty())
            continue;
        RunApp([&] {
            Recorder rec;
            RunDialog(res.id, rec, [&](WINDOW dlg) {
                XFontStruct* font = kitmotif::M().Font();
                for (int i : colons) {
                    const KIT_CTL_RES& colon = res.ctls[i];
                    for (int id : {res.ctls[i - 1].id, res.ctls[i + 1].id}) {
                        WINDOW field = xvt_win_get_ctl(dlg, id);
                        kitdrv::Type(field, "12");
                        Widget text = static_cast<kitmotif::Peer*>(kitcore::Get(field)->peer)->text;
                        Dimension width = 0, highlight = 0, shadow = 0, margin = 0;
                        XtVaGetValues(text, XmNwidth, &width, XmNhighlightThickness, &highlight,
                                      XmNshadowThickness, &shadow, XmNmarginWidth, &margin, nullptr);
                        const int inner = highlight + shadow + margin;
                        Position x0 = 0, x2 = 0, y = 0;
                        XmTextFieldPosToXY(text, 0, &x0, &y);
                        XmTextFieldPosToXY(text, 2, &x2, &y);
                        EXPECT_GE(x0, inner) << res.id << "/" << id << ": the first digit scrolled away";
                        // The caret stands after the second digit, a character wide.
                        EXPECT_LE(x2 + XTextWidth(font, "1", 1), width - inner) << res.id << "/" << id;
                    }
                    // The colon's glyph lies between the two fields.
                    EXPECT_GE(colon.left, res.ctls[i - 1].right) << res.id;
                    EXPECT_LE(colon.left + XTextWidth(font, ":", 1), res.ctls[i + 1].left) << res.id;
                    EXPECT_TRUE(kitdrv::IsVisible(xvt_win_get_ctl(dlg, colon.id))) << res.id;
                    ++checked;
                }
                xvt_vobj_destroy(dlg);
            });
        });
    }
    EXPECT_GE(checked, 7);
}

TEST(MotifBoxes, AnsweredBoxLeavesTheScreenWhileItsCallerGoesOn) {
    RunApp([] {
        Recorder doc;
        bool asked = false;
        bool stillShown = true;
        doc.hook = [&](WINDOW, EVENT* ev) {
            // E_UPDATE comes from an Expose, so this runs inside Xt's event
            // dispatch, as a person's click would.
            if (ev->type != E_UPDATE || asked)
                return;
            asked = true;
            kitdrv::AnswerBox(0);
            xvt_dm_post_note("%s", "Answered");
            kitdrv::Flush();
            stillShown = ShownOnScreen("Note");
        };
        WINDOW w = NewDoc(doc);
        ASSERT_NE(w, NULL_WIN);
        kitdrv::Flush();
        ASSERT_TRUE(asked);
        EXPECT_FALSE(stillShown);
        ASSERT_EQ(kitdrv::Boxes().size(), 1u);
        xvt_vobj_destroy(w);
    });
}

TEST(MotifPng, AFailedWriteIsReportedEvenWhenItShowsOnlyAtClose) {
    std::vector<unsigned char> rgb(4 * 4 * 3, 0x80);
    // /dev/full takes the buffered bytes and refuses them when flushed.
    EXPECT_FALSE(kitmotif::WritePng("/dev/full", 4, 4, rgb));
}
