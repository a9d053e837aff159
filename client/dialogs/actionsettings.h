// What the settings dialogs of the event-actions editor share: the event's
// name shown at the top, a users chooser whose list they register for
// with the owner while they are open, the chooser's events, and the check
// of their fields on OK. Their values come from and go to the editor's
// pending group; they never send anything themselves.
#pragma once

#include "client/dialogs/xvtlistdialog.h"

#include <string>
#include <vector>

class QorListChooserControl;

class XVTActionSettingsDialog : public XVTListBasedDialog {
public:
    // listCode 0: no chooser, nothing registered.
    XVTActionSettingsDialog(DialogOwner* owner, int resId, const char* name,
                            TransactionGroup* pending, XVTListBasedDialog* parent, int listCode);
    ~XVTActionSettingsDialog() override;

    // The registered list code reloads the chooser's available list.
    int Update(Event* event) override;
    long HandleEvent(WINDOW win, EVENT* ev) override;

    const char* GetName() const { return name_.c_str(); }

protected:
    // Builds the controls on the create event (appending them).
    virtual void CreateControls(WINDOW win) = 0;
    // After the values are loaded.
    virtual void AfterLoad() {}
    // A control event the common part did not take.
    virtual void OnControl(int) {}
    // The text control showing the event's name, and the chooser.
    void AddNameControl(int id);
    QorListChooserControl* AddChooser(int firstId, int code, int listCode);
    // Fields checked on OK, in order.
    void CheckOnOk(XVTControl* field) { checked_.push_back(field); }

private:
    void Leave();

    std::string name_;
    int listCode_;
    bool registered_ = false;
    QorListChooserControl* chooser_ = nullptr;
    std::vector<XVTControl*> checked_;
};
