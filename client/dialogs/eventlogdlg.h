// The event log viewer (resource 18): each line shown without its
// 7-character id column, under the headings date, time and event.
#pragma once

#include "client/dialogs/viewfile.h"

class XVTEventLogDialog : public XVTViewFileDialog {
public:
    enum : int { EventLogPage = 5005, EventLogViewClosed = 5006, EventLogErase = 5313 };

    XVTEventLogDialog(DialogOwner* owner, int resId, int contentCode = EventLogPage,
                      int closeCode = EventLogViewClosed, int settingsId = 3, int eraseId = 5)
        : XVTViewFileDialog(owner, resId, contentCode, closeCode, settingsId, eraseId) {}

    int LoadPage(int first) override;
    int FillList() override;
    int EraseLog() override;

    // The row of one log line ("" for a line that shows nothing).
    static std::string Row(const std::string& line);
};
