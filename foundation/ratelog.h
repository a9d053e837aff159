// An error-log line for something a peer can cause at will: the first
// occurrence is written at once, later ones are counted and written as one
// line with their count at most once per interval, so a flood neither rolls
// earlier lines out of the log nor costs its time.
#pragma once

#include <ctime>
#include <string>

class RateLimitedLog {
public:
    explicit RateLimitedLog(const char* text, int intervalSeconds = 60);

    // One more occurrence: written, or counted until the interval is over.
    void Occurred();
    // Occurrences counted since the last line written.
    int Pending() const { return pending_; }

private:
    std::string text_;
    int interval_;
    bool written_ = false;
    time_t last_ = 0;
    int pending_ = 0;
};
