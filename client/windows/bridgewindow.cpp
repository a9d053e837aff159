/*
 * Lays out the main window's six panes in character-width and line-height units and keeps the
 * window from shrinking below kMinChars by kMinLines. Every registration, Get, Set, colour
 * request, busy mark, menu command and event-log request is relayed to the owner when one was
 * given. Without an owner each falls back to a not-available or default result. On a connect (code
 * 207) or code 7008 Event it reads item 2022 and shows the battery, transient and bar-graph panes
 * only for "SMART"; the server, time and message panes are not touched. OnCreate must run before
 * OnSize or Repaint find panes to place or frame.
 */
#include "client/windows/bridgewindow.h"

#include "client/windows/bargraphstatuswindow.h"
#include "client/windows/batterystatuswindow.h"
#include "client/windows/messagecenterwindow.h"
#include "client/windows/qortimewindow.h"
#include "client/windows/serverstatuswindow.h"
#include "client/windows/transientstatuswindow.h"
#include "foundation/cdefine.h"
#include "foundation/event.h"
#include "foundation/utils.h"

#include <cstdlib>

namespace {
// Wide enough for the status panes and three bar graphs of ten characters.
constexpr int kMinChars = 70;
constexpr int kMinLines = 24;

// The right edge of the three status panes: at the pane's left edge (cw) a
// row's margin of a character, the widest row (the model's label of 11
// characters, a blank and its 20-character name) and the row's right margin
// of half a character.
int StatusPaneRight(int cw) { return cw + cw + (11 + 1 + 20) * cw + cw / 2; }
} // namespace

BridgeWindow::BridgeWindow(MainWindowOwner* frontEnd, const QorRect& rect, WINDOW parentWin,
                           WIN_TYPE type, const char* title, int menuBarId, long flags,
                           EVENT_MASK mask)
    : QorWindow(nullptr, rect, parentWin, type, title, menuBarId, flags, mask),
      frontEnd_(frontEnd) {
    // Without an owner the tools keep the base class's colours.
    if (frontEnd_) {
        COLOR label = frontEnd_->GetColor(qorcolor::Label);
        COLOR back = frontEnd_->GetColor(qorcolor::Window);
        tools_.pen.color = label;
        tools_.fore_color = label;
        tools_.back_color = back;
        tools_.brush.color = back;
    }
}

BridgeWindow::~BridgeWindow() {
    // Only the codes recorded by NoteRegistered are taken back from the owner, each with this
    // window as the observer.
    if (frontEnd_)
        for (int code : RegisteredCodes())
            frontEnd_->Unregister(code, this);
}

// ---------------------------------------------------------------- relays

int BridgeWindow::Register(int code, UpdateObj* observer) {
    // The observer is recorded locally even without an owner. Only with an owner is the code noted
    // and registered there, with this window rather than the observer as the owner's observer.
    UpdateObj::Register(code, observer);
    if (!frontEnd_)
        return rc::NotAvailable;
    NoteRegistered(code);
    return frontEnd_->Register(code, this);
}

int BridgeWindow::Get(int code, char* out, size_t size) {
    if (!frontEnd_) {
        // Callers get an empty string rather than whatever the buffer held.
        if (out && size)
            out[0] = '\0';
        return rc::NotAvailable;
    }
    return frontEnd_->Get(code, out, size);
}

int BridgeWindow::Set(int code, const char* value) {
    return frontEnd_ ? frontEnd_->Set(code, value) : rc::NotAvailable;
}

COLOR BridgeWindow::GetColor(int index) {
    // Without an owner every index gives the window's background colour.
    return frontEnd_ ? frontEnd_->GetColor(index) : tools_.back_color;
}

int BridgeWindow::SetBusy(int flag) {
    QorWindow::SetBusy(flag);
    if (frontEnd_)
        frontEnd_->SetBusy(flag);
    return rc::Ok;
}

int BridgeWindow::ShowEventLog() { return frontEnd_ ? frontEnd_->ShowEventLog() : rc::Ok; }

long BridgeWindow::HandleEvent(WINDOW win, EVENT* ev) {
    // The base handler runs first for every event; its result is returned only for events other
    // than close and command.
    long r = QorWindow::HandleEvent(win, ev);
    if (ev->type == E_CLOSE) {
        // Ends the application, and may delete this window with it.
        xvt_vobj_destroy(reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)));
        // Returns at once and touches no member, as the window may already be gone.
        return 0;
    }
    if (ev->type == E_COMMAND)
        return frontEnd_ ? frontEnd_->DoCommand(win, ev->v.cmd.tag) : 0;
    return r;
}

int BridgeWindow::Update(Event* event) {
    if (!event)
        return rc::Ok;
    int code = event->GetCode();
    // Both a connect and a code 7008 Event re-read the signalling type; a failed Get counts as not
    // smart and hides the three panes.
    if ((code == 207 && atoi(EventText(event)) == linkstate::Connected) || code == 7008) {
        char type[32] = "";
        bool smart = Get(2022, type, sizeof type) == rc::Ok && strcmpi(type, "SMART") == 0;
        for (QorWindow* pane : {static_cast<QorWindow*>(battery_),
                                static_cast<QorWindow*>(transient_),
                                static_cast<QorWindow*>(barGraphs_)}) {
            if (!pane)
                continue;
            if (smart)
                pane->Show();
            else
                pane->Hide();
        }
    }
    return QorWindow::Update(event);
}

