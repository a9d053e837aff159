/*
 * Shows the result of the last self test (code 41) as words on a coloured background, and keeps it
 * through every link change except a lost server.
 */
#include "client/windows/qorselftestfield.h"

#include "foundation/cdefine.h"
#include "foundation/event.h"

#include <cstdlib>

QorSelfTestField::QorSelfTestField(QorWindow* parent, const QorRect& rect, WINDOW parentWin)
    : QorFieldWindow(parent, rect, 15, 13, 0, parentWin, 41, "Last UPS Self Test:", "", nullptr) {}

int QorSelfTestField::Update(Event* event) {
    if (!event)
        return rc::Ok;
    const char* v = EventText(event);
    if (event->GetCode() == 41) {
        const char* text = "Unknown";
        COLOR back = GetColor(qorcolor::Warning);
        // Result codes other than the three known ones show Unknown on the warning colour.
        switch (atoi(v)) {
        case 313:
            text = "Passed";
            back = tools_.back_color;
            break;
        case 314:
            text = "Failed";
            back = GetColor(qorcolor::Error);
            break;
        case 315:
            text = "Invalid Test";
            back = GetColor(qorcolor::Error);
            break;
        default:
            break;
        }
        valueColor_ = GetColor(qorcolor::Data);
        valueBack_ = back;
        return SetValueText(text);
    }
    if (event->GetCode() == 207) {
        // Other link states leave the result as it is; a lost server resets the background and
        // lets the base field blank the value.
        if (atoi(v) != linkstate::ServerLost)
            return rc::Ok;
        valueBack_ = tools_.back_color;
    }
    return QorFieldWindow::Update(event);
}
