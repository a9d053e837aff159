// An edit field whose text the server hands to a program as an argument
// (an e-mail address, a command file's path): it takes only characters
// that no shell gives a meaning to and that cannot break a line, and the
// text never begins with "-", which a program would read as an option.
#pragma once

#include "client/dialogs/filteredcontrol.h"

class XVTDataTextControl : public XVTFilteredControl {
public:
    // Letters, digits and "._+@%-_" (e-mail addresses).
    static const char kAddressChars[];
    // Letters, digits and "/._+,:@-" (paths).
    static const char kPathChars[];

    XVTDataTextControl(XVTDialog* dialog, int id, int code, int flags, const char* allowed,
                       int maxLength)
        : XVTFilteredControl(dialog, id, code, flags, allowed, nullptr, maxLength) {}

    bool Validate(const char* text, int mode) override;
};
