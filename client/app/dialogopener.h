// Opens the modal dialogues of the menu and of the connect dialogue: each
// is created with the FrontEnd as owner and its resource id, run, and
// deleted when it returns.
#pragma once

class FrontEnd;
class TransactionGroup;
class XVTDialog;

class DialogOpener {
public:
    struct Args {
        TransactionGroup* pending = nullptr;   // the log settings' pending group
        XVTDialog* parent = nullptr;           // the log settings' parent dialogue
        // The DIP-switch check runs once the dialogue is made, before it runs
        // (without a dialogue class yet: before nothing opens).
        bool checkDipSwitches = false;
    };
    // 0, or the dialogue's result.
    static int Open(FrontEnd* owner, int resId, const Args& args);
    static int Open(FrontEnd* owner, int resId) { return Open(owner, resId, Args()); }
};
