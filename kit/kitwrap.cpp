// Line breaking of message-box text.
#include "kit/kitwrap.h"

#include <algorithm>

namespace kitcore {

namespace {

using Measure = std::function<int(const std::string&)>;

// Adds word to the line being filled, ending lines inside the word where even
// a line of its own cannot hold it.
void PlaceWord(std::string& out, std::string& line, std::string word, int width, const Measure& measure) {
    while (measure(line + word) > width) {
        size_t fit = 0;
        while (fit < word.size() && measure(line + word.substr(0, fit + 1)) <= width)
            ++fit;
        if (fit == 0 && !line.empty()) {
            // Only indentation stands before it: the word starts a line.
            out += line + '\n';
            line.clear();
            continue;
        }
        // A character wider than the whole line still goes, one to a line.
        fit = fit == 0 ? 1 : fit;
        if (fit >= word.size())
            break;
        out += line + word.substr(0, fit) + '\n';
        line.clear();
        word.erase(0, fit);
    }
    line += word;
}

// One line of the text (no newline in it).
std::string WrapLine(const std::string& text, int width, const Measure& measure) {
    std::string out, line;
    bool hasWord = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string::npos) {
            // Spaces that end the line stay where they fit.
            std::string gap = text.substr(pos);
            if (measure(line + gap) <= width)
                line += gap;
            break;
        }
        size_t end = std::min(text.find(' ', start), text.size());
        std::string gap = text.substr(pos, start - pos);
        std::string word = text.substr(start, end - start);
        pos = end;
        if (measure(line + gap + word) <= width) {
            line += gap + word;
        } else if (hasWord) {
            // The break takes the place of the spaces.
            out += line + '\n';
            line.clear();
            PlaceWord(out, line, word, width, measure);
        } else {
            // Indentation stays with the line's first word.
            line += gap;
            PlaceWord(out, line, word, width, measure);
        }
        hasWord = true;
    }
    return out + line;
}

} // namespace

std::string WrapText(const std::string& text, int width, const Measure& measure) {
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        out += WrapLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start), width,
                        measure);
        if (end == std::string::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

} // namespace kitcore
