// One of the server's logs (event or data log) as the client pages it: whole
// lines, handed out five at a time, with a one-character answer at the end.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

class ServerLog {
public:
    static constexpr int kPageLines = 5;
    // The answer past the last line; never a page, since no line is empty.
    static constexpr char kEndMark[] = ".";
    // Longest line kept, so five of them always fit one GCIP message.
    static constexpr size_t kMaxLine = 180;
    // Oldest lines go once the log holds this many.
    static constexpr size_t kMaxLines = 2000;

    // Appends one line: cut at its first newline and at kMaxLine, control
    // characters and GCIP separators replaced by blanks; an empty line is
    // stored as one blank. 
    void Add(const std::string& line);
    // Up to five lines from line `first` (0 is the oldest), each ended by a
    // newline; kEndMark when `first` is past the last line.
    std::string Page(int first) const;
    void Erase();
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& Line(int i) const { return lines_[static_cast<size_t>(i)]; }
    // The viewer reports that it closed; counted for whoever watches.
    void CloseView() { ++closedViews_; }
    int ClosedViews() const { return closedViews_; }

private:
    std::deque<std::string> lines_;
    int closedViews_ = 0;
};
