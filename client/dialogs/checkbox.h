// A check box: ticked by "YES" (any case) or 1. The dialog toggles it when
// it is clicked; the kit never changes it by itself.
#pragma once

#include "client/dialogs/buttoncontrol.h"

class XVTCheckBoxControl : public XVTButtonControl {
public:
    // A box bound to a local setting alone shows that setting at once.
    XVTCheckBoxControl(XVTDialog* dialog, int id, int code, int flags);

    int SetValue(const char* text) override;
    // Writes "yes" or "no" through Set.
    int Commit() override;

    virtual void Check() { SetChecked(true); }
    virtual void Uncheck() { SetChecked(false); }
    virtual void SetChecked(bool checked);
    virtual void Toggle() { SetChecked(!IsChecked()); }
};
