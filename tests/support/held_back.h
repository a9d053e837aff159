// Counting what a rated log stands for: a line it writes is either a line
// of its own or a count of the lines it held back, in the form
// "held back since HH:MM:SS: N lines from S senders; the last of them: <line>"
// ("1 line", "1 sender", "at least S senders").
#pragma once

#include <string>

// N of the line's count; 0 when it is no count.
long HeldBackCount(const std::string& line);

// What the log's lines that hold the text stand for: a line of its own is
// one, a count the N lines it held back.
long LinesAccountedFor(const std::string& log, const std::string& text);

// How a count begins: "held back since " and the local time of day of the
// clock ms when its first line was held, then ": ".
std::string HeldBackSince(long long ms);
