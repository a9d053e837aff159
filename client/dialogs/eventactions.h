// The event-actions editor (resource 22): the server's configurable
// events, the actions each starts (log, notify administrators, notify
// users, shut down, run a command file, page, e-mail) and their settings.
// Every change collects in one pending change group that goes to the
// server in one request on OK.
#pragma once

#include "client/dialogs/xvtlistdialog.h"

class QorListBoxControl;
class XVTCheckBoxControl;

class XVTEventActionsDialog : public XVTListBasedDialog {
public:
    enum : int {
        EventList = 10001,
        EventActions = 10002,
        DefaultEventActions = 10040,
        EventObjectBase = 20000,
        ActionLog = 10101,
        ActionAdminNotify = 10102,
        ActionUserNotify = 10103,
        ActionDuctraShutdown = 10104,
        ActionCommandFile = 10105,
        ActionPage = 10106,
        ActionEmail = 10107,
        EditUsers = 10201,
    };
    static constexpr int kActions = 7;

    // Without a pending group the editor makes its own.
    XVTEventActionsDialog(DialogOwner* owner, int resId, TransactionGroup* pending = nullptr,
                          XVTListBasedDialog* parent = nullptr);
    ~XVTEventActionsDialog() override;

    int Set(int code, const char* value) override;
    int Get(int code, char* out, size_t size) override;
    int LoadValues() override;
    long HandleEvent(WINDOW win, EVENT* ev) override;
    int MatchesItem(int code, TransactionItem* item) override;
    virtual void ShowEvent();

    void OpenActionDialog(int buttonId);
    void RevertEvent();
    void RevertAllEvents();
    static char ActionLetter(int code);

    static bool IsPerEvent(int code) { return code / 100 == 100; }
    // The object id of the selected event, found by its position in the
    // list; 0 when none is selected.
    int SelectedObject() const;

private:
    // An object query of one attribute: the group's result, the answer in out.
    int QueryObject(int objectId, int code, char* out, size_t size);
    // The pending 10002 of an object, created as needed.
    void SetPendingActions(int objectId, const char* letters);
    void EnableSelectionControls(bool on);

    bool ownsGroup_;
    QorListBoxControl* list_ = nullptr;
    XVTCheckBoxControl* boxes_[kActions] = {};
};
