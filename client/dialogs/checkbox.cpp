#include "client/dialogs/checkbox.h"

#include <cstdlib>
#include <strings.h>

XVTCheckBoxControl::XVTCheckBoxControl(XVTDialog* dialog, int id, int code, int flags)
    : XVTButtonControl(dialog, id, code, flags) {
    // Only flags exactly equal to CtlLocalValue apply the kept value; a combination with other
    // flags does not.
    if (flags == CtlLocalValue) SetValue(Kept());
}

int XVTCheckBoxControl::SetValue(const char* text) {
    if (!text) text = "";
    // A null text is unchecked. Text such as "1abc" checks the box because atoi reads it as 1.
    SetChecked(strcasecmp(text, "YES") == 0 || std::atoi(text) == 1);
    return rc::Ok;
}

void XVTCheckBoxControl::SetChecked(bool checked) { xvt_ctl_set_checked(GetVobj(), checked ? TRUE : FALSE); }

int XVTCheckBoxControl::Commit() { return Set(GetCode(), IsChecked() ? "yes" : "no"); }
