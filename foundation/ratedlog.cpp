#include "foundation/ratedlog.h"

#include "foundation/clock.h"
#include "foundation/errlogger.h"

void RatedLog::Write(const std::string& line, long held) {
    std::string text = line;
    if (held > 0) text += " (" + std::to_string(held) + " more like it since the last)";
    LogErrorText(text.c_str(), __FILE__, __LINE__, 0);
}

void RatedLog::Note(const char* kind, const std::string& line, long times) {
    Note(kind, std::string(), line, times);
}

void RatedLog::Note(const char* kind, const std::string& sender, const std::string& line,
                    long times) {
    long long now = ClockNowMs();
    std::string key = std::string(kind ? kind : "") + '\n' + sender;
    if (kinds_.find(key) == kinds_.end() && kinds_.size() >= kMaxKeys) {
        Prune(now);
        if (kinds_.size() >= kMaxKeys) key = std::string(kind ? kind : "") + "\n*";
    }
    Kind& k = kinds_[key];
    if (k.written && now - k.writtenAt < kPeriodMs) {
        k.held += times;
        k.last = line;
        return;
    }
    Write(line, k.held);
    k.written = true;
    k.writtenAt = now;
    k.held = times - 1;
    k.last = line;
}

// Lets go of keys whose period is over, writing what they held back so no
// count is lost.
void RatedLog::Prune(long long now) {
    for (auto it = kinds_.begin(); it != kinds_.end();) {
        if (now - it->second.writtenAt < kPeriodMs) {
            ++it;
            continue;
        }
        if (it->second.held > 0) Write(it->second.last, it->second.held);
        it = kinds_.erase(it);
    }
}
