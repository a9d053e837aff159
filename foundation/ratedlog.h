// Log lines that a local or unauthenticated peer can cause at will: the
// first of each kind and sender is written, the rest are counted and summed
// up at most once a period, so a flood neither rolls earlier lines out of
// the log nor costs the server its time, and one sender's flood never hides
// another sender's line of the same kind. A sender can have many addresses,
// so each kind is bounded as a whole too: past a few lines of a kind in a
// period the rest are counted for the kind, with how many senders sent them,
// and told in one line when the period is over.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

class RatedLog {
public:
    static constexpr long long kPeriodMs = 60000;
    // Senders remembered at most for their own rating: past this many the
    // quiet ones are let go, and a new sender is counted with its kind.
    static constexpr std::size_t kMaxKeys = 256;
    // Lines of one kind written in a period at most; the rest are counted.
    static constexpr int kLinesPerKind = 8;
    // Senders a kind's count tells exactly; past this, "at least" so many.
    static constexpr std::size_t kMaxCountedSenders = 1024;

    RatedLog() = default;
    RatedLog(const RatedLog&) = delete;
    RatedLog& operator=(const RatedLog&) = delete;
    // Writes whatever is still held back, so no count is lost.
    ~RatedLog();

    // Writes the line when its kind was not written within the period (with
    // the count of those held back since), else counts it; times > 1 stands
    // for that many like it at once.
    void Note(const char* kind, const std::string& line, long times = 1);
    // The same, keyed by kind and sender (a pipe client's uid, a TCP peer's
    // address), within the kind's bound.
    void Note(const char* kind, const std::string& sender, const std::string& line,
              long times = 1);
    // For lines whose caller bounds each sender already (the login throttle
    // makes a host wait after each failure): each is written while its kind
    // is within its bound, and counted past it.
    void NoteEach(const char* kind, const std::string& sender, const std::string& line);

private:
    struct Sender {
        long long writtenAt = 0;
        long held = 0;
        std::string last;
    };
    struct Kind {
        long long since = 0; // clock ms its period began
        bool open = false;
        int written = 0;     // lines written in the period
        long held = 0;       // lines counted past the bound
        std::set<std::string> heldFrom;
        bool moreSenders = false; // heldFrom is full: at least that many
        std::string last;
    };

    // The kind, its period begun anew (and what it held told) when over.
    Kind& KindAt(const std::string& kind, long long now);
    static void Hold(Kind* k, const std::string& sender, const std::string& line, long times);
    // Tells the counts of kinds and senders whose period is over.
    void Sweep(long long now, bool all);
    static void TellKind(Kind* k);
    static void Write(const std::string& line, long held);
    void Due(long long at);

    std::map<std::string, Kind> kinds_;
    std::map<std::string, Sender> senders_;
    long long dueAt_ = -1; // earliest end of a period with something held
};
