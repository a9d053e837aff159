// An editor of the named entries of a server object (the users, the pager
// services): the entries in a list control, the edits of each entry in one
// pending item of the object keyed by the entry's name, and its values read
// from the server by the name the server knows (the old one while a rename
// waits for OK). Codes that belong to no entry are plain pending items.
#pragma once

#include "client/dialogs/xvtlistdialog.h"

#include <string>

class QorListBoxControl;

class XVTNamedEntryDialog : public XVTListBasedDialog {
public:
    struct Codes {
        int object;   // the server object
        int name;     // its key attribute: the entry's name
        int previous; // the name the server knows, kept by a rename
        int rename;   // a Set of this code renames the selected entry
    };

    XVTNamedEntryDialog(DialogOwner* owner, int resId, TransactionGroup* pending,
                        XVTListBasedDialog* parent, const Codes& codes);

    int Set(int code, const char* value) override;
    int Get(int code, char* out, size_t size) override;
    int MatchesItem(int code, TransactionItem* item) override;

    // Whether the code is a value of one entry.
    virtual bool IsPerEntry(int code) const = 0;

protected:
    // The list control of the entries, made by the editor on E_CREATE.
    void SetEntryList(QorListBoxControl* list) { entries_ = list; }
    bool Selected(std::string& name) const;
    TransactionItem* SelectedItem();
    // Every control but the list shows the selected entry: its pending
    // value, else the server's.
    void ShowEntryValues();
    // Gives the selected entry the name, in the list and in its pending
    // item: 0 (*renamed false when nothing is selected or the name is the
    // same), 3 when another entry has the name (any case), or the Set's
    // error.
    int RenameSelected(const char* name, bool* renamed);

private:
    Codes codes_;
    QorListBoxControl* entries_ = nullptr;
};
