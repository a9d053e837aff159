// A dialog that edits the items of a pending change group instead of the
// server: opened from another dialog, it reads values from the pending
// group (or its parent) and hands its changes to the parent, which sends
// them on its own OK. Without a pending group it is a plain dialog.
#pragma once

#include "client/dialogs/xvtdialog.h"

class TransactionItem;
class Attribute;

class XVTListBasedDialog : public XVTDialog {
public:
    // pending and parent are not owned; both may be null.
    XVTListBasedDialog(DialogOwner* owner, int resId, TransactionGroup* pending, XVTListBasedDialog* parent);

    // The parent's; 0 without effect when there is none.
    int Set(int code, const char* value) override;
    int Get(int code, char* out, size_t size) override;
    int LoadValues() override;
    // Sends nothing once a list went unread (ReadServerList).
    int ApplyChanges() override;
    long HandleEvent(WINDOW win, EVENT* ev) override;
    int SendGroup(TransactionGroup* group) override { return XVTDialog::SendGroup(group); }
    int Transact(TransactionGroup* group) override { return XVTDialog::Transact(group); }

    // Whether the pending item holds the code: the parent decides; 0
    // without a parent.
    virtual int MatchesItem(int code, TransactionItem* item);
    // The pending value of a code: the attribute of that code of the first
    // matching item (null when the item is the code's own); the item goes
    // into *itemOut when asked.
    virtual Attribute* FindPending(int code, TransactionItem** itemOut);
    // Puts the value where the pending group already holds the code (its
    // attribute, or the item that is the code's own): true when it did. The
    // matching item, if any, goes into *itemOut either way.
    bool SetPending(int code, const char* value, TransactionItem** itemOut);

    TransactionGroup* GetPending() const { return pending_; }
    XVTListBasedDialog* GetParent() const { return parent_; }

    // Reads one of the server's lists (its users, pager services, events)
    // through the owner: the read's result. A list the server did not give
    // is shown empty, and that is no list of the server's: the dialog says
    // once that the server did not answer, and its OK sends nothing.
    int ReadServerList(int code, char* out, size_t size);
    // False once a list of this opening of the dialog went unread.
    bool ListsLoaded() const { return listsLoaded_; }

private:
    TransactionGroup* pending_;
    XVTListBasedDialog* parent_;
    bool listsLoaded_ = true;
};
