// A person at the X display of a test, seen from a connection of its own:
// a window manager started for the test, pointer clicks and key presses
// through the XTest extension, and what the screen stacks over what.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <sys/types.h>

namespace xtest {

// Starts mwm on the test's display and waits until it manages windows; the
// destructor ends it. Ok() is false when mwm could not be started.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Ok() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

class ScreenUser {
public:
    ScreenUser();
    ~ScreenUser();
    ScreenUser(const ScreenUser&) = delete;
    ScreenUser& operator=(const ScreenUser&) = delete;
    bool Ok() const { return dpy_ != nullptr; }
    Display* Dpy() const { return dpy_; }

    // A click of the first button at a point of the screen.
    void Click(int x, int y);
    // Presses and releases the key of this keysym (XK_Return, XK_Escape).
    void Key(unsigned long keysym);
    bool Viewable(Window w);
    // Gives the window the keyboard focus, as a click on it would.
    void FocusOn(Window w);
    // The window's top-level ancestor: the frame the window manager put
    // around it, or the window itself.
    Window TopOf(Window w);
    // Position in the screen's stacking order (0 the lowest), -1 when not
    // a child of the root.
    int StackIndex(Window top);
    // Whether a is stacked over b (both any windows; their tops compared).
    bool Over(Window a, Window b);
    // A plain window of this connection, mapped at the given place.
    Window MapPlainWindow(int x, int y, int width, int height);

private:
    Display* dpy_ = nullptr;
};

} // namespace xtest
