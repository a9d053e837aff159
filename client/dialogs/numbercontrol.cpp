/*
 * Checks a number field's text in two stages: first the filtered control's own character check,
 * then the number's form and, except while a key is typed, its range. Both constructors end in the
 * same filtered control; the shorter one only supplies the allowed characters.
 */
#include "client/dialogs/numbercontrol.h"

#include <cstdlib>
#include <cstring>

XVTNumberControl::XVTNumberControl(XVTDialog* dialog, int id, int code, int flags, double minimum, double maximum,
                                   int maxLength)
    : XVTNumberControl(dialog, id, code, flags, minimum, maximum, maxLength, "01234567890+-.") {}

XVTNumberControl::XVTNumberControl(XVTDialog* dialog, int id, int code, int flags, double minimum, double maximum,
                                   int maxLength, const char* allowed)
    : XVTFilteredControl(dialog, id, code, flags, allowed, nullptr, maxLength),
      min_(minimum),
      max_(maximum < minimum ? minimum : maximum) {}

bool XVTNumberControl::Validate(const char* text, int mode) { return CheckNumber(text, mode); }

bool XVTNumberControl::CheckNumber(const char* text, int mode) {
    bool filtered = XVTFilteredControl::Validate(text, mode);
    if (!filtered || !text) return filtered;
    bool ok = true;
    // Form rules: no minus when the minimum is zero or more, a leading minus when the maximum is
    // negative, at most one sign and only in first place, at most one point. With minimum 0, "-3"
    // and "1.2.3" fail while "+5" passes.
    if (min_ >= 0 && std::strchr(text, '-')) ok = false;
    if (max_ < 0 && text[0] != '-') ok = false;
    int signs = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '+' || *p == '-') {
            ++signs;
            if (p != text) ok = false;
        }
    }
    if (signs > 1) ok = false;
    const char* point = std::strchr(text, '.');
    if (point && std::strchr(point + 1, '.')) ok = false;
    if (!ok) {
        if (mode == ValidateOnCommit) xvt_dm_post_error("%s Is Not A Valid Number", text);
        return false;
    }
    if (mode == ValidateOnKey) return true;
    // atof gives 0 for text with no number, so an empty field outside key mode is checked as 0
    // against the range.
    double v = std::atof(text);
    if (v < min_ || v > max_) {
        if (mode == ValidateOnCommit) xvt_dm_post_error("Value must be between %f and %f", min_, max_);
        return false;
    }
    return true;
}
