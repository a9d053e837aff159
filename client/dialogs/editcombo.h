// A drop-down list whose text can be typed: its value is what the user
// typed or picked, and any value set becomes an entry. Typing is checked
// like an edit field's: nothing the server link refuses may stand.
#pragma once

#include "client/dialogs/listbox.h"

#include <string>

class QorEditComboBoxControl : public QorListBoxControl {
public:
    QorEditComboBoxControl(XVTDialog* dialog, int id, int code, int flags, int choicesCode);
    ~QorEditComboBoxControl() override;

    // As the drop-down list's.
    int Update(Event* event) override;
    // The list's SetValue, then the editable text shows the value's
    // translation.
    int SetValue(const char* text) override;
    // Marks the control changed; a typed text the link would refuse beeps
    // and the last good text comes back.
    int OnControlEvent(EVENT* ev) override;
    // The editable text (at most 127 characters), translated.
    int GetSelectedText(char* out, size_t size) override;
    // A value that is no entry's value or shown text becomes an entry. 0.
    int SelectText(const char* text) override;

    // Each name becomes an entry: its value the name, shown translated.
    virtual int SetChoices(const char* list);
    // 1 when the control is disabled or its value is at most n characters;
    // otherwise the text is selected, an error box tells the limit, 0.
    virtual int CheckLength(int n);

private:
    int choicesCode_;
    std::string lastGood_;
};
