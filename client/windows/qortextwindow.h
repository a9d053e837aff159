// A status window that draws aligned texts.
#pragma once

#include "client/windows/qorwindow.h"

namespace textalign {
enum : int { Left = 0, Right = 1, Centre = 2 };
} // namespace textalign

class QorTextWindow : public QorWindow {
public:
    using QorWindow::QorWindow;

    // The whole text on one baseline in rect, in textColor; a non-zero
    // background becomes the text background. 0.
    virtual int DrawText(const char* text, const QorRect& rect, COLOR textColor, int alignment,
                         COLOR background);
    void OnCreate() override {}
};
