#include "client/windows/qortextwindow.h"

#include "foundation/cdefine.h"

#include <cstring>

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
    // A text wider than its rectangle is cut to the characters that fit:
    // it must not run over its neighbours (a value over its label).
    const int room = rect.right - rect.left;
    int length = static_cast<int>(strlen(text));
    int width = xvt_dwin_get_text_width(window_, text, length);
    while (length > 0 && width > room)
        width = xvt_dwin_get_text_width(window_, text, --length);
    int x = rect.left;
    if (alignment == textalign::Right)
        x = rect.right - width;
    else if (alignment == textalign::Centre)
        x = rect.left + (rect.right - rect.left - width) / 2;
    xvt_dwin_draw_text(window_, x, y, text, length);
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
