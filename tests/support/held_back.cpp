#include "tests/support/held_back.h"

#include <cstdlib>
#include <sstream>

long HeldBackCount(const std::string& line) {
    size_t at = line.rfind(" more like it since the last)");
    if (at == std::string::npos)
        return 0;
    size_t start = line.find_last_not_of("0123456789", at - 1) + 1;
    return std::atol(line.substr(start, at - start).c_str());
}

long LinesAccountedFor(const std::string& log, const std::string& text) {
    long total = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos)
            total += 1 + HeldBackCount(line);
    return total;
}
