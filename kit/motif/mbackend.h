// The Motif backend: every kit window and control becomes a widget of
// libXm over Xt; widget callbacks report what a person does back to the core.
#pragma once

#include "kit/kitcore.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>
#include <string>

namespace kitmotif {

using kitcore::Win;

// The widgets behind one kit window.
struct Peer {
    Widget shell = nullptr;     // top-level windows and dialogs
    Widget area = nullptr;      // client area: drawing area, or a dialog's bulletin board
    Widget menubar = nullptr;
    Widget top = nullptr;       // controls: the outermost widget (geometry, visibility)
    Widget widget = nullptr;    // controls: the widget that holds the value
    Widget text = nullptr;      // edit fields and edit combos: the text field
    Widget list = nullptr;      // lists and combos: the list
    std::map<int, Widget> menuItems;    // by tag
    GC gc = nullptr;
    Region region = nullptr;    // exposed area gathered until the last Expose
    bool updating = false;
    int lastWidth = -1, lastHeight = -1;
    int simCaret = -1;          // caret after a simulated keystroke
    std::string pendingReal;    // password: the text after the change in progress
    bool pendingValid = false;
};

class MotifBackend : public kitcore::Backend {
public:
    bool Open(int argc, char** argv) override;
    void ScreenSize(int& width, int& height) override;
    int MenuBarHeight() override { return menuHeight_; }

    void CreatePeer(Win* w) override;
    void DestroyPeer(Win* w) override;
    void ReleasePeers(Win* w) override;
    void Geometry(Win* w) override;
    void Visibility(Win* w) override;
    void Enabled(Win* w) override;
    void Title(Win* w) override;
    void Checked(Win* w) override;
    void ListChanged(Win* w) override;
    void ListAppended(Win* w) override;
    void TextSel(Win* w) override;
    void MenuChanged(Win* w, const kitcore::MenuItem& item) override;
    void Focus(Win* w) override;

    void Invalidate(Win* w, const RCT& r) override;
    void Clear(Win* w, COLOR c) override;
    void DrawRect(Win* w, const RCT& r) override;
    void DrawLine(Win* w, PNT from, PNT to) override;
    void DrawText(Win* w, int x, int y, const std::string& text) override;
    int TextWidth(Win* w, const std::string& text) override;
    void FontMetrics(Win* w, int& leading, int& ascent, int& descent) override;

    void StartTimer(long id, long ms) override;
    void StopTimer(long id) override;
    void Beep() override;
    void BusyCursor() override;
    int MessageBox(int kind, const std::string& text, const std::vector<std::string>& buttons,
                   int answer, const std::function<void()>& during, std::string& shown) override;

    void WaitEvent() override;
    void Settle() override;
    void Advance(long ms) override;

    void UserClick(Win* w) override;
    void UserType(Win* w, const std::string& text) override;
    void UserBackspace(Win* w, int count) override;
    void UserListSelect(Win* w, int index, bool dbl) override;
    void UserCommand(Win* w, MENU_TAG tag) override;
    void UserFocus(Win* w) override;

    bool View(Win* w, kitcore::PeerView& view) override;
    bool MenuView(Win* w, MENU_TAG tag, bool& enabled, std::string& title) override;
    bool Screenshot(Win* w, const std::string& path) override;
    void Shutdown() override;

    // Used by the widget callbacks.
    Display* Dpy() const { return dpy_; }
    XtAppContext App() const { return app_; }
    Widget AppShell() const { return appShell_; }
    XFontStruct* Font() const { return font_; }
    bool guard = false;         // the program is changing a widget: no E_CONTROL
    void DeliverUpdate(Win* w);

private:
    Peer* P(Win* w) { return static_cast<Peer*>(w->peer); }
    void MakeShell(Win* w, Peer* p);
    // The shell a new dialog or message box belongs to: the newest shown
    // dialog, else the newest shown window, else the application's shell.
    Widget OwnerShell(const Win* except);
    void MakeControl(Win* ctl, Widget parent);
    void MakeMenuBar(Win* w, Peer* p, Widget parent);
    void FreePeers(Win* w);
    unsigned long Pixel(COLOR c);
    GC GcOf(Win* w);
    void SetLabel(Widget wdg, const std::string& text);
    void ShowList(Win* w);
    void EndBusy();
    // The test driver's Escape or Return in a message box: the key goes to
    // the box's focus widget through the X server and Motif's own bindings.
    void PressKey(Widget box, KeySym sym);

    XtAppContext app_ = nullptr;
    Display* dpy_ = nullptr;
    Widget appShell_ = nullptr;
    XFontStruct* font_ = nullptr;
    int menuHeight_ = 0;
    std::map<COLOR, unsigned long> pixels_;
    struct TimerRec {
        long interval;
        XtIntervalId xt;
    };
    std::map<long, TimerRec> timers_;
    Cursor busyCursor_ = 0;
    bool busy_ = false;

    friend void TimerFired(XtPointer, XtIntervalId*);
};

MotifBackend& M();

// Writes an RGB image as a PNG file; false when it cannot.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb);
// Writes what the window shows, from its top left corner, as a PNG file;
// false when it cannot.
bool WriteWindowPng(Display* dpy, Window window, int width, int height, const std::string& path);

} // namespace kitmotif
