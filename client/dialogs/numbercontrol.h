// A number field with a range: typing checks the form only (so "1." may
// stand while it is typed); the range is checked when the value is set and
// on OK, where a failure shows its message.
#pragma once

#include "client/dialogs/filteredcontrol.h"

class XVTNumberControl : public XVTFilteredControl {
public:
    // A maximum below the minimum is raised to the minimum.
    XVTNumberControl(XVTDialog* dialog, int id, int code, int flags, double minimum, double maximum, int maxLength);

    bool Validate(const char* text, int mode) override;

    double GetMinimum() const { return min_; }
    double GetMaximum() const { return max_; }

protected:
    // For the integer field: its own allowed characters.
    XVTNumberControl(XVTDialog* dialog, int id, int code, int flags, double minimum, double maximum, int maxLength,
                     const char* allowed);
    // The number check itself.
    bool CheckNumber(const char* text, int mode);

private:
    double min_;
    double max_;
};
