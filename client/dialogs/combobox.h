// A drop-down list whose choices may come from the server as a
// comma-separated list under a second code, fetched with the value.
#pragma once

#include "client/dialogs/listbox.h"

class QorComboBoxControl : public QorListBoxControl {
public:
    // choicesCode 0: the dialog adds the choices itself.
    QorComboBoxControl(XVTDialog* dialog, int id, int code, int flags, int choicesCode);

    // The choices code fills the list (and selects the value among the new
    // entries); the own code sets the value. 0.
    int Update(Event* event) override;
    // Each name between commas becomes an entry. Empty text: nothing.
    virtual int SetChoices(const char* list);

    int GetChoicesCode() const { return choicesCode_; }

private:
    int choicesCode_;
};
