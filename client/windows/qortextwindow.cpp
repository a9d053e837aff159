#include "client/windows/qortextwindow.h"

#include "foundation/cdefine.h"

#include <cstring>
#include <string>

int QorTextWindow::DrawText(const char* text, const QorRect& rect, COLOR textColor, int alignment,
                            COLOR background) {
    if (!window_ || !text)
        return rc::Ok;
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(window_, &saved);
    DRAW_CTOOLS t = saved;
    t.fore_color = textColor;
    if (background)
        t.back_color = background;
    xvt_dwin_set_draw_ctools(window_, &t);
    int y = rect.top + GetLineHeight() - GetDescent();
    // A text wider than its rectangle, or than the window that holds the
    // rectangle, is cut to fit: it must not run over its neighbours (a value
    // over its label), nor lose half a glyph at the window's edge. The cut
    // shows: what is left ends in the cut mark, so "1234567" never reads
    // as "12345".
    const int right = rect.right < client_.right ? rect.right : client_.right;
    const int room = right - rect.left;
    std::string shown = text;
    int width = xvt_dwin_get_text_width(window_, shown.c_str(), -1);
    if (width > room) {
        size_t keep = shown.size();
        for (;;) {
            keep = keep > 0 ? keep - 1 : 0;
            shown.assign(text, keep);
            shown += kCutMark;
            width = xvt_dwin_get_text_width(window_, shown.c_str(), -1);
            if (width <= room || keep == 0)
                break;
        }
        // Not even the mark fits: nothing at all, never a part of the text.
        if (width > room) {
            shown.clear();
            width = 0;
        }
    }
    int x = rect.left;
    if (alignment == textalign::Right)
        x = right - width;
    else if (alignment == textalign::Centre)
        x = rect.left + (right - rect.left - width) / 2;
    xvt_dwin_draw_text(window_, x, y, shown.c_str(), -1);
    xvt_dwin_set_draw_ctools(window_, &saved);
    return rc::Ok;
}

const char* QorTextWindow::TailThatFits(const char* text, const QorRect& rect) {
    if (!window_ || !text)
        return text;
    const int room = rect.right - rect.left;
    while (*text && xvt_dwin_get_text_width(window_, text, -1) > room)
        ++text;
    return text;
}
