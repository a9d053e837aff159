#include "client/app/mainwindowlink.h"

#include "client/app/frontend.h"

#if __has_include("client/windows/bridgewindow.h")
#include "client/windows/bridgewindow.h"
#define PELORIN_HAVE_BRIDGEWINDOW 1
#endif

#ifndef PELORIN_HAVE_BRIDGEWINDOW
// Until the main window with its panes is part of the client: a bare kit
// window with the menu bar that relays commands and the close box.
class BridgeWindow : public UpdateObj {
public:
    BridgeWindow(FrontEnd* frontEnd, const int rect[4], WINDOW parent, const char* title, int menuBarId)
        : frontEnd_(frontEnd), parent_(parent), title_(title), menuBarId_(menuBarId) {
        xvt_rect_set(&rect_, static_cast<short>(rect[0]), static_cast<short>(rect[1]), static_cast<short>(rect[2]),
                     static_cast<short>(rect[3]));
    }
    ~BridgeWindow() override { frontEnd_->Unregister(207, this); }
    void Create() {
        win_ = xvt_win_create(W_DOC, &rect_, title_, menuBarId_, parent_, 0x93, 0x8247b, &BridgeWindow::Handler, this);
        frontEnd_->Register(207, this);
    }
    WINDOW GetWindow() const { return win_; }
    bool HasWindow() const { return win_ != NULL_WIN && xvt_vobj_get_type(win_) != W_NONE; }
    void Show() { xvt_vobj_set_visible(win_, TRUE); }
    void Move(const int rect[4]) {
        xvt_rect_set(&rect_, static_cast<short>(rect[0]), static_cast<short>(rect[1]), static_cast<short>(rect[2]),
                     static_cast<short>(rect[3]));
        xvt_vobj_move(win_, &rect_);
    }

private:
    static long Handler(WINDOW win, EVENT* event) {
        auto* self = static_cast<BridgeWindow*>(xvt_vobj_get_data(win));
        if (!self || !event) return 0;
        if (event->type == E_CREATE) self->win_ = win;
        if (event->type == E_UPDATE) xvt_dwin_clear(win, COLOR_LTGRAY);
        if (event->type == E_CLOSE)
            xvt_vobj_destroy(reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)));
        if (event->type == E_COMMAND) self->frontEnd_->DoCommand(win, event->v.cmd.tag);
        return 0;
    }

    FrontEnd* frontEnd_;
    WINDOW parent_;
    const char* title_;
    int menuBarId_;
    RCT rect_;
    WINDOW win_ = NULL_WIN;
};

BridgeWindow* NewMainWindow(FrontEnd* frontEnd, const int rect[4], WINDOW parent, const char* title, int menuBarId) {
    auto* window = new BridgeWindow(frontEnd, rect, parent, title, menuBarId);
    window->Create();
    return window;
}
#endif

void DeleteMainWindow(BridgeWindow* window) { delete window; }
WINDOW MainWindowKit(const BridgeWindow* window) { return window ? window->GetWindow() : NULL_WIN; }
bool MainWindowHasKit(const BridgeWindow* window) { return window && window->HasWindow(); }
void MainWindowShow(BridgeWindow* window) {
    if (window) window->Show();
}
void MainWindowMove(BridgeWindow* window, const int rect[4]) {
    if (window) window->Move(rect);
}