// ---------------------------------------------------------------- layout

void BridgeWindow::OnCreate() {
    ClearWindow();
    const int cw = GetCharWidth();
    const int lh = GetLineHeight();
    const int cb = client_.bottom;
    const int cr = client_.right;
    // The minimums are set only here, so an OnSize before OnCreate compares against zero and never
    // snaps the window.
    minWidth_ = kMinChars * cw;
    minHeight_ = kMinLines * lh;
    WINDOW me = window_;

    const int sr = StatusPaneRight(cw);
    server_ = new ServerStatusWindow(this, QorRect{2 * lh, cw, 5 * lh, sr}, me);
    battery_ = new BatteryStatusWindow(this, QorRect{6 * lh, cw, 9 * lh, sr}, me);
    transient_ = new TransientStatusWindow(this, QorRect{10 * lh, cw, 17 * lh, sr}, me);
    barGraphs_ = new BarGraphStatusWindow(this, QorRect{lh, sr + cw, 19 * lh, cr - 2 * cw + 2}, me);
    // The message pane ends a line above the client bottom and is two lines plus 4 pixels high.
    // The time pane sits two lines plus 6 pixels above it, wide enough for the sample date and
    // time string. OnSize keeps these same offsets.
    QorRect msg{cb - 3 * lh - 4, cw, cb - lh, cr - 2 * cw};
    message_ = new MessageCenterWindow(this, msg, me);
    const int timeTop = msg.top - 2 * lh - 6;
    const int timeWidth = xvt_dwin_get_text_width(me, "X99/99/99  99:99X", -1);
    time_ = new QorTimeWindow(this, QorRect{timeTop, cw, timeTop + lh, cw + timeWidth + 1}, me);

    server_->SetBackColor(GetColor(qorcolor::StatusPane));
    battery_->SetBackColor(GetColor(qorcolor::StatusPane));
    transient_->SetBackColor(GetColor(qorcolor::StatusPane));
    message_->SetBackColor(GetColor(qorcolor::EventPane));
    time_->SetBackColor(GetColor(qorcolor::EventPane));

    AddChild(transient_);
    AddChild(server_);
    AddChild(battery_);
    AddChild(barGraphs_);
    AddChild(time_);
    AddChild(message_);
    CreateChildWindows();
    // Code 207 is registered directly with the owner rather than through Register, so no local
    // observer is recorded, but the destructor still takes it back.
    if (frontEnd_) {
        NoteRegistered(207);
        frontEnd_->Register(207, this);
    }
}

int BridgeWindow::Repaint() {
    if (!window_)
        return Invalidate();
    ClearWindow();
    // Every pane but the bar graphs gets a frame.
    for (QorWindow* pane : {static_cast<QorWindow*>(server_), static_cast<QorWindow*>(battery_),
                            static_cast<QorWindow*>(transient_), static_cast<QorWindow*>(message_),
                            static_cast<QorWindow*>(time_)})
        if (pane)
            FrameWindow(pane, 0);
    if (message_) {
        QorRect outer;
        message_->GetOuterRect(outer);
        // The caption's baseline sits 3 pixels plus the font descent above the message pane's
        // outer rectangle.
        xvt_dwin_draw_text(window_, outer.left, outer.top - 3 - GetDescent(), "Last Two Events:",
                           -1);
    }
    return rc::Ok;
}

int BridgeWindow::OnSize() {
    QorWindow::OnSize();
    if (!window_)
        return rc::Ok;
    RCT screen;
    xvt_vobj_get_client_rect(
        reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW)), &screen);
    const QorRect& c = client_;
    // A client smaller than the minimum moves the window to a fifth of the screen's width and
    // height at exactly the minimum size, and skips the pane layout.
    if (c.right < minWidth_ || c.bottom < minHeight_) {
        QorRect snap;
        snap.left = screen.right / 5;
        snap.top = screen.bottom / 5;
        snap.right = snap.left + minWidth_;
        snap.bottom = snap.top + minHeight_;
        RCT r = ToKitRect(snap);
        xvt_vobj_move(window_, &r);
        return rc::Ok;
    }
    if (!barGraphs_ || !message_)
        return rc::Ok;
    const int cw = GetCharWidth();
    const int lh = GetLineHeight();
    QorRect bars;
    barGraphs_->GetOuterRect(bars);
    // Only the right and bottom edges of the bar graphs follow the window, with the bottom five
    // lines above the client bottom. The message and time panes are re-anchored to the bottom edge
    // with the offsets OnCreate used.
    bars.right = c.right - 2 * cw + 2;
    bars.bottom = c.bottom - 5 * lh;
    barGraphs_->Move(bars);
    QorRect msg;
    message_->GetOuterRect(msg);
    msg.bottom = c.bottom - lh;
    msg.top = msg.bottom - 2 * lh - 4;
    msg.right = c.right - 2 * cw;
    message_->Move(msg);
    if (time_) {
        QorRect t;
        time_->GetOuterRect(t);
        t.top = msg.top - 2 * lh - 6;
        t.bottom = t.top + lh;
        t.left = msg.left;
        time_->Move(t);
    }
    // The whole window is cleared and invalidated so frames and caption are redrawn in their new
    // places.
    ClearWindow();
    Invalidate();
    return rc::Ok;
}
