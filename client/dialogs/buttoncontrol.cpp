/*
 * Reports the kit's check state as "Yes" or "No" through dlgtext::Copy and returns its result.
 */
#include "client/dialogs/buttoncontrol.h"

#include "client/dialogs/dlgtext.h"

int XVTButtonControl::GetValue(char* out, size_t size) {
    return dlgtext::Copy(out, size, IsChecked() ? "Yes" : "No");
}

bool XVTButtonControl::IsChecked() const { return xvt_ctl_is_checked(GetVobj()) != FALSE; }
