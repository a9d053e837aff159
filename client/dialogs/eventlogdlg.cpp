#include "client/dialogs/eventlogdlg.h"

namespace {
const char* const kTemplates[] = {"99/99/99", "99:99:99", nullptr};
constexpr size_t kIdColumn = 7;
// The blank between the date, the time and the event of a line.
const char kGap[] = " ";
} // namespace

std::string XVTEventLogDialog::Row(const std::string& line) {
    return line.size() < kIdColumn ? line : line.substr(kIdColumn);
}

int XVTEventLogDialog::LoadPage(int first) {
    return LoadRows(first, Row);
}

int XVTEventLogDialog::FillList() {
    XVTViewFileDialog::FillList();
    PlaceHeadings(kTemplates, 3, kGap);
    return rc::Ok;
}

int XVTEventLogDialog::EraseLog() {
    Erase("event log", EventLogErase);
    return rc::Ok;
}
