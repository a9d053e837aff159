// The password of a remote server (resource 20). The field hides what is
// typed (the kit's password mode); the password goes to the owner only on
// OK and every copy of it here is wiped once it has gone.
#pragma once

#include "client/dialogs/xvtdialog.h"
#include "comm/link/secret.h"

#include <memory>

class XVTEditTextControl;

class XVTGetPasswordDialog : public XVTDialog {
public:
    enum : int { LoginPassword = 7028, PasswordAccepted = 40006 };
    // Longest password taken.
    static constexpr int kMaxPassword = 63;

    XVTGetPasswordDialog(DialogOwner* owner, int resId);
    ~XVTGetPasswordDialog() override;

    long HandleEvent(WINDOW win, EVENT* ev) override;
    // Takes the field's text as the password, cut to 63 characters (a
    // longer text beeps and tells the limit).
    void MaskInput(WINDOW field);

private:
    SecretText password_;
    std::unique_ptr<XVTEditTextControl> field_;
};
