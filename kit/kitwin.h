// What the kit knows of one window or control, whatever the backend: the
// backends mirror this model on their side and report user input back to it.
#pragma once

#include "kit/kit.h"

#include <string>
#include <vector>

namespace kitcore {

struct MenuItem {
    MENU_TAG tag = 0;
    std::string title;
    bool enabled = true;
    bool separator = false;
    int menu = -1;          // index of the menu-bar entry it belongs to; -1: an entry itself
};

struct Win {
    long handle = 0;
    WIN_TYPE type = W_NONE;
    Win* parent = nullptr;
    std::vector<Win*> children;     // in creation order
    EVENT_HANDLER handler = nullptr;
    void* data = nullptr;
    EVENT_MASK mask = 0;
    long flags = 0;

    RCT rect{0, 0, 0, 0};           // client area in the parent's coordinates
    std::string title;              // bytes; for edit fields the real text
    bool enabled = true;
    bool visible = false;
    bool dying = false;             // destroy has begun: no second E_DESTROY
    bool visTouched = false;        // the program set the visibility itself

    // controls
    int ctlId = 0;
    unsigned ctlFlags = 0;
    bool checked = false;
    std::vector<std::string> items;
    int sel = -1;
    int caret = 0;
    int selStart = 0;

    // dialogs and menu bars
    int resId = 0;
    int menuBarId = 0;
    std::vector<MenuItem> menu;

    // drawing
    DRAW_CTOOLS tools{};
    PNT pos{0, 0};
    // The texts the program has drawn and not yet painted over, in drawing
    // order: what the window shows, for the test driver.
    struct DrawnText {
        int x, y;
        std::string text;
    };
    std::vector<DrawnText> drawn;

    void* peer = nullptr;           // the backend's side

    bool IsControl() const { return type >= WC_PUSHBUTTON; }
    bool IsPassword() const { return type == WC_EDIT && (ctlFlags & CTL_FLAG_PASSWORD); }
    bool HasText() const { return type == WC_EDIT || type == WC_LISTEDIT; }
    bool IsList() const {
        return type == WC_LISTBOX || type == WC_LISTBUTTON || type == WC_LISTEDIT;
    }
    std::string Shown() const;
    MenuItem* FindMenu(MENU_TAG tag);
};

} // namespace kitcore
