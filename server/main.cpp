// pelorin-server: the stand-in monitoring server with its simulated UPS.
// This form reads standard input one line at a time: a line that begins
// with a digit is a GCIP request and is answered on standard output by one
// line, the reply text (a request that cannot be decoded gets an empty
// line); any other line is a script command for the simulated UPS (see
// serverscript.h), which answers "ok" or "error <code>".
#include "server/serverscript.h"
#include "server/servercore.h"

#include <cstdio>
#include <iostream>
#include <string>

int main() {
    ServerCore core;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
            std::string reply;
            core.Handle(line.c_str(), reply);
            std::cout << reply << '\n';
        } else {
            int result = ServerScript::Run(core.Model(), line.c_str());
            if (result == 0) std::cout << "ok\n";
            else std::cout << "error " << result << '\n';
        }
        std::cout.flush();
    }
    return 0;
}
