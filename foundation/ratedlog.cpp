#include "foundation/ratedlog.h"

#include "foundation/clock.h"
#include "foundation/errlogger.h"

#include <ctime>

namespace {

// The time stamp and its blank that the error logger puts before a line.
constexpr std::size_t kStampRoom = 18;

// The count, then the sample line: the sample is cut rather than the count,
// which must never be lost to the logger's bound.
void WriteWith(const std::string& count, const std::string& line) {
    std::size_t room = ErrorLogger::kLineMax - kStampRoom;
    std::string text = count;
    if (text.size() < room) text += line.substr(0, room - text.size());
    LogErrorText(text.c_str(), __FILE__, __LINE__, 0);
}

// The local time of day, as the logger's stamps tell it.
std::string TimeOfDay(long long ms) {
    time_t t = static_cast<time_t>(ms / 1000);
    struct tm local;
    char text[16] = "";
    if (localtime_r(&t, &local)) strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::string Counted(long n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

void WriteLine(const std::string& line) { WriteWith(std::string(), line); }

// One wording for a kind's count and a sender's own: the line told is the
// last held, a sample of what was held, never the one to blame for all.
void WriteCount(long lines, long long since, std::size_t senders, bool atLeast,
                const std::string& last) {
    WriteWith("held back since " + TimeOfDay(since) + ": " + Counted(lines, "line") + " from " +
                  (atLeast ? "at least " : "") + Counted(static_cast<long>(senders), "sender") +
                  "; the last of them: ",
              last);
}

} // namespace

RatedLog::~RatedLog() { Sweep(ClockNowMs(), true); }

void RatedLog::TellDue() {
    long long now = ClockNowMs();
    if (dueAt_ >= 0 && now >= dueAt_) Sweep(now, false);
}

void RatedLog::Due(long long at) {
    if (dueAt_ < 0 || at < dueAt_) dueAt_ = at;
}

void RatedLog::Add(Held* held, const std::string& line, long times, long long now) {
    if (held->lines == 0) held->firstAt = now;
    held->lines += times;
    held->lastAt = now;
    held->last = line;
}

void RatedLog::TellKind(Kind* k) {
    WriteCount(k->held.lines, k->held.firstAt, k->heldFrom.size(), k->moreSenders, k->held.last);
    k->held = Held();
    k->heldFrom.clear();
    k->moreSenders = false;
}

RatedLog::Kind& RatedLog::KindAt(const std::string& kind, long long now) {
    Kind& k = kinds_[kind];
    if (!k.open || now - k.since >= kPeriodMs) {
        if (k.held.lines > 0) TellKind(&k);
        k.open = true;
        k.since = now;
        k.written = 0;
    }
    return k;
}

void RatedLog::HoldInKind(Kind* k, const std::string& sender, const Held& lines) {
    Held& held = k->held;
    if (held.lines == 0 || lines.firstAt < held.firstAt) held.firstAt = lines.firstAt;
    if (held.lines == 0 || lines.lastAt >= held.lastAt) {
        held.lastAt = lines.lastAt;
        held.last = lines.last;
    }
    held.lines += lines.lines;
    if (!k->moreSenders && !k->heldFrom.count(sender)) {
        if (k->heldFrom.size() < kMaxCountedSenders) k->heldFrom.insert(sender);
        else k->moreSenders = true;
    }
    Due(k->since + kPeriodMs);
}

bool RatedLog::TellSender(Sender* s, long long now) {
    Kind& k = KindAt(s->kind, now);
    // Its count is a line of the kind like any other: within the kind's
    // bound, however many senders come and go.
    if (k.written < kLinesPerKind) {
        WriteCount(s->held.lines, s->held.firstAt, 1, false, s->held.last);
        ++k.written;
        s->writtenAt = now;
        s->held = Held();
        return true;
    }
    HoldInKind(&k, s->name, s->held);
    return false;
}

void RatedLog::Note(const char* kind, const std::string& line, long times) {
    Note(kind, std::string(), line, times);
}

void RatedLog::Note(const char* kind, const std::string& sender, const std::string& line,
                    long times) {
    long long now = ClockNowMs();
    if (dueAt_ >= 0 && now >= dueAt_) Sweep(now, false);
    std::string name = kind ? kind : "";
    std::string key = name + '\n' + sender;
    auto it = senders_.find(key);
    if (it != senders_.end() && now - it->second.writtenAt < kPeriodMs) {
        Add(&it->second.held, line, times, now);
        Due(it->second.writtenAt + kPeriodMs);
        return;
    }
    // A sender whose period is over holds nothing: what it held was told
    // when its period ended.
    Kind& k = KindAt(name, now);
    if (k.written < kLinesPerKind) {
        if (it == senders_.end() && senders_.size() >= kMaxKeys) LetGo(now);
        if (it != senders_.end() || senders_.size() < kMaxKeys) {
            WriteLine(line);
            ++k.written;
            Sender& s = senders_[key];
            s.kind = name;
            s.name = sender;
            s.writtenAt = now;
            s.held = Held();
            if (times > 1) {
                Add(&s.held, line, times - 1, now);
                Due(now + kPeriodMs);
            }
            return;
        }
    }
    // Past the kind's bound (or no room to rate the sender on its own):
    // counted with the kind.
    if (it != senders_.end()) senders_.erase(it);
    Held lines;
    Add(&lines, line, times, now);
    HoldInKind(&k, sender, lines);
}

void RatedLog::NoteEach(const char* kind, const std::string& sender, const std::string& line) {
    long long now = ClockNowMs();
    if (dueAt_ >= 0 && now >= dueAt_) Sweep(now, false);
    Kind& k = KindAt(kind ? kind : "", now);
    if (k.written < kLinesPerKind) {
        WriteLine(line);
        ++k.written;
        return;
    }
    Held lines;
    Add(&lines, line, 1, now);
    HoldInKind(&k, sender, lines);
}

// Nothing is lost: the caller swept what was due first, so a sender whose
// period is over holds nothing.
void RatedLog::LetGo(long long now) {
    for (auto s = senders_.begin(); s != senders_.end();)
        s = now - s->second.writtenAt >= kPeriodMs ? senders_.erase(s) : std::next(s);
}

void RatedLog::Sweep(long long now, bool all) {
    dueAt_ = -1;
    // Kinds whose period is over first, so the senders told next open the
    // kind's next period.
    for (auto& entry : kinds_) {
        Kind& k = entry.second;
        if (k.held.lines > 0 && now - k.since >= kPeriodMs) {
            TellKind(&k);
            k.open = false;
        }
    }
    for (auto s = senders_.begin(); s != senders_.end();) {
        Sender& sender = s->second;
        bool over = now - sender.writtenAt >= kPeriodMs;
        bool keep = true;
        if (sender.held.lines > 0 && (over || all)) keep = TellSender(&sender, now);
        else if (over) keep = false; // quiet: nothing to rate it by any more
        else if (sender.held.lines > 0) Due(sender.writtenAt + kPeriodMs);
        s = keep ? std::next(s) : senders_.erase(s);
    }
    for (auto& entry : kinds_) {
        Kind& k = entry.second;
        if (k.held.lines == 0) continue;
        if (all) {
            TellKind(&k);
            k.open = false;
        } else {
            Due(k.since + kPeriodMs);
        }
    }
}
