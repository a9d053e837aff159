/*
 * Keeps the last events text from code 5007 Events and draws up to two of its lines, each without
 * its first kIdColumn characters, one above and one below an etched separator. A lost server (code
 * 207) clears the text and stops drawing it until a connect. Repaints happen only when what is
 * shown changes. A double click asks the parent main window to open the event log.
 */
#include "client/windows/messagecenterwindow.h"

#include "client/windows/bridgewindow.h"
#include "foundation/cdefine.h"
#include "foundation/event.h"
#include "foundation/utils.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kIdColumn = 7;    // the event log's id column
constexpr size_t kLineBuffer = 92;
} // namespace

MessageCenterWindow::MessageCenterWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin)
    : QorTextWindow(parent, rect, parentWin, W_CHILD, "", 0, 0x800, 0x8065b) {}

void MessageCenterWindow::OnCreate() {
    RegisterWithParent(5007);
    RegisterWithParent(207);
}

int MessageCenterWindow::Update(Event* event) {
    if (!event)
        return rc::Ok;
    const char* v = EventText(event);
    bool changed = false;
    if (event->GetCode() == 207) {
        int state = atoi(v);
        if (state == linkstate::Connected) {
            // A connect repaints only if the server had been lost.
            changed = noServer_;
            noServer_ = false;
        } else if (state == linkstate::ServerLost) {
            text_.clear();
            hasText_ = false;
            noServer_ = true;
            changed = true;
        }
    } else if (event->GetCode() == 5007) {
        // A value of exactly one character is ignored and leaves the last text in place.
        if (strlen(v) != 1) {
            // Repaints only when the text is new or differs from the held one.
            changed = !hasText_ || text_ != v;
            text_ = v;
            hasText_ = true;
        }
    }
    if (changed)
        Repaint();
    return rc::Ok;
}

int MessageCenterWindow::Repaint() {
    if (!window_)
        return Invalidate();
    ClearWindow();
    const int lh = GetLineHeight();
    if (!noServer_ && hasText_ && !text_.empty()) {
        size_t start = 0;
        // Lines sit lh + 3 pixels apart. A text ending in a newline reaches start == size and
        // draws an empty second line.
        for (int line = 0; line < 2 && start <= text_.size(); ++line) {
            size_t end = text_.find('\n', start);
            if (end == std::string::npos)
                end = text_.size();
            // Lines shorter than the id column show nothing of it.
            char shown[kLineBuffer] = "";
            // For the line "1234567Battery" only "Battery" is shown; the copy is limited to the
            // 92-byte buffer.
            if (end - start > kIdColumn)
                CopyString(shown, sizeof shown,
                           text_.substr(start + kIdColumn, end - start - kIdColumn).c_str());
            QorRect r{client_.top + line * (lh + 3), client_.left,
                      client_.top + line * (lh + 3) + lh, client_.right};
            DrawText(shown, r, tools_.fore_color, textalign::Left, tools_.back_color);
            if (end >= text_.size())
                break;
            start = end + 1;
        }
    }
    // The separator is a light line over a dark one, just under the first text line, from one
    // pixel left of the client to 5 pixels past its width.
    const int y = client_.top + lh + 1;
    const int width = client_.right - client_.left;
    PNT from{static_cast<short>(-1), static_cast<short>(y)};
    PNT to{static_cast<short>(width + 5), static_cast<short>(y)};
    DrawLine(from, to, GetColor(qorcolor::LightShadow));
    from.v = to.v = static_cast<short>(y + 1);
    DrawLine(from, to, GetColor(qorcolor::DarkShadow));
    return rc::Ok;
}

long MessageCenterWindow::HandleEvent(WINDOW win, EVENT* ev) {
    // The double click is consumed even when the parent is not a BridgeWindow.
    if (ev && ev->type == E_MOUSE_DBL) {
        xvt_scr_set_busy_cursor();
        if (auto* main = dynamic_cast<BridgeWindow*>(parent_))
            main->ShowEventLog();
        return 0;
    }
    return QorTextWindow::HandleEvent(win, ev);
}
