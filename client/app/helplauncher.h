// The help command: starts the web browser named in "pelorin.ini" (section
// Help, key WebBrowser) on the product's "help/intro.htm", or says in a note
// why it cannot.
#pragma once

#include <string>

class HelpLauncher {
public:
    // 0 when the browser was started; otherwise a note was shown and the
    // result says why (45 no setting, 9 not installed, 7 not found, 8 not
    // runnable, 11 start failed).
    static int Run();
    // The page: the product directory's pieces joined, each after one "/",
    // then "/help/intro.htm".
    static std::string PagePath(const char* productDirectory);
};
