// Log lines that a local or unauthenticated peer can cause at will: the
// first of each kind is written, the rest are counted and summed up at most
// once a period, so a flood neither rolls earlier lines out of the log nor
// costs the server its time.
#pragma once

#include <map>
#include <string>

class RatedLog {
public:
    static constexpr long long kPeriodMs = 60000;

    // Writes the line when its kind was not written within the period (with
    // the count of those held back since), else counts it; times > 1 stands
    // for that many like it at once.
    void Note(const char* kind, const std::string& line, long times = 1);

private:
    struct Kind {
        long long writtenAt = 0;
        long held = 0;
        bool written = false;
    };
    std::map<std::string, Kind> kinds_;
};
