/*
 * Keeps sanitized lines in a deque that drops the oldest once it holds more than kMaxLines. It
 * hands lines out by index in pages of kPageLines.
 */
#include "server/serverlog.h"

void ServerLog::Add(const std::string& line) {
    std::string kept = line.substr(0, line.find('\n'));
    if (kept.size() > kMaxLine) kept.resize(kMaxLine);
    for (char& c : kept) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '|' || c == '~') c = ' ';
    }
    if (kept.empty()) kept = " ";
    lines_.push_back(kept);
    while (lines_.size() > kMaxLines) lines_.pop_front();
}

std::string ServerLog::Page(int first) const {
    if (first < 0 || first >= Count()) return kEndMark;
    std::string page;
    for (int i = first; i < Count() && i < first + kPageLines; ++i) {
        page += lines_[static_cast<size_t>(i)];
        page += '\n';
    }
    return page;
}

void ServerLog::Erase() { lines_.clear(); }
