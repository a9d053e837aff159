// A log viewer: on creation it pages through one of the server's logs,
// five lines per exchange, fills a list with every line and places the
// column headings above it. Buttons close it (telling the server), open
// the log settings and erase the log.
#pragma once

#include "client/dialogs/xvtdialog.h"

#include <memory>
#include <string>

class QorListBoxControl;

class XVTViewFileDialog : public XVTDialog {
public:
    // A page: six exchanges of five lines.
    static constexpr int kExchangesPerPage = 6;
    static constexpr int kLinesPerExchange = 5;
    static constexpr int kLinesPerPage = kExchangesPerPage * kLinesPerExchange;
    // Text kept of one page.
    static constexpr size_t kPageRoom = 7500;
    // Longest row shown.
    static constexpr size_t kRowRoom = 256;
    // Most rows read: a server that never ends its log stops here.
    static constexpr int kMaxRows = 20000;
    enum : int { ListId = 4, FirstHeading = 6 };

    XVTViewFileDialog(DialogOwner* owner, int resId, int contentCode, int closeCode, int settingsId, int eraseId);
    ~XVTViewFileDialog() override;

    long HandleEvent(WINDOW win, EVENT* ev) override;

    // Fetches page N and adds its lines: FetchPage's result. FillList
    // selects the last row once every page is in.
    virtual int LoadPage(int first);
    // Width in pixels of the first length characters (-1: all).
    virtual int TextWidth(const char* text, int length);
    // Makes the list and loads pages until one ends the log.
    virtual int FillList();
    // Six exchanges from line `first` into buffer: 0, or 69 once the log
    // has ended, an exchange failed or an answer was empty.
    virtual int FetchPage(std::string& buffer, int first);
    // The user's answer to erasing: 1 for "Erase".
    virtual int ConfirmErase(const char* what);
    virtual int EraseLog() { return rc::Ok; }

    QorListBoxControl* GetList() const { return list_.get(); }
    int Rows() const;

protected:
    // Adds one row (cut to kRowRoom) unless the list is full.
    void AddRow(const std::string& row);
    // Fetches page N and adds a row, as format makes it, for each of its
    // lines that is not empty: FetchPage's result.
    int LoadRows(int first, std::string (*format)(const std::string& line));
    // Moves the heading controls over the list's columns, each as wide as
    // its template followed by gap (what separates the fields of a row);
    // the last reaches the list's right edge.
    void PlaceHeadings(const char* const* templates, int count, const char* gap);
    // Asks the server to erase (code) after the user agreed; clears the list.
    void Erase(const char* what, int code);
    // Closes and tells the server, once.
    void CloseView();

private:
    std::unique_ptr<QorListBoxControl> list_;
    WINDOW measure_ = NULL_WIN;
    int contentCode_;
    int closeCode_;
    int settingsId_;
    int eraseId_;
    bool told_ = false;
};
