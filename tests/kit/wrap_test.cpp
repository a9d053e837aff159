// Line breaking of message-box text, with a measure of its own.
#include "kit/kitwrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

// Every character one pixel wide, "W" three.
int Measure(const std::string& s) {
    // Each W adds 2 to the length. For example, "WWW" measures 9 and "WWW WWW" measures 19, which
    // exceeds a width of 10, so it breaks.
    return static_cast<int>(s.size() + 2 * std::count(s.begin(), s.end(), 'W'));
}

// Removes every character that appears in what. Comparing both texts without spaces and newlines
// shows that wrapping only moved whitespace and dropped or added no other character.
std::string Without(std::string s, const char* what) {
    s.erase(std::remove_if(s.begin(), s.end(), [what](char c) { return std::strchr(what, c) != nullptr; }),
            s.end());
    return s;
}

TEST(KitWrap, LinesFitAtSpacesKeepingNewlinesAndEveryCharacter) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::string shown;
    } cases[] = {
        {"empty", "", 10, ""},
        {"short", "short", 10, "short"},
        {"exactly the width", "0123456789", 10, "0123456789"},
        {"broken at a space", "The quick brown fox", 10, "The quick\nbrown fox"},
        {"spaces at a break go", "erase it.  You will", 10, "erase it.\nYou will"},
        {"spaces inside a line stay", "a.  b", 10, "a.  b"},
        {"own newlines stay", "one\ntwo three four", 10, "one\ntwo three\nfour"},
        {"empty lines stay", "a\n\nb\n", 10, "a\n\nb\n"},
        {"indentation stays", "  indented text here", 10, "  indented\ntext here"},
        {"trailing spaces that fit", "ab  ", 10, "ab  "},
        {"trailing spaces that do not", "abcdefghij   ", 10, "abcdefghij"},
        {"an over-long word is broken", "abcdefghijklmnopqrstuvwxy", 10, "abcdefghij\nklmnopqrst\nuvwxy"},
        {"an over-long word after others", "see /aaaaaaaaaaaaaaa end", 10, "see\n/aaaaaaaaa\naaaaaa end"},
        {"measured, not counted", "WWW WWW", 10, "WWW\nWWW"},
        {"a wide word is broken where it must", "WWWWW", 10, "WWW\nWW"},
        {"a character wider than a line", "ab cd", 0, "a\nb\nc\nd"},
    };
    for (const auto& c : cases) {
        // Measure is passed in, so widths follow the rule above rather than character counts.
        std::string shown = kitcore::WrapText(c.text, c.width, Measure);
        EXPECT_EQ(shown, c.shown) << c.name;
        // Breaks take only spaces; no line is wider than the width.
        EXPECT_EQ(Without(shown, " \n"), Without(c.text, " \n")) << c.name;
        std::istringstream lines(shown);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(Measure(line) <= c.width || line.size() == 1) << c.name << ": " << line;
    }
}

} // namespace
