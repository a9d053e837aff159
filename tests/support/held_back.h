// Counting what a rated log stands for: a line it writes may end with the
// count of the lines it held back since the last one, in the form
// "... (N more like it since the last)" or
// "... (held back from S senders: N more like it since the last)".
#pragma once

#include <string>

// N of the line's count; 0 when it carries none.
long HeldBackCount(const std::string& line);

// What the log's lines that hold the text stand for: each line itself, and
// the lines held back that it counts.
long LinesAccountedFor(const std::string& log, const std::string& text);
