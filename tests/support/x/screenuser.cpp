/*
 * Gives tests a window manager and a simulated person at the X display. WindowManager forks mwm
 * and confirms that it is managing windows by mapping a 1x1 probe window and polling until the
 * probe gets a parent other than the root. ScreenUser opens its own display connection and gives
 * it up when the server lacks XTest. Its clicks, key presses and focus changes each end with
 * XSync, so the server has them before the call returns. Stacking questions climb from a window to
 * the root's child above it, then compare that window's index among the root's children.
 */
#include "tests/support/x/screenuser.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <chrono>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace xtest {

namespace {

// A window manager takes a mapped top-level window into a frame of its own.
// Asking for the root's substructure redirection instead would hold it for a
// moment, and a window manager starting in that moment finds it taken and
// gives up.
bool Framed(Display* dpy, Window probe) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // When the query fails, the probe counts as not framed and the caller keeps waiting.
    if (!XQueryTree(dpy, probe, &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    return parent != root;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

} // namespace

WindowManager::WindowManager() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return;
    // The child replaces itself with mwm. If exec fails, it leaves by _exit(127) and runs none of
    // the parent's exit handlers. If fork fails, pid_ is -1, the wait loop is skipped and Ok()
    // stays false.
    pid_ = fork();
    if (pid_ == 0) {
        execlp("mwm", "mwm", static_cast<char*>(nullptr));
        _exit(127);
    }
    Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XMapWindow(dpy, probe);
    XSync(dpy, False);
    // Waits for mwm to frame the probe (or to end), at most 10 s.
    for (int i = 0; pid_ > 0 && i < 500 && !running_; ++i) {
        int status = 0;
        // If mwm ends during the wait, pid_ becomes -1, so Ok() is false and the destructor
        // signals nothing.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        running_ = Framed(dpy, probe);
        if (!running_)
            Pause();
    }
    // The probe and this connection exist only for the check. They go away whether or not mwm came
    // up.
    XDestroyWindow(dpy, probe);
    XCloseDisplay(dpy);
}

WindowManager::~WindowManager() {
    // pid_ is still -1 when the display could not be opened, the fork failed or mwm already ended.
    if (pid_ <= 0)
        return;
    // mwm takes no notice of SIGTERM.
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
}

ScreenUser::ScreenUser() {
    dpy_ = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    // The other methods use dpy_ without a check, so callers must test Ok() first.
    if (dpy_ && !XTestQueryExtension(dpy_, &event, &error, &major, &minor)) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
}

ScreenUser::~ScreenUser() {
    if (dpy_)
        XCloseDisplay(dpy_);
}

void ScreenUser::Click(int x, int y) {
    // Screen -1 moves the pointer on the current screen. The press and release come as a pair, so
    // no button is left held.
    XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XSync(dpy_, False);
}

void ScreenUser::Key(unsigned long keysym) {
    KeyCode code = XKeysymToKeycode(dpy_, keysym);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    XSync(dpy_, False);
}

bool ScreenUser::Viewable(Window w) {
    XWindowAttributes at;
    return XGetWindowAttributes(dpy_, w, &at) && at.map_state == IsViewable;
}

void ScreenUser::FocusOn(Window w) {
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    XSync(dpy_, False);
}

Window ScreenUser::TopOf(Window w) {
    Window root = DefaultRootWindow(dpy_);
    // Climbs parents until the parent is the root. A window that is already a child of the root,
    // or whose query fails, is returned as it stands.
    for (;;) {
        Window r = 0, parent = 0;
        Window* kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy_, w, &r, &parent, &kids, &n))
            return w;
        if (kids)
            XFree(kids);
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
}

int ScreenUser::StackIndex(Window top) {
    Window r = 0, parent = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    int index = -1;
    // XQueryTree lists the root's children from bottom to top. In [x, frameB, frameC], frameC has
    // index 2 and is over frameB at 1.
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &r, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n; ++i)
            if (kids[i] == top)
                index = static_cast<int>(i);
        if (kids)
            XFree(kids);
    }
    return index;
}

// A top not found among the root's children gets -1, so Over is false whenever a's top is missing
// and true whenever only b's is.
bool ScreenUser::Over(Window a, Window b) { return StackIndex(TopOf(a)) > StackIndex(TopOf(b)); }

Window ScreenUser::MapPlainWindow(int x, int y, int width, int height) {
    Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, WhitePixel(dpy_, DefaultScreen(dpy_)));
    // Placed where asked, as a person's own window would be.
    XSizeHints hints{};
    // Marking position and size as user-given asks the window manager to keep the window where it
    // is asked to be.
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(dpy_, w, &hints);
    XMapWindow(dpy_, w);
    XSync(dpy_, False);
    return w;
}

} // namespace xtest
