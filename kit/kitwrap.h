// Message text broken into lines that fit a small screen: both backends show
// a message box's text this way, each measuring with its own font.
#pragma once

#include <functional>
#include <string>

namespace kitcore {

// The widest line of message-box text, in pixels: with its margins, icon and
// frame the box stays well inside an 800x600 screen.
constexpr int kBoxTextWidth = 420;

// The text with line breaks added so that no line is wider than width as
// measure gives it. A break replaces the spaces where it falls; the text's
// own newlines and every other character stay. A word wider than a line is
// broken where it must be (a single character always makes a line).
std::string WrapText(const std::string& text, int width, const std::function<int(const std::string&)>& measure);

} // namespace kitcore
