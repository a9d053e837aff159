// What only the Motif backend does: the X side of message boxes and the
// picture files of its screenshots.
// gtest first: the X headers define macros that clash with its names.
#include "kittestapp.h"

#include "kit/motif/mbackend.h"

#include <X11/Xlib.h>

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
