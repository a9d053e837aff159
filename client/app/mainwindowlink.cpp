/*
 * Thin wrappers through which the FrontEnd reaches its BridgeWindow without knowing its class.
 * Rectangles arrive as four ints in the order top, left, bottom, right and are copied into a
 * QorRect. Creation allocates the window and calls Create at once. The other calls accept a null
 * window: they do nothing, or return NULL_WIN or false.
 */
#include "client/app/mainwindowlink.h"

#include "client/app/frontend.h"
#include "client/windows/bridgewindow.h"

BridgeWindow* NewMainWindow(FrontEnd* frontEnd, const int rect[4], WINDOW parent, const char* title, int menuBarId) {
    QorRect place;
    place.top = rect[0];
    place.left = rect[1];
    place.bottom = rect[2];
    place.right = rect[3];
    // The window is allocated here and freed only by DeleteMainWindow.
    auto* window = new BridgeWindow(frontEnd, place, parent, W_DOC, title, menuBarId, 0x93, 0x8247b);
    window->Create();
    return window;
}

void DeleteMainWindow(BridgeWindow* window) { delete window; }
// Returns NULL_WIN for a null window, which RefreshMenus then passes to the menu calls.
WINDOW MainWindowKit(const BridgeWindow* window) { return window ? window->GetWindow() : NULL_WIN; }
bool MainWindowHasKit(const BridgeWindow* window) { return window && window->HasWindow(); }
void MainWindowShow(BridgeWindow* window) {
    if (window) window->Show();
}
void MainWindowMove(BridgeWindow* window, const int rect[4]) {
    if (!window) return;
    QorRect place;
    place.top = rect[0];
    place.left = rect[1];
    place.bottom = rect[2];
    place.right = rect[3];
    window->Move(place);
}
