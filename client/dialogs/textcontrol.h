// A control whose value is its title: static texts, and the base of buttons
// and edit fields.
#pragma once

#include "client/dialogs/xvtcontrol.h"

class XVTTextControl : public XVTControl {
public:
    XVTTextControl(XVTDialog* dialog, int id, int code, int flags) : XVTControl(dialog, id, code, flags) {}

    // Shows the text.
    int SetValue(const char* text) override { return SetText(text); }
    // The title as it stands now.
    int GetValue(char* out, size_t size) override;
    // Writes the title through Set (to the dialog or the local settings).
    int Commit() override;

    // Reads the title (at most 127 characters) into the kept text.
    virtual const char* GetText();
    // Keeps a copy (null becomes "") and shows it.
    virtual int SetText(const char* text);
};
