// A whole-number field with a range; on OK a failure shows the range as
// whole numbers.
#pragma once

#include "client/dialogs/numbercontrol.h"

class XVTIntegerControl : public XVTNumberControl {
public:
    XVTIntegerControl(XVTDialog* dialog, int id, int code, int flags, long minimum, long maximum, int maxLength);

    bool Validate(const char* text, int mode) override;

private:
    long lmin_;
    long lmax_;
};
