// A group of radio buttons bound to one code: the value is the name of the
// selected button, from a comma-separated list with one name per button.
// The group has no kit window of its own; the dialog calls Select for a
// click on one of its buttons.
#pragma once

#include "client/dialogs/buttoncontrol.h"

#include <string>
#include <vector>

class XVTRadioButtonControl : public XVTButtonControl {
public:
    XVTRadioButtonControl(XVTDialog* dialog, const int* ids, int count, int code, int flags, const char* names);

    // The button of the same position as the first name equal to the text
    // (any case); no match changes nothing.
    int SetValue(const char* text) override;
    // The selected button's name; the first name when none is selected.
    int GetValue(char* out, size_t size) override;
    // Every button; the enabled flag stays as it is.
    void Enable() override;
    void Disable() override;
    int Commit() override { return 1; }

    // Checks that button alone and marks the group changed.
    virtual void Select(int id);
    // Position and id of the first selected button; -1 when none.
    virtual int GetSelectedIndex() const;
    virtual int GetSelectedId() const;

    bool OwnsButton(int id) const;

private:
    std::vector<WINDOW> buttons_;
    std::vector<int> ids_;
    std::vector<std::string> names_;
};
