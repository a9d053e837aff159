/*
 * Keeps the last pack count (item 1) and bad count (item 2), each starting at 0, and rewrites both
 * counts whenever either changes.
 */
#include "client/windows/qorbadbatteriesfield.h"

#include "foundation/cdefine.h"
#include "foundation/event.h"

#include <cstdio>
#include <cstdlib>

QorBadBatteriesField::QorBadBatteriesField(QorWindow* parent, const QorRect& rect,
                                           WINDOW parentWin)
    : QorFieldWindow(parent, rect, 15, 9, 0, parentWin, 0, "Bad Batteries:", "", nullptr) {}

void QorBadBatteriesField::OnCreate() {
    Layout();
    RegisterWithParent(1);
    RegisterWithParent(2);
}

int QorBadBatteriesField::Update(Event* event) {
    if (!event)
        return rc::Ok;
    int code = event->GetCode();
    if (code != 1 && code != 2)
        return QorFieldWindow::Update(event);
    int n = atoi(EventText(event));
    if (code == 1)
        packs_ = n;
    else
        bad_ = n;
    // The value turns the error colour whenever any pack is bad or no packs are reported; 0 of 4
    // keeps the normal background.
    valueBack_ = (bad_ <= 0 && packs_ != 0) ? tools_.back_color : GetColor(qorcolor::Error);
    char text[32];
    snprintf(text, sizeof text, "%02d of %02d", bad_, packs_);
    return SetValueText(text);
}
