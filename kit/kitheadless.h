// What only the headless backend offers tests: a settable screen, the fixed
// font, its virtual clock and the record of everything drawn.
#pragma once

#include "kit/kit.h"

#include <string>
#include <vector>

namespace kithl {

// Every character is kCharWidth pixels wide.
constexpr int kCharWidth = 8;
constexpr int kAscent = 12;
constexpr int kDescent = 3;
constexpr int kLeading = 1;
constexpr int kMenuBarHeight = 24;

// The screen of the next application (and of the running one).
void SetScreenSize(int width, int height);
// The virtual clock in milliseconds; kitdrv::Advance moves it.
long long Now();

struct DrawOp {
    enum Kind { Clear, Rect, Line, Text } kind;
    WINDOW win;
    RCT rect;           // Clear: the client area; Rect: the rectangle
    PNT from, to;       // Line
    int x, y;           // Text: start of the baseline
    std::string text;
    COLOR color;        // Clear: the colour
    DRAW_CTOOLS tools;  // the tools in force
    bool clipped;       // drawn during E_UPDATE
    RCT clip;           // the area of that E_UPDATE
};
const std::vector<DrawOp>& Drawing();
void ClearDrawing();

} // namespace kithl
