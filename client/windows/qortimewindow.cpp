#include "client/windows/qortimewindow.h"

#include "foundation/cdefine.h"
#include "foundation/event.h"

#include <cstdlib>

QorTimeWindow::QorTimeWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin)
    : QorTextWindow(parent, rect, parentWin, W_CHILD, "", 0, 0x800, 0x8045b) {}

void QorTimeWindow::OnCreate() {
    RegisterWithParent(2026);
    RegisterWithParent(207);
}

int QorTimeWindow::Update(Event* event) {
    if (!event)
        return rc::Ok;
    const char* v = EventText(event);
    if (event->GetCode() == 2026 && text_ != v) {
        text_ = v;
        Repaint();
    } else if (event->GetCode() == 207 && atoi(v) == linkstate::ServerLost) {
        text_.clear();
        Repaint();
    }
    return rc::Ok;
}

int QorTimeWindow::Repaint() {
    if (!window_)
        return Invalidate();
    ClearWindow();
    if (!text_.empty())
        DrawText(text_.c_str(), client_, tools_.fore_color, textalign::Centre, tools_.back_color);
    return rc::Ok;
}
