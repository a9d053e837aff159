// A status window that draws aligned texts.
#pragma once

#include "client/windows/qorwindow.h"

namespace textalign {
enum : int { Left = 0, Right = 1, Centre = 2 };
} // namespace textalign

class QorTextWindow : public QorWindow {
public:
    using QorWindow::QorWindow;

    // What ends a text cut to fit its rectangle: Latin-1 "»".
    static constexpr const char* kCutMark = "\xbb";

    // The text on one baseline in rect, in textColor; a text wider than
    // rect (or than the window) shows its first characters that fit with
    // the cut mark after them. A non-zero background becomes the text
    // background. 0.
    virtual int DrawText(const char* text, const QorRect& rect, COLOR textColor, int alignment,
                         COLOR background);
    void OnCreate() override {}

protected:
    // The end of text that fits the width of rect (a label that must keep
    // the words next to its value).
    const char* TailThatFits(const char* text, const QorRect& rect);
};
