#include "client/dialogs/eventlogdlg.h"

#include "client/dialogs/listbox.h"

namespace {
const char* const kTemplates[] = {"99/99/99", "99:99:99", nullptr};
constexpr size_t kIdColumn = 7;
} // namespace

std::string XVTEventLogDialog::Row(const std::string& line) {
    return line.size() < kIdColumn ? line : line.substr(kIdColumn);
}

int XVTEventLogDialog::LoadPage(int first) {
    std::string buffer;
    buffer.reserve(kPageRoom);
    int result = FetchPage(buffer, first);
    size_t start = 0;
    while (start < buffer.size()) {
        size_t nl = buffer.find('\n', start);
        size_t end = nl == std::string::npos ? buffer.size() : nl;
        if (end > start) AddRow(Row(buffer.substr(start, end - start)));
        start = end + 1;
    }
    return result;
}

int XVTEventLogDialog::FillList() {
    XVTViewFileDialog::FillList();
    PlaceHeadings(kTemplates, 3, "");
    return rc::Ok;
}

int XVTEventLogDialog::EraseLog() {
    Erase("event log", EventLogErase);
    return rc::Ok;
}
