// The about box (resource 17): the product name and version.
#pragma once

#include "client/dialogs/xvtdialog.h"

// On E_CREATE it writes the product into control 2 and the version into control 3; control 1
// closes the box. The base handler always runs first.
class XVTAboutBox : public XVTDialog {
public:
    static constexpr char kProduct[] = "Pelorin PLUS for UNIX";
    static constexpr char kVersion[] = "Version 4.5.3";

    XVTAboutBox(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override {
        XVTDialog::HandleEvent(win, ev);
        if (ev->type == E_CREATE) {
            xvt_vobj_set_title(xvt_win_get_ctl(win, 2), kProduct);
            xvt_vobj_set_title(xvt_win_get_ctl(win, 3), kVersion);
        } else if (ev->type == E_CONTROL && ev->v.ctl.id == 1) {
            Close();
        }
        return 0;
    }
};
