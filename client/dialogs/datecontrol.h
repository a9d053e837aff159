// A date field: digits and "/" only, at most 8 characters (mm/dd/yy). There
// is no calendar check.
#pragma once

#include "client/dialogs/filteredcontrol.h"

class XVTDateControl : public XVTFilteredControl {
public:
    XVTDateControl(XVTDialog* dialog, int id, int code, int flags)
        : XVTFilteredControl(dialog, id, code, flags, "01234567890/", nullptr, 8) {}
};
