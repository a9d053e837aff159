#include "foundation/ratedlog.h"

#include "foundation/clock.h"
#include "foundation/errlogger.h"

void RatedLog::Note(const char* kind, const std::string& line, long times) {
    long long now = ClockNowMs();
    Kind& k = kinds_[kind ? kind : ""];
    if (k.written && now - k.writtenAt < kPeriodMs) {
        k.held += times;
        return;
    }
    std::string text = line;
    if (k.held > 0) text += " (" + std::to_string(k.held) + " more like it since the last)";
    LogErrorText(text.c_str(), __FILE__, __LINE__, 0);
    k.written = true;
    k.writtenAt = now;
    k.held = times - 1;
}
