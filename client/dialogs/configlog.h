// Log settings (resource 11): whether the server keeps its event and data
// logs, their files, their size limits and the data log's period. Opened
// from the menu it edits the server's settings; opened from the event
// action editor it edits that editor's pending values.
#pragma once

#include "client/dialogs/xvtlistdialog.h"

class XVTCheckBoxControl;
class XVTEditTextControl;
class XVTIntegerControl;

class XVTConfigLogDialog : public XVTListBasedDialog {
public:
    enum : int {
        EventLogSwitch = 5004,
        EventLogPath = 5002,
        EventLogLimit = 5003,
        DataLogSwitch = 4004,
        DataLogPath = 4001,
        DataLogLimit = 4002,
        DataLogPeriod = 4003,
    };

    XVTConfigLogDialog(DialogOwner* owner, int resId, TransactionGroup* pending, XVTListBasedDialog* parent)
        : XVTListBasedDialog(owner, resId, pending, parent) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;

    void UpdateGroups() {
        UpdateEventLogGroup();
        UpdateDataLogGroup();
    }
    void UpdateEventLogGroup();
    void UpdateDataLogGroup();

private:
    void EnableItems(const int* ids, int count, bool enabled);

    XVTCheckBoxControl* eventSwitch_ = nullptr;
    XVTEditTextControl* eventPath_ = nullptr;
    XVTIntegerControl* eventLimit_ = nullptr;
    XVTCheckBoxControl* dataSwitch_ = nullptr;
    XVTEditTextControl* dataPath_ = nullptr;
    XVTIntegerControl* dataLimit_ = nullptr;
    XVTIntegerControl* dataPeriod_ = nullptr;
};
