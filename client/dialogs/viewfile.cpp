/*
 * Shows a server log read-only in a list box and offers helpers for the dialogs built on it. On
 * create, FillList pulls the log page by page through FetchPage, which repeats Get exchanges on
 * contentCode_. LoadPage or LoadRows then split each page into rows, stopping at kMaxRows. Closing
 * by button or window close sends closeCode_ once through CloseView. PlaceHeadings lines heading
 * items up above the list using text widths measured in a hidden window, and Erase clears the log
 * after the user confirms.
 */
#include "client/dialogs/viewfile.h"

#include "client/dialogs/listbox.h"
#include "comm/request/transact.h"

#include <cstdio>
#include <cstring>

namespace {
// The measuring window draws nothing and handles no events; it exists only to measure text.
long MeasureWindowHandler(WINDOW, EVENT*) { return 0; }
} // namespace

XVTViewFileDialog::XVTViewFileDialog(DialogOwner* owner, int resId, int contentCode, int closeCode, int settingsId,
                                     int eraseId)
    : XVTDialog(owner, resId), contentCode_(contentCode), closeCode_(closeCode), settingsId_(settingsId),
      eraseId_(eraseId) {}

XVTViewFileDialog::~XVTViewFileDialog() {
    list_.reset();
    if (measure_) xvt_vobj_destroy(measure_);
}

int XVTViewFileDialog::Rows() const { return list_ ? list_->Count() : 0; }

void XVTViewFileDialog::CloseView() {
    // told_ keeps the close notice to one, however many paths reach CloseView.
    if (!told_) {
        told_ = true;
        XVTDialog::Set(closeCode_, "1");
    }
    Close();
}

long XVTViewFileDialog::HandleEvent(WINDOW win, EVENT* ev) {
    // E_CLOSE returns before the base handler, so the base class never sees it.
    if (ev->type == E_CLOSE) {
        CloseView();
        return 0;
    }
    XVTDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        FillList();
    } else if (ev->type == E_CONTROL) {
        int id = ev->v.ctl.id;
        if (id == 1 || id == 2) {
            CloseView();
        } else if (id == settingsId_) {
            if (GetOwner()) GetOwner()->ShowConfigLog(nullptr, nullptr);
        } else if (id == eraseId_) {
            EraseLog();
        }
    }
    return 0;
}

int XVTViewFileDialog::FetchPage(std::string& buffer, int first) {
    // A single item is reused for every exchange: before each send its value holds the first line
    // number asked for, and after the send it holds the answer.
    TransactionGroup group(txkind::Get);
    auto* item = new TransactionItem(txkind::Get, contentCode_, "");
    group.AddItem(item);
    int n = first;
    // Each page makes kExchangesPerPage requests, each asking from n and then moving n on by
    // kLinesPerExchange. For example, if kLinesPerExchange were 50 and first were 100, the
    // requests would ask from 100, 150, 200 and so on.
    for (int i = 0; i < kExchangesPerPage; ++i, n += kLinesPerExchange) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", n);
        item->SetValue(number);
        // A failed or refused exchange leaves the request in the item: it
        // must never be taken for lines of the log.
        if (SendGroup(&group) != rc::Ok || item->GetError() != rc::Ok) return rc::PastEnd;
        const char* answer = item->GetValue();
        size_t length = answer ? std::strlen(answer) : 0;
        // An answer of zero or one character marks the end of the log. Text appended by earlier
        // exchanges stays in the buffer and is still shown by the caller.
        if (length <= 1) return rc::PastEnd;
        // The buffer never grows past kPageRoom; the part of an answer beyond that is dropped.
        size_t room = kPageRoom > buffer.size() ? kPageRoom - buffer.size() : 0;
        buffer.append(answer, length < room ? length : room);
        // An answer without its last newline keeps its lines apart from the
        // next answer's.
        if (!buffer.empty() && buffer.back() != '\n' && buffer.size() < kPageRoom) buffer += '\n';
    }
    return rc::Ok;
}

void XVTViewFileDialog::AddRow(const std::string& row) {
    if (!list_ || list_->Count() >= kMaxRows) return;
    // Rows longer than kRowRoom − 1 characters are cut, and once kMaxRows rows are listed further
    // rows are dropped.
    list_->AddItem(row.size() < kRowRoom ? row.c_str() : row.substr(0, kRowRoom - 1).c_str(), 0);
}

