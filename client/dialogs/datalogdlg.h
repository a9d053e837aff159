// The data log viewer (resource 19): each field of a line filled to its
// column's width and followed by three blanks, under eleven column headings
// placed by the same measure.
#pragma once

#include "client/dialogs/viewfile.h"

class XVTDataLogDialog : public XVTViewFileDialog {
public:
    enum : int { DataLogPage = 4005, DataLogViewClosed = 4006, DataLogErase = 4301 };

    XVTDataLogDialog(DialogOwner* owner, int resId, int contentCode = DataLogPage, int closeCode = DataLogViewClosed,
                     int settingsId = 3, int eraseId = 5)
        : XVTViewFileDialog(owner, resId, contentCode, closeCode, settingsId, eraseId) {}

    int LoadPage(int first) override;
    int FillList() override;
    int EraseLog() override;

    // The row of one log line: fields filled to their columns, commas
    // widened, cut to kRowRoom - 1.
    static std::string Row(const std::string& line);
};
