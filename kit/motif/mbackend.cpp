// The Motif backend's connection to the display, its loops, timers, message
// boxes and the picture of a window for screenshots.
#include "kit/motif/mbackend.h"

#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <Xm/CascadeB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kitmotif {

namespace {

// One Latin-1 core font for widgets and drawing, and a plain look.
const char* kFontName = "-misc-fixed-medium-r-normal--13-*-*-*-c-70-iso8859-1";

char* kFallback[] = {
    const_cast<char*>("*fontList: -misc-fixed-medium-r-normal--13-*-*-*-c-70-iso8859-1"),
    const_cast<char*>("*background: #d6d6d6"),
    const_cast<char*>("*foreground: black"),
    const_cast<char*>("*XmTextField.background: white"),
    const_cast<char*>("*XmList.background: white"),
    const_cast<char*>("*XmComboBox*XmTextField.background: white"),
    const_cast<char*>("*highlightThickness: 1"),
    const_cast<char*>("*shadowThickness: 2"),
    const_cast<char*>("*XmTextField.marginHeight: 3"),
    const_cast<char*>("*XmPushButton.marginHeight: 2"),
    const_cast<char*>("*XmComboBox.marginHeight: 0"),
    const_cast<char*>("*XmComboBox.marginWidth: 0"),
    const_cast<char*>("*XmComboBox*XmTextField.marginHeight: 2"),
    const_cast<char*>("*XmToggleButton.marginHeight: 0"),
    const_cast<char*>("*XmToggleButton.shadowThickness: 0"),
    const_cast<char*>("*XmFrame.traversalOn: False"),
    nullptr,
};

int IgnoreXErrors(Display* dpy, XErrorEvent* e) {
    char text[128];
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "kit: X error ignored: %s (request %d)\n", text, e->request_code);
    return 0;
}

void Done(XtPointer client, XtIntervalId*) { *static_cast<bool*>(client) = true; }

} // namespace

MotifBackend& M() {
    static MotifBackend m;
    return m;
}

void TimerFired(XtPointer client, XtIntervalId*) {
    long id = static_cast<long>(reinterpret_cast<intptr_t>(client));
    MotifBackend& m = M();
    auto it = m.timers_.find(id);
    if (it == m.timers_.end())
        return;
    // Kit timers repeat until destroyed.
    it->second.xt = XtAppAddTimeOut(m.app_, static_cast<unsigned long>(it->second.interval), TimerFired, client);
    kitcore::FireTimer(id);
}

