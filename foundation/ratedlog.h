// Log lines that a local or unauthenticated peer can cause at will: the
// first of each kind and sender is written, the rest are counted and summed
// up at most once a period, so a flood neither rolls earlier lines out of
// the log nor costs the server its time, and one sender's flood never hides
// another sender's line of the same kind.
#pragma once

#include <map>
#include <string>

class RatedLog {
public:
    static constexpr long long kPeriodMs = 60000;
    // Senders are outside input (addresses, uids): past this many keys the
    // quiet ones are let go, then the rest of a kind share one key.
    static constexpr std::size_t kMaxKeys = 256;

    // Writes the line when its kind was not written within the period (with
    // the count of those held back since), else counts it; times > 1 stands
    // for that many like it at once.
    void Note(const char* kind, const std::string& line, long times = 1);
    // The same, keyed by kind and sender (a pipe client's uid, a TCP peer's
    // address).
    void Note(const char* kind, const std::string& sender, const std::string& line,
              long times = 1);

private:
    struct Kind {
        long long writtenAt = 0;
        long held = 0;
        bool written = false;
        std::string last;
    };
    void Prune(long long now);
    static void Write(const std::string& line, long held);
    std::map<std::string, Kind> kinds_;
};
