/*
 * A number field limited to digits and signs whose failed commit reports its range as whole
 * numbers.
 */
#include "client/dialogs/integercontrol.h"

XVTIntegerControl::XVTIntegerControl(XVTDialog* dialog, int id, int code, int flags, long minimum, long maximum,
                                     int maxLength)
    : XVTNumberControl(dialog, id, code, flags, static_cast<double>(minimum), static_cast<double>(maximum), maxLength,
                       "01234567890+-"),
      lmin_(minimum),
      lmax_(maximum < minimum ? minimum : maximum) {}

bool XVTIntegerControl::Validate(const char* text, int mode) {
    if (mode != ValidateOnCommit) return CheckNumber(text, mode);
    if (CheckNumber(text, ValidateOnSet)) return true;
    xvt_dm_post_error("Value must be between %ld and %ld", lmin_, lmax_);
    return false;
}
