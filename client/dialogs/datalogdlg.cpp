#include "client/dialogs/datalogdlg.h"

namespace {
const char* const kTemplates[] = {"99/99/99", "99:99:99", "999.9",  "999.9", "999.9", "99.99",
                                  "99.99",    "999.99",   "999.99", "99.99", "999.9"};
constexpr int kColumns = 11;
// What stands between two fields of a row, and after each heading's
// template: headings and fields are placed by the same measure. Three
// blanks keep a whole row, and the dialog, within an 800-pixel screen.
const char kGap[] = "   ";
} // namespace

std::string XVTDataLogDialog::Row(const std::string& line) {
    std::string row;
    size_t field = 0, start = 0;
    for (size_t i = 0; i <= line.size() && row.size() < kRowRoom - 1; ++i) {
        if (i < line.size() && line[i] != ',') {
            row += line[i];
            continue;
        }
        // A short field is filled to its column's width, so the next one
        // starts under its heading.
        if (field < kColumns && i < line.size()) {
            size_t width = std::char_traits<char>::length(kTemplates[field]);
            if (i - start < width) row.append(width - (i - start), ' ');
        }
        if (i < line.size()) row += kGap;
        ++field;
        start = i + 1;
    }
    if (row.size() > kRowRoom - 1) row.resize(kRowRoom - 1);
    return row;
}

int XVTDataLogDialog::LoadPage(int first) {
    return LoadRows(first, Row);
}

int XVTDataLogDialog::FillList() {
    XVTViewFileDialog::FillList();
    PlaceHeadings(kTemplates, kColumns, kGap);
    return rc::Ok;
}

int XVTDataLogDialog::EraseLog() {
    Erase("data log", DataLogErase);
    return rc::Ok;
}
