// What the kit core asks of a backend: mirror the window model on the screen
// (or in memory), draw, run timers, show message boxes, and wait for events.
#pragma once

#include "kit/kitwin.h"
#include "kit/kitwrap.h"

#include <functional>
#include <string>

namespace kitcore {

// What the screen shows of a control, for the test driver.
struct PeerView {
    bool checked = false;
    bool enabled = true;
    bool visible = false;
    std::string shown;
    int sel = -1;
    int count = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Connects to the screen; false when that is impossible.
    virtual bool Open(int argc, char** argv) = 0;
    virtual void ScreenSize(int& width, int& height) = 0;
    virtual int MenuBarHeight() = 0;

    // Windows: the peer is made once the model (with a dialog's controls) is
    // complete, before E_CREATE.
    virtual void CreatePeer(Win* w) = 0;
    // Called for the top of a destroyed tree, after every E_DESTROY went out;
    // the peers of the whole tree go with it.
    virtual void DestroyPeer(Win* w) = 0;
    // Frees what the backend keeps for the tree, leaving the screen alone:
    // the process is about to end.
    virtual void ReleasePeers(Win*) {}
    virtual void Geometry(Win* w) = 0;
    virtual void Visibility(Win* w) = 0;
    virtual void Enabled(Win* w) = 0;
    virtual void Title(Win* w) = 0;
    virtual void Checked(Win* w) = 0;
    virtual void ListChanged(Win* w) = 0;      // entries or selection
    // One entry was added at the end, nothing else changed.
    virtual void ListAppended(Win* w) { ListChanged(w); }
    virtual void TextSel(Win* w) = 0;
    virtual void MenuChanged(Win* w, const MenuItem& item) = 0;
    virtual void Focus(Win* w) = 0;

    // Drawing (only on drawing windows).
    virtual void Invalidate(Win* w, const RCT& r) = 0;
    virtual void Clear(Win* w, COLOR c) = 0;
    virtual void DrawRect(Win* w, const RCT& r) = 0;
    virtual void DrawLine(Win* w, PNT from, PNT to) = 0;
    virtual void DrawText(Win* w, int x, int y, const std::string& text) = 0;
    virtual int TextWidth(Win* w, const std::string& text) = 0;
    virtual void FontMetrics(Win* w, int& leading, int& ascent, int& descent) = 0;

    virtual void StartTimer(long id, long ms) = 0;
    virtual void StopTimer(long id) = 0;

    virtual void Beep() = 0;
    virtual void BusyCursor() = 0;

    // Shows a modal message box and returns the chosen button (0 first). In
    // test mode answer is given (a button, or kitdrv::kEscape / kReturn:
    // that key is pressed after during) and during runs while the box is up;
    // answer -1 waits for a person. The box shows text broken by WrapText
    // into lines of at most kBoxTextWidth in its own font, and puts what it
    // shows into shown.
    virtual int MessageBox(int kind, const std::string& text,
                           const std::vector<std::string>& buttons, int answer,
                           const std::function<void()>& during, std::string& shown) = 0;

    // Real mode: waits for and handles one event.
    virtual void WaitEvent() = 0;
    // Delivers what is pending without waiting for a person.
    virtual void Settle() = 0;
    virtual void Advance(long ms) = 0;

    // User actions of the test driver. The defaults in the core act on the
    // model directly; the Motif backend goes through its widgets.
    virtual void UserClick(Win* w);
    virtual void UserType(Win* w, const std::string& text);
    virtual void UserBackspace(Win* w, int count);
    virtual void UserListSelect(Win* w, int index, bool dbl);
    virtual void UserCommand(Win* w, MENU_TAG tag);
    virtual void UserFocus(Win* w);

    // The screen's side of a window, when the backend has one.
    virtual bool View(Win* w, PeerView& view) = 0;
    virtual bool MenuView(Win* w, MENU_TAG tag, bool& enabled, std::string& title) = 0;

    virtual bool Screenshot(Win* w, const std::string& path) = 0;
    // Called when the application has ended without ending the process.
    virtual void Shutdown() = 0;
};

// Each backend library defines it.
Backend& TheBackend();

} // namespace kitcore