int XVTViewFileDialog::LoadPage(int first) {
    std::string buffer;
    buffer.reserve(kPageRoom);
    int result = FetchPage(buffer, first);
    // Every line ended by a newline, empty ones too; a tail without one is
    // not shown.
    size_t start = 0;
    for (size_t nl = buffer.find('\n'); nl != std::string::npos; nl = buffer.find('\n', start)) {
        std::string line = buffer.substr(start, nl - start);
        // Each line is cut at its first embedded NUL, if it has one.
        line = line.substr(0, line.find('\0'));
        AddRow(line);
        start = nl + 1;
    }
    return result;
}

int XVTViewFileDialog::LoadRows(int first, std::string (*format)(const std::string& line)) {
    std::string buffer;
    buffer.reserve(kPageRoom);
    int result = FetchPage(buffer, first);
    size_t start = 0;
    // Unlike LoadPage, this keeps a final line that has no newline, skips empty lines and passes
    // each line through format.
    while (start < buffer.size()) {
        size_t nl = buffer.find('\n', start);
        size_t end = nl == std::string::npos ? buffer.size() : nl;
        if (end > start) AddRow(format(buffer.substr(start, end - start)));
        start = end + 1;
    }
    return result;
}

int XVTViewFileDialog::FillList() {
    list_ = std::make_unique<QorListBoxControl>(this, ListId, 0, CtlServerValue);
    list_->SetTextRoom(kRowRoom);
    // Stops at the first page that is not Ok, whether it reached the end of the log or failed, or
    // once kMaxRows rows are listed; the rows of that last page are already added. first moves on
    // by kLinesPerPage each time.
    for (int first = 0; LoadPage(first) == rc::Ok && Rows() < kMaxRows; first += kLinesPerPage) {
    }
    // Selected once, when every page is in: a selection per page would
    // make a kit that redraws its whole list on each selection quadratic.
    list_->SelectLast();
    return rc::Ok;
}

int XVTViewFileDialog::TextWidth(const char* text, int length) {
    // The measuring window is made once, on first use, as a 1×1 child of the task window; it is
    // reused after that and destroyed in the destructor.
    if (!measure_) {
        RCT r;
        xvt_rect_set(&r, 0, 0, 1, 1);
        WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
        measure_ = xvt_win_create(W_PLAIN, &r, "", 0, task, 0x810, 0, MeasureWindowHandler, nullptr);
        FONT_ID font = xvt_dwin_get_font(measure_);
        xvt_dwin_set_font(measure_, font);
        xvt_font_destroy(font);
    }
    return xvt_dwin_get_text_width(measure_, text, length);
}

void XVTViewFileDialog::PlaceHeadings(const char* const* templates, int count, const char* gap) {
    WINDOW dlg = GetWindow();
    RCT head{0, 0, 0, 0}, list{0, 0, 0, 0};
    xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, FirstHeading), &head);
    xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, ListId), &list);
    int h = head.bottom - head.top;
    int left = list.left + 3;
    for (int i = 0; i < count; ++i) {
        int right;
        // The last heading, or any heading with a null template, stretches to the list's right
        // edge. Every other heading is as wide as its template plus gap, and each starts where the
        // previous one ended, beginning 3 pixels inside the list. Example: with the list's left at
        // 10 and a measured width of 40, the first heading spans 13 to 53 and the next starts at
        // 53.
        if (i == count - 1 || !templates[i]) {
            right = list.right;
        } else {
            std::string t = templates[i];
            t += gap;
            right = left + TextWidth(t.c_str(), -1);
        }
        RCT r;
        xvt_rect_set(&r, static_cast<short>(list.top - h), static_cast<short>(left), list.top,
                     static_cast<short>(right));
        xvt_vobj_move(xvt_win_get_ctl(dlg, FirstHeading + i), &r);
        left = right;
    }
}

int XVTViewFileDialog::ConfirmErase(const char* what) {
    ASK_RESPONSE answer = xvt_dm_post_ask("Cancel", "Erase", nullptr,
                                          "This will erase the entire %s.  You will not be able to recover it.", what);
    // RESP_2 is the second button, "Erase"; Cancel or any other answer gives 0.
    return answer == RESP_2 ? 1 : 0;
}

void XVTViewFileDialog::Erase(const char* what, int code) {
    if (!ConfirmErase(what)) return;
    // An empty value under the log's code asks the server to erase it; the list is cleared
    // whatever Set returns.
    XVTDialog::Set(code, "");
    if (list_) list_->Clear();
}
