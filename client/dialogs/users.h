// The users editor (resource 27): the users the server may notify, page
// or e-mail. Adds, renames and edits go into the pending change group at
// once and reach the server on OK, each user's changes in a request of
// their own; deleting takes the user out of the list the server gets.
#pragma once

#include "client/dialogs/namedentrydialog.h"

#include <memory>
#include <string>

class QorListBoxControl;
class QorComboBoxControl;
class XVTCheckBoxControl;
class XVTFilteredControl;

class XVTUsersDialog : public XVTNamedEntryDialog {
public:
    enum : int {
        UserList = 10003,
        UsersObject = 6101,
        UserName = 6001,
        UserPreviousName = 6011,
        RenameUserCode = 6103,
        PagerServiceList = 6010,
        UserPagerService = 6007,
        NotifyUserList = 10004,
        PagerUserList = 10020,
        EmailUserList = 10024,
    };
    // Longest joined user list sent.
    static constexpr size_t kListRoom = 8191;

    // Without a pending group the dialog makes its own.
    XVTUsersDialog(DialogOwner* owner, int resId, TransactionGroup* pending,
                   XVTListBasedDialog* parent);
    ~XVTUsersDialog() override;

    int Update(Event* event) override;
    int LoadValues() override;
    int ApplyChanges() override;
    long HandleEvent(WINDOW win, EVENT* ev) override;
    bool IsPerEntry(int code) const override { return IsPerUser(code); }

    virtual void ShowUser();
    virtual void UpdateControls();
    virtual void UpdateButtons();
    // 0, or 3 when a user of that name (any case) exists.
    virtual int AddUser(const char* name);
    virtual int RenameUser(const char* name);

    static bool IsPerUser(int code) { return code / 100 == 60; }

private:
    void DeleteSelected();
    void Leave();

    bool ownsGroup_;
    bool announce_[3] = {false, false, false};
    bool registered_ = false;
    QorListBoxControl* list_ = nullptr;
    XVTFilteredControl* name_ = nullptr;
    XVTCheckBoxControl* notices_ = nullptr;
    XVTFilteredControl* noticeName_ = nullptr;
    XVTCheckBoxControl* pages_ = nullptr;
    XVTFilteredControl* pagerNumber_ = nullptr;
    XVTFilteredControl* pagerDigits_ = nullptr;
    QorComboBoxControl* service_ = nullptr;
    XVTCheckBoxControl* email_ = nullptr;
    XVTFilteredControl* address_ = nullptr;
};