bool MotifBackend::Open(int argc, char** argv) {
    if (dpy_)
        return true;     // one display for the whole process
    XtToolkitInitialize();
    app_ = XtCreateApplicationContext();
    XtAppSetFallbackResources(app_, kFallback);
    int n = argc;
    dpy_ = XtOpenDisplay(app_, nullptr, "xpelorin", "Pelorin", nullptr, 0, &n, argv);
    if (!dpy_)
        return false;
    XSetErrorHandler(IgnoreXErrors);
    appShell_ = XtVaAppCreateShell("xpelorin", "Pelorin", applicationShellWidgetClass, dpy_,
                                   XmNmappedWhenManaged, False, XmNwidth, 1, XmNheight, 1, nullptr);
    XtRealizeWidget(appShell_);
    font_ = XLoadQueryFont(dpy_, kFontName);
    if (!font_)
        font_ = XLoadQueryFont(dpy_, "fixed");
    busyCursor_ = XCreateFontCursor(dpy_, XC_watch);

    // The height of a menu bar, measured on one that is never shown.
    Widget shell = XtVaCreatePopupShell("measure", topLevelShellWidgetClass, appShell_, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
    Widget bar = XmCreateMenuBar(form, const_cast<char*>("menubar"), nullptr, 0);
    Widget pull = XmCreatePulldownMenu(bar, const_cast<char*>("pulldown"), nullptr, 0);
    XtVaCreateManagedWidget("File", xmCascadeButtonWidgetClass, bar, XmNsubMenuId, pull, nullptr);
    XtManageChild(bar);
    XtRealizeWidget(shell);
    Dimension h = 0;
    XtVaGetValues(bar, XmNheight, &h, nullptr);
    menuHeight_ = h > 0 ? h : 30;
    XtDestroyWidget(shell);
    return true;
}

void MotifBackend::ScreenSize(int& width, int& height) {
    width = dpy_ ? DisplayWidth(dpy_, DefaultScreen(dpy_)) : 0;
    height = dpy_ ? DisplayHeight(dpy_, DefaultScreen(dpy_)) : 0;
}

void MotifBackend::StartTimer(long id, long ms) {
    XtIntervalId xt = XtAppAddTimeOut(app_, static_cast<unsigned long>(ms), TimerFired,
                                      reinterpret_cast<XtPointer>(static_cast<intptr_t>(id)));
    timers_[id] = TimerRec{ms, xt};
}

void MotifBackend::StopTimer(long id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    XtRemoveTimeOut(it->second.xt);
    timers_.erase(it);
}

void MotifBackend::Beep() { XBell(dpy_, 0); }

void MotifBackend::BusyCursor() {
    busy_ = true;
    for (Win* top : kitcore::Screen()->children) {
        Peer* p = P(top);
        if (p && p->shell && XtIsRealized(p->shell))
            XDefineCursor(dpy_, XtWindow(p->shell), busyCursor_);
    }
    XFlush(dpy_);
}

void MotifBackend::EndBusy() {
    if (!busy_ || !kitcore::Screen())
        return;
    busy_ = false;
    for (Win* top : kitcore::Screen()->children) {
        Peer* p = P(top);
        if (p && p->shell && XtIsRealized(p->shell))
            XUndefineCursor(dpy_, XtWindow(p->shell));
    }
}

namespace {
struct BoxState {
    bool done = false;
    int answer = 0;
    int escape = -1;    // the button Escape presses, -1 for none
};
void Choose(XtPointer c, int answer) {
    auto* state = static_cast<BoxState*>(c);
    state->done = true;
    state->answer = answer;
}
void BoxOk(Widget, XtPointer c, XtPointer) { Choose(c, 0); }
void BoxCancel(Widget, XtPointer c, XtPointer) { Choose(c, 1); }
void BoxHelp(Widget, XtPointer c, XtPointer) { Choose(c, 2); }

// Escape anywhere in a message box: the box's own button for it, or nothing.
void BoxEscape(Widget w, XEvent*, String*, Cardinal*) {
    for (; w; w = XtParent(w)) {
        if (!XmIsMessageBox(w))
            continue;
        XtPointer data = nullptr;
        XtVaGetValues(w, XmNuserData, &data, nullptr);
        auto* state = static_cast<BoxState*>(data);
        if (state && state->escape >= 0)
            Choose(state, state->escape);
        return;
    }
}

XtTranslations EscapeTranslations(XtAppContext app) {
    static XtTranslations table = nullptr;
    if (!table) {
        static XtActionsRec actions[] = {{const_cast<char*>("KitBoxEscape"), BoxEscape}};
        XtAppAddActions(app, actions, XtNumber(actions));
        table = XtParseTranslationTable("<Key>osfCancel: KitBoxEscape()");
    }
    return table;
}
} // namespace

void MotifBackend::PressKey(Widget box, KeySym sym) {
    Widget target = XmGetFocusWidget(box);
    if (!target)
        target = box;
    XKeyEvent key{};
    key.display = dpy_;
    key.window = XtWindowOfObject(target);
    key.root = DefaultRootWindow(dpy_);
    key.time = XtLastTimestampProcessed(dpy_);
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(dpy_, sym);
    for (int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XEvent ev;
        ev.xkey = key;
        XSendEvent(dpy_, key.window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
    }
    Settle();
}

int MotifBackend::MessageBox(int kind, const std::string& text, const std::vector<std::string>& buttons,
                             int answer, const std::function<void()>& during, std::string& shown) {
    static const unsigned char types[] = {XmDIALOG_INFORMATION, XmDIALOG_WARNING, XmDIALOG_ERROR,
                                          XmDIALOG_QUESTION};
    static const char* titles[] = {"Note", "Warning", "Error", "Question"};
    static const unsigned char child[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON};
    // Return presses the box's default button, a question's Cancel.
    int def = std::max(0, std::min(kitcore::DefaultButton(kind, buttons), 2));
    Arg args[4];
    int n = 0;
    XtSetArg(args[n], XmNdialogType, types[kind & 3]); ++n;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); ++n;
    XtSetArg(args[n], XmNdefaultPosition, False); ++n;
    XtSetArg(args[n], XmNdefaultButtonType, child[def]); ++n;
    Widget box = XmCreateMessageDialog(appShell_, const_cast<char*>("box"), args, n);
    // The text's lines are measured in the font its label shows them in.
    XmRenderTable font = nullptr;
    XtVaGetValues(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL), XmNrenderTable, &font, nullptr);
    shown = kitcore::WrapText(text, kitcore::kBoxTextWidth, [this, font](const std::string& line) {
        if (!font)
            return TextWidth(nullptr, line);
        XmString s = XmStringCreateLtoR(const_cast<char*>(line.c_str()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
        int width = XmStringWidth(font, s);
        XmStringFree(s);
        return width;
    });
    XmString msg = XmStringCreateLtoR(const_cast<char*>(shown.c_str()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(box, XmNmessageString, msg, nullptr);
    XmStringFree(msg);
    XtVaSetValues(XtParent(box), XmNtitle, titles[kind & 3], XmNdeleteResponse, XmDO_NOTHING,
                  XmNtransientFor, OwnerShell(nullptr), nullptr);
    static const char* which[] = {XmNokLabelString, XmNcancelLabelString, XmNhelpLabelString};
    // A focused push button is the one Return presses: the focus starts on
    // the default.
    XtVaSetValues(box, XmNinitialFocus, XmMessageBoxGetChild(box, child[def]), nullptr);
    BoxState state;
    for (size_t i = 0; i < 3; ++i) {
        if (i < buttons.size()) {
            XmString s = XmStringCreateLocalized(const_cast<char*>(buttons[i].c_str()));
            XtVaSetValues(box, which[i], s, nullptr);
            XmStringFree(s);
        } else {
            XtUnmanageChild(XmMessageBoxGetChild(box, child[i]));
        }
    }
    // Motif's Escape presses the second slot, whatever it holds (an Erase):
    // the box and its buttons take the key themselves and press the button
    // that leaves everything as it was, or none.
    state.escape = kitcore::EscapeButton(kind, buttons);
    XtVaSetValues(box, XmNuserData, static_cast<XtPointer>(&state), nullptr);
    XtOverrideTranslations(box, EscapeTranslations(app_));
    // Gadgets have no translations: their box takes their keys.
    for (unsigned char c : child)
        if (XtIsWidget(XmMessageBoxGetChild(box, c)))
            XtOverrideTranslations(XmMessageBoxGetChild(box, c), EscapeTranslations(app_));
    XtAddCallback(box, XmNokCallback, BoxOk, &state);
    XtAddCallback(box, XmNcancelCallback, BoxCancel, &state);
    XtAddCallback(box, XmNhelpCallback, BoxHelp, &state);
    XtManageChild(box);
    Dimension w = 0, h = 0;
    XtVaGetValues(box, XmNwidth, &w, XmNheight, &h, nullptr);
    int sw = 0, sh = 0;
    ScreenSize(sw, sh);
    // Centred, and never starting off the screen's top or left.
    XtVaSetValues(XtParent(box), XmNx, static_cast<Position>(std::max(0, (sw - w) / 2)),
                  XmNy, static_cast<Position>(std::max(0, (sh - h) / 2)), nullptr);
    int result = 0;
    if (answer >= 0 || answer == kitdrv::kEscape || answer == kitdrv::kReturn) {
        std::function<void()> next = during;
        for (;;) {
            Settle();
            if (next)
                next();
            Settle();
            if (answer != kitdrv::kEscape && answer != kitdrv::kReturn) {
                result = answer;
                break;
            }
            bool escape = answer == kitdrv::kEscape;
            PressKey(box, escape ? XK_Escape : XK_Return);
            if (state.done) {
                result = state.answer;
                break;
            }
            // The key pressed nothing: the box is still up for the next answer.
            if (!kitcore::NextAnswer(answer, next)) {
                kitcore::Report(std::string("message box left open after ") + (escape ? "Escape: " : "Return: ") +
                                text);
                result = 0;
                break;
            }
        }
    } else {
        while (!state.done && !kitcore::Ended())
            XtAppProcessEvent(app_, XtIMAll);
        result = state.answer;
    }
    // Inside a callback Xt destroys the box only once that callback is
    // over: until then it must neither show nor reach `state`, which lives
    // on this stack frame.
    XtRemoveAllCallbacks(box, XmNokCallback);
    XtRemoveAllCallbacks(box, XmNcancelCallback);
    XtRemoveAllCallbacks(box, XmNhelpCallback);
    XtVaSetValues(box, XmNuserData, static_cast<XtPointer>(nullptr), nullptr);
    XtUnmanageChild(box);
    XtDestroyWidget(XtParent(box));
    return result;
}

void MotifBackend::WaitEvent() {
    if (busy_ && !XtAppPending(app_))
        EndBusy();
    XtAppProcessEvent(app_, XtIMAll);
}

void MotifBackend::Settle() {
    // Rounds until the server has nothing more for us: each round makes sure
    // the server has answered everything asked so far.
    for (int round = 0; round < 200 && !kitcore::Ended(); ++round) {
        XSync(dpy_, False);
        bool any = false;
        // X events only: timers fire when time passes (Advance, WaitEvent),
        // so a short repeating timer cannot keep this loop busy for ever.
        const XtInputMask events = XtIMXEvent | XtIMAlternateInput;
        while (!kitcore::Ended() && (XtAppPending(app_) & events)) {
            XtAppProcessEvent(app_, events);
            any = true;
        }
        while (!kitcore::Ended() && kitcore::DeliverPosted())
            any = true;
        if (!any)
            break;
    }
    if (!kitcore::Ended())
        EndBusy();
}

void MotifBackend::Advance(long ms) {
    bool done = false;
    XtIntervalId id = XtAppAddTimeOut(app_, static_cast<unsigned long>(ms), Done, &done);
    while (!done && !kitcore::Ended()) {
        XtAppProcessEvent(app_, XtIMAll);
        while (!kitcore::Ended() && kitcore::DeliverPosted()) {
        }
    }
    if (!done)
        XtRemoveTimeOut(id);
    if (!kitcore::Ended())
        Settle();
}

void MotifBackend::Shutdown() {
    for (auto& t : timers_)
        XtRemoveTimeOut(t.second.xt);
    timers_.clear();
    busy_ = false;
    // Let Xt finish destroying the widgets of the ended application.
    XSync(dpy_, False);
    while (XtAppPending(app_) & XtIMXEvent)
        XtAppProcessEvent(app_, XtIMXEvent);
}

bool MotifBackend::Screenshot(Win* w, const std::string& path) {
    Peer* p = P(w);
    if (!p)
        return false;
    Widget wdg = p->shell ? p->shell : (p->top ? p->top : p->area);
    if (!wdg || !XtIsRealized(wdg))
        return false;
    Settle();
    XWindowAttributes at;
    if (!XGetWindowAttributes(dpy_, XtWindow(wdg), &at) || at.map_state != IsViewable)
        return false;
    return WriteWindowPng(dpy_, XtWindow(wdg), at.width, at.height, path);
}

bool WriteWindowPng(Display* dpy, Window window, int width, int height, const std::string& path) {
    XImage* img = XGetImage(dpy, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
    if (!img)
        return false;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    auto shift = [](unsigned long mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    unsigned long rm = img->red_mask, gm = img->green_mask, bm = img->blue_mask;
    int rs = shift(rm), gs = shift(gm), bs = shift(bm);
    auto scale = [](unsigned long v, unsigned long mask, int s) {
        unsigned long max = mask >> s;
        return static_cast<unsigned char>(max ? (v * 255 / max) : 0);
    };
    size_t k = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long px = XGetPixel(img, x, y);
            rgb[k++] = scale((px & rm) >> rs, rm, rs);
            rgb[k++] = scale((px & gm) >> gs, gm, gs);
            rgb[k++] = scale((px & bm) >> bs, bm, bs);
        }
    XDestroyImage(img);
    return WritePng(path, width, height, rgb);
}

} // namespace kitmotif

namespace kitcore {
Backend& TheBackend() { return kitmotif::M(); }
} // namespace kitcore

// Under LeakSanitizer: what libXm, libXt and libX11 keep for the whole
// process (caches, resource databases) is theirs, not ours. Defined here,
// in a file every program with this backend links.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libXm.so\n"
           "leak:libXt.so\n"
           "leak:libX11.so\n"
           "leak:libXft.so\n"
           "leak:libfontconfig.so\n";
}
