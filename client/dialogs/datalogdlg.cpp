#include "client/dialogs/datalogdlg.h"

#include "client/dialogs/listbox.h"

namespace {
const char* const kTemplates[] = {"99/99/99", "99:99:99", "999.9",  "999.9", "999.9", "99.99",
                                  "99.99",    "999.99",   "999.99", "99.99", "999.9"};
constexpr int kColumns = 11;
} // namespace

std::string XVTDataLogDialog::Row(const std::string& line) {
    std::string row;
    for (char c : line) {
        if (c == ',')
            row += "     ";
        else
            row += c;
        if (row.size() >= kRowRoom - 1) {
            row.resize(kRowRoom - 1);
            break;
        }
    }
    return row;
}

int XVTDataLogDialog::LoadPage(int first) {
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

int XVTDataLogDialog::FillList() {
    XVTViewFileDialog::FillList();
    PlaceHeadings(kTemplates, kColumns, "   ");
    return rc::Ok;
}

int XVTDataLogDialog::EraseLog() {
    Erase("data log", DataLogErase);
    return rc::Ok;
}
