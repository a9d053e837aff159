// The server chooser (resource 7): the servers discovery has found, kept up
// to date while the dialog is open. OK (or a double click) connects to the
// chosen one through the owner.
#pragma once

#include "client/dialogs/xvtdialog.h"

#include <string>

class QorListBoxControl;

class XVTSelectServerDialog : public XVTDialog {
public:
    enum : int { ServerHost = 2001, ServerFound = 7025, ServerGone = 7026, ServerChanged = 7027 };
    static constexpr char kPlaceholder[] = "Searching for Pelorin servers on the network...";

    XVTSelectServerDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}
    ~XVTSelectServerDialog() override;

    long HandleEvent(WINDOW win, EVENT* ev) override;
    // 7025 adds a server (the placeholder goes first), 7026 removes the
    // entry of its host, 7027 replaces that entry's text in place.
    int Update(Event* event) override;

    // The host of an entry text: from its third character up to the first
    // blank.
    static std::string HostOf(const char* text);

private:
    void Choose();
    void Unsubscribe();

    QorListBoxControl* list_ = nullptr;
    bool busy_ = false;
    bool placeholderGone_ = false;
    bool subscribed_ = false;
};
