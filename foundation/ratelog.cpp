#include "foundation/ratelog.h"

#include "foundation/clock.h"
#include "foundation/errlogger.h"

RateLimitedLog::RateLimitedLog(const char* text, int intervalSeconds)
    : text_(text ? text : ""), interval_(intervalSeconds) {}

void RateLimitedLog::Occurred() {
    time_t now = ClockNow();
    if (written_ && now - last_ < interval_) {
        ++pending_;
        return;
    }
    std::string line = text_;
    // The count covers the ones held back since the last line, this one too.
    if (pending_ > 0) line += " (" + std::to_string(pending_ + 1) + " times)";
    LogErrorText(line.c_str(), __FILE__, __LINE__, 0);
    written_ = true;
    last_ = now;
    pending_ = 0;
}
