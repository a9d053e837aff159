// A one-line edit field. Every change the user makes is checked at once: a
// refused change beeps and puts the last valid text back. Besides its own
// length limit, no field takes a character the server link cannot carry
// ("|", "~", TAB, NUL or any other control character).
#pragma once

#include "client/dialogs/textcontrol.h"

#include <string>

class XVTEditTextControl : public XVTTextControl {
public:
    // maxLength 0: no limit of its own.
    XVTEditTextControl(XVTDialog* dialog, int id, int code, int flags, int maxLength);
    ~XVTEditTextControl() override;

    // The typing check (focus changes are ignored).
    int OnControlEvent(EVENT* ev) override;
    // Only a text that passes the check in ValidateOnSet is shown.
    int SetText(const char* text) override;
    // The check of the shown text in ValidateOnSet.
    int Commit() override;

    virtual int SetMaxLength(int n);
    virtual const char* GetLastValid() const { return lastValid_.c_str(); }
    // Shows the last valid text again, caret at its end.
    virtual void RestoreText();
    // True when the text may stand: null, or within the length limit and
    // free of characters the link refuses.
    virtual bool Validate(const char* text, int mode);

protected:
    int MaxLength() const { return maxLength_; }
    // The shown text, read in full (a text too long for any field reads as
    // too long rather than cut short).
    std::string ShownText() const;

private:
    int maxLength_;
    std::string lastValid_;
};
