#include "foundation/ratedlog.h"

#include "foundation/clock.h"
#include "foundation/errlogger.h"

namespace {

// The time stamp and its blank that the error logger puts before a line.
constexpr std::size_t kStampRoom = 18;

// The line with its count after it; the line is cut rather than the count,
// which must never be lost to the logger's bound.
void WriteWith(const std::string& line, const std::string& count) {
    std::size_t room = ErrorLogger::kLineMax - kStampRoom;
    std::string text = line;
    if (text.size() + count.size() > room) text.resize(room > count.size() ? room - count.size() : 0);
    text += count;
    LogErrorText(text.c_str(), __FILE__, __LINE__, 0);
}

} // namespace

RatedLog::~RatedLog() { Sweep(ClockNowMs(), true); }

void RatedLog::Write(const std::string& line, long held) {
    WriteWith(line, held > 0 ? " (" + std::to_string(held) + " more like it since the last)" : std::string());
}

void RatedLog::TellKind(Kind* k) {
    std::size_t senders = k->heldFrom.size();
    std::string count = " (held back from " + std::string(k->moreSenders ? "at least " : "") +
                        std::to_string(senders) + (senders == 1 ? " sender: " : " senders: ") +
                        std::to_string(k->held - 1) + " more like it since the last)";
    WriteWith(k->last, count);
    k->held = 0;
    k->heldFrom.clear();
    k->moreSenders = false;
}

void RatedLog::Due(long long at) {
    if (dueAt_ < 0 || at < dueAt_) dueAt_ = at;
}

RatedLog::Kind& RatedLog::KindAt(const std::string& kind, long long now) {
    Kind& k = kinds_[kind];
    if (!k.open || now - k.since >= kPeriodMs) {
        if (k.held > 0) TellKind(&k);
        k.open = true;
        k.since = now;
        k.written = 0;
    }
    return k;
}

void RatedLog::Hold(Kind* k, const std::string& sender, const std::string& line, long times) {
    k->held += times;
    k->last = line;
    if (k->moreSenders || k->heldFrom.count(sender)) return;
    if (k->heldFrom.size() < kMaxCountedSenders) k->heldFrom.insert(sender);
    else k->moreSenders = true;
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
        it->second.held += times;
        it->second.last = line;
        return;
    }
    Kind& k = KindAt(name, now);
    long carried = it != senders_.end() ? it->second.held : 0;
    if (k.written < kLinesPerKind) {
        if (it == senders_.end() && senders_.size() >= kMaxKeys) {
            // Lets go of senders whose period is over, telling what they
            // held.
            for (auto s = senders_.begin(); s != senders_.end();) {
                if (now - s->second.writtenAt < kPeriodMs) {
                    ++s;
                    continue;
                }
                if (s->second.held > 0) Write(s->second.last, s->second.held - 1);
                s = senders_.erase(s);
            }
        }
        if (it != senders_.end() || senders_.size() < kMaxKeys) {
            Write(line, carried);
            ++k.written;
            Sender& s = senders_[key];
            s.writtenAt = now;
            s.held = times - 1;
            s.last = line;
            return;
        }
    }
    // Past the kind's bound: this sender's lines, and what it held before,
    // are counted with the kind.
    if (it != senders_.end()) senders_.erase(it);
    Hold(&k, sender, line, carried + times);
    Due(k.since + kPeriodMs);
}

void RatedLog::NoteEach(const char* kind, const std::string& sender, const std::string& line) {
    long long now = ClockNowMs();
    if (dueAt_ >= 0 && now >= dueAt_) Sweep(now, false);
    Kind& k = KindAt(kind ? kind : "", now);
    if (k.written < kLinesPerKind) {
        Write(line, 0);
        ++k.written;
        return;
    }
    Hold(&k, sender, line, 1);
    Due(k.since + kPeriodMs);
}

// A kind's count is told once its period is over; a sender's with its next
// line (or when its key is let go), so its count stays on its own line.
// All: everything held, whether its period is over or not.
void RatedLog::Sweep(long long now, bool all) {
    dueAt_ = -1;
    for (auto& entry : kinds_) {
        Kind& k = entry.second;
        if (k.held == 0) continue;
        if (all || now - k.since >= kPeriodMs) {
            TellKind(&k);
            k.open = false;
        } else {
            Due(k.since + kPeriodMs);
        }
    }
    if (!all) return;
    for (auto& entry : senders_)
        if (entry.second.held > 0) Write(entry.second.last, entry.second.held - 1);
    senders_.clear();
}
