// An edit field that takes only some characters: those of an allowed set
// (when one is given) and none of a forbidden set.
#pragma once

#include "client/dialogs/editcontrol.h"

#include <string>

class XVTFilteredControl : public XVTEditTextControl {
public:
    // allowed or forbidden may be null (no such rule).
    XVTFilteredControl(XVTDialog* dialog, int id, int code, int flags, const char* allowed, const char* forbidden,
                       int maxLength);

    bool Validate(const char* text, int mode) override;
    // 1 for a disabled field; else the check in ValidateOnCommit, which on
    // failure selects the whole text.
    int Commit() override;

private:
    bool hasAllowed_;
    std::string allowed_;
    bool hasForbidden_;
    std::string forbidden_;
};
