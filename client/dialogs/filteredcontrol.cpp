/*
 * Adds character-set rules to the base edit check; a commit that fails them selects the whole text
 * so it can be typed again.
 */
#include "client/dialogs/filteredcontrol.h"

#include "client/dialogs/dlgtext.h"

#include <cstring>

XVTFilteredControl::XVTFilteredControl(XVTDialog* dialog, int id, int code, int flags, const char* allowed,
                                       const char* forbidden, int maxLength)
    : XVTEditTextControl(dialog, id, code, flags, maxLength),
      hasAllowed_(allowed != nullptr),
      allowed_(allowed ? allowed : ""),
      hasForbidden_(forbidden != nullptr),
      forbidden_(forbidden ? forbidden : "") {}

bool XVTFilteredControl::Validate(const char* text, int mode) {
    if (!XVTEditTextControl::Validate(text, mode)) return false;
    if (!text) return true;
    // One forbidden character anywhere fails the text.
    if (hasForbidden_ && std::strpbrk(text, forbidden_.c_str())) return false;
    // strspn measures the run of allowed characters from the start, so "12a" with allowed digits
    // stops at index 2, not the end, and fails.
    if (hasAllowed_ && text[std::strspn(text, allowed_.c_str())] != '\0') return false;
    return true;
}

int XVTFilteredControl::Commit() {
    if (!IsEnabled()) return 1;
    const char* text = GetText();
    if (Validate(text, ValidateOnCommit)) return 1;
    xvt_ctl_set_text_sel(GetVobj(), 0, 32767);
    return 0;
}
