/*
 * Shows the server's date and time text from code 2026 in the pane and clears it when code 207
 * reports the server lost. When the text is wider than the client area, ShownText rewrites a
 * month/day/year hour:minute text with a two-digit year. Repaint centres what fits and left-aligns
 * what still does not.
 */
#include "client/windows/qortimewindow.h"

#include "foundation/cdefine.h"
#include "foundation/event.h"

#include <cstdio>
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
    // The pane repaints only when the text actually changed.
    if (event->GetCode() == 2026 && text_ != v) {
        text_ = v;
        Repaint();
    } else if (event->GetCode() == 207 && atoi(v) == linkstate::ServerLost) {
        text_.clear();
        Repaint();
    }
    return rc::Ok;
}

std::string QorTimeWindow::ShownText() const {
    if (text_.empty() || !window_)
        return text_;
    const int width = client_.right - client_.left;
    if (xvt_dwin_get_text_width(window_, text_.c_str(), -1) <= width)
        return text_;
    // The pane is sized for "99/99/99  99:99": a longer date and time (a
    // four-digit year, seconds) is written in that form rather than cut.
    unsigned month = 0, day = 0, year = 0, hour = 0, minute = 0;
    char shown[48];
    // For example, "12/31/2024 23:59:58" reads as five fields and becomes "12/31/24  23:59". Text
    // of any other shape is returned unchanged.
    if (sscanf(text_.c_str(), "%2u/%2u/%4u %2u:%2u", &month, &day, &year, &hour, &minute) == 5) {
        snprintf(shown, sizeof shown, "%02u/%02u/%02u  %02u:%02u", month, day, year % 100, hour, minute);
        return shown;
    }
    return text_;
}

int QorTimeWindow::Repaint() {
    // Without a kit window nothing is drawn, and Invalidate only returns Ok.
    if (!window_)
        return Invalidate();
    ClearWindow();
    if (text_.empty())
        return rc::Ok;
    std::string shown = ShownText();
    // What still does not fit shows its beginning rather than losing both ends.
    int align = xvt_dwin_get_text_width(window_, shown.c_str(), -1) <= client_.right - client_.left
                    ? textalign::Centre
                    : textalign::Left;
    DrawText(shown.c_str(), client_, tools_.fore_color, align, tools_.back_color);
    return rc::Ok;
}
