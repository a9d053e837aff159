/*
 * Shows the watched server's name after a fixed 11-character label. SetValueText shows an empty
 * name as Local System, and only a lost server blanks the line.
 */
#include "client/windows/qorservernamefield.h"

#include "foundation/cdefine.h"
#include "foundation/event.h"

#include <cstdlib>

QorServerNameField::QorServerNameField(QorWindow* parent, const QorRect& rect, WINDOW parentWin)
    : QorFieldWindow(parent, rect, 11, 8, 0, parentWin, 0, "Monitoring:", "", nullptr) {}

int QorServerNameField::Layout() {
    const int cw = GetCharWidth();
    const QorRect& c = client_;
    labelRect_ = QorRect{c.top, c.left, c.bottom, c.left + 11 * cw};
    // The value takes everything from character 12 to the right edge; the units column has no
    // width.
    valueRect_ = QorRect{c.top, c.left + 12 * cw, c.bottom, c.right};
    unitsRect_ = QorRect{c.top, c.right, c.bottom, c.right};
    return rc::Ok;
}

int QorServerNameField::SetValueText(const char* text) {
    if (!text || !*text)
        text = "Local System";
    return QorFieldWindow::SetValueText(text);
}

int QorServerNameField::Update(Event* event) {
    if (event && event->GetCode() == 207) {
        int state = atoi(EventText(event));
        if (state == linkstate::ServerLost) {
            // Blank, not the own host's name.
            StoreValue("");
            // This skips QorFieldWindow::Update, whose blanking goes through SetValueText and
            // would put Local System back.
            return QorTextWindow::Update(event);
        }
        // Any other state that is not Connected is ignored, so the name stays while only the UPS
        // link is down.
        if (state != linkstate::Connected)
            return rc::Ok;
    }
    return QorFieldWindow::Update(event);
}
