// The pager-services editor (resource 28): the services through which the
// server pages, each with two numbers and a digit string. Edits go into
// the pending change group and reach the server in one request on OK; the
// new list is then announced to the users editor.
#pragma once

#include "client/dialogs/namedentrydialog.h"

#include <string>

class QorListBoxControl;
class XVTFilteredControl;
class XVTIntegerControl;

class XVTPagerServicesDialog : public XVTNamedEntryDialog {
public:
    enum : int {
        PagerServiceList = 6010,
        PagerServicesObject = 10032,
        PagerServiceName = 10030,
        PagerServicePreviousName = 10031,
        PagerServiceValue1 = 10033,
        PagerServiceValue2 = 10034,
        PagerServiceDigits = 10035,
        RenamePagerService = 10104,
    };
    // Longest joined service list sent.
    static constexpr size_t kListRoom = 511;

    XVTPagerServicesDialog(DialogOwner* owner, int resId, TransactionGroup* pending,
                           XVTListBasedDialog* parent);
    ~XVTPagerServicesDialog() override;

    int LoadValues() override;
    int ApplyChanges() override;
    long HandleEvent(WINDOW win, EVENT* ev) override;
    bool IsPerEntry(int code) const override { return IsPerService(code); }

    virtual void ShowService();
    virtual int AddService(const char* name);
    virtual int RenameService(const char* name);
    virtual void UpdateControls();
    virtual void UpdateButtons();

    static bool IsPerService(int code) { return code >= 10030 && code <= 10035; }
    int GetEditMode() const { return editMode_; }

private:
    void SetSavedTexts();

    bool ownsGroup_;
    bool changed_ = false;
    int editMode_ = 1;
    // What fields 8, 9 and 10 held while a new name was being prepared,
    // each as long as its field allows.
    std::string saved_[3];
    QorListBoxControl* list_ = nullptr;
    XVTFilteredControl* name_ = nullptr;
    XVTIntegerControl* value1_ = nullptr;
    XVTIntegerControl* value2_ = nullptr;
    XVTFilteredControl* digits_ = nullptr;
};
