// Log lines that a local or unauthenticated peer can cause at will: the
// first of each kind and sender is written, the rest are counted, so a flood
// neither rolls earlier lines out of the log nor costs the server its time,
// and one sender's flood never hides another sender's line of the same kind.
// A sender can have many addresses, so each kind is bounded as a whole too:
// past a few lines of a kind in a period the rest are counted for the kind,
// with how many senders sent them.
//
// What is held is told when its period ends, whether another line comes or
// not: a sender's own lines as one line within its kind's bound (or, when
// the kind has no room left, in the kind's count), a kind's count once at
// the end of its period. The owner's loop wakes at DueAt() and calls
// TellDue(). A count reads
//   held back since 12:00:01: 493 lines from 493 senders; the last of them: <line>
// ("at least" so many senders past kMaxCountedSenders); it is never cut,
// the sample line is.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

class RatedLog {
public:
    static constexpr long long kPeriodMs = 60000;
    // Senders remembered at most for their own rating: when full, those
    // whose period is over are let go (what they held was told as it
    // ended), and a new sender that still finds no room is counted with its
    // kind.
    static constexpr std::size_t kMaxKeys = 256;
    // Lines of one kind written in a period at most, a sender's own count
    // among them; the rest are counted.
    static constexpr int kLinesPerKind = 8;
    // Senders a kind's count tells exactly; past this, "at least" so many.
    static constexpr std::size_t kMaxCountedSenders = 1024;

    RatedLog() = default;
    RatedLog(const RatedLog&) = delete;
    RatedLog& operator=(const RatedLog&) = delete;
    // Tells whatever is still held, so no count is lost.
    ~RatedLog();

    // Writes the line when its kind was not written within the period, else
    // counts it; times > 1 stands for that many like it at once.
    void Note(const char* kind, const std::string& line, long times = 1);
    // The same, keyed by kind and sender (a pipe client's uid, a TCP peer's
    // address), within the kind's bound.
    void Note(const char* kind, const std::string& sender, const std::string& line,
              long times = 1);
    // For lines whose caller bounds each sender already (the login throttle
    // makes a host wait after each failure): each is written while its kind
    // is within its bound, and counted past it.
    void NoteEach(const char* kind, const std::string& sender, const std::string& line);

    // Clock ms at which something held is next to be told; -1 when nothing
    // is held.
    long long DueAt() const { return dueAt_; }
    // Tells what is due by now.
    void TellDue();

private:
    // Lines counted rather than written.
    struct Held {
        long lines = 0;
        long long firstAt = 0; // clock ms
        long long lastAt = 0;
        std::string last;      // told as the sample
    };
    struct Sender {
        std::string kind;
        std::string name;
        long long writtenAt = 0; // its period began: a line of its own was written
        Held held;
    };
    struct Kind {
        long long since = 0; // clock ms its period began
        bool open = false;
        int written = 0;     // lines written in the period
        Held held;           // lines counted past the bound
        std::set<std::string> heldFrom;
        bool moreSenders = false; // heldFrom is full: at least that many
    };

    // The kind, its period begun anew (and what it held told) when over.
    Kind& KindAt(const std::string& kind, long long now);
    static void Add(Held* held, const std::string& line, long times, long long now);
    // Counts the lines with the kind, the sender among its senders.
    void HoldInKind(Kind* k, const std::string& sender, const Held& lines);
    // A sender's held lines, once its period is over: one line when its
    // kind has room (the sender's next period begins with it), else into
    // the kind's count. False when the sender is to be forgotten.
    bool TellSender(Sender* s, long long now);
    void TellKind(Kind* k);
    // Tells what is due (all: everything held) and notes when next.
    void Sweep(long long now, bool all);
    // Forgets senders whose period is over (they hold nothing by then).
    void LetGo(long long now);
    void Due(long long at);

    std::map<std::string, Kind> kinds_;
    std::map<std::string, Sender> senders_;
    long long dueAt_ = -1; // earliest end of a period with something held
};
