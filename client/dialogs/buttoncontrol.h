// A button: its value is "Yes" when it is checked, else "No".
#pragma once

#include "client/dialogs/textcontrol.h"

class XVTButtonControl : public XVTTextControl {
public:
    XVTButtonControl(XVTDialog* dialog, int id, int code, int flags) : XVTTextControl(dialog, id, code, flags) {}

    int GetValue(char* out, size_t size) override;
    int Spare() override { return 0; }
    virtual bool IsChecked() const;
};
