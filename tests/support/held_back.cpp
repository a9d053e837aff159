/*
 * Reads and builds the count lines that a rated log writes in place of the lines it held back, and
 * adds up how many lines the matching log lines stand for.
 */
#include "tests/support/held_back.h"

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <sstream>

long HeldBackCount(const std::string& line) {
    static const char kMark[] = "held back since ";
    size_t at = line.find(kMark);
    if (at == std::string::npos) return 0;
    // The time of day, then ": " and the number of lines.
    size_t colon = line.find(": ", at + std::strlen(kMark));
    if (colon == std::string::npos) return 0;
    const char* digits = line.c_str() + colon + 2;
    char* end = nullptr;
    long n = std::strtol(digits, &end, 10);
    // Digits must be followed by " line", which matches both "1 line" and "3 lines"; anything else
    // counts as no count.
    if (end == digits || std::strncmp(end, " line", 5) != 0) return 0;
    return n;
}

long LinesAccountedFor(const std::string& log, const std::string& text) {
    long total = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) {
            long held = HeldBackCount(line);
            // A line with no count yields 0 and stands for itself, so it adds one.
            total += held > 0 ? held : 1;
        }
    return total;
}

std::string HeldBackSince(long long ms) {
    time_t t = static_cast<time_t>(ms / 1000);
    struct tm local;
    char text[16] = "";
    localtime_r(&t, &local);
    // The time of day in the local zone; HH:MM:SS takes eight characters, which fit the 16-byte
    // buffer.
    strftime(text, sizeof text, "%H:%M:%S", &local);
    return std::string("held back since ") + text + ": ";
}
