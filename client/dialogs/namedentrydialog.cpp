/*
 * Edits the named entries of a list, collecting changes in the pending group as object items keyed
 * by name. Per-entry codes are read by a one-item query naming the selected entry and written to
 * its pending item, which is made on demand; other codes go to the owner or to plain set items. A
 * rename rekeys the item and keeps the first name under codes_.previous.
 */
#include "client/dialogs/namedentrydialog.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/listbox.h"
#include "client/dialogs/listobj.h"
#include "client/dialogs/pendingedit.h"
#include "client/dialogs/xvtcontrol.h"
#include "comm/request/transact.h"
#include "foundation/attribute.h"

namespace {
// Room of a value read for one control.
constexpr size_t kValueRoom = 128;
} // namespace

XVTNamedEntryDialog::XVTNamedEntryDialog(DialogOwner* owner, int resId, TransactionGroup* pending,
                                         XVTListBasedDialog* parent, const Codes& codes)
    : XVTListBasedDialog(owner, resId, pending, parent), codes_(codes) {}

bool XVTNamedEntryDialog::Selected(std::string& name) const {
    return pendingedit::SelectedValue(entries_, name);
}

TransactionItem* XVTNamedEntryDialog::SelectedItem() {
    std::string name;
    if (!Selected(name)) return nullptr;
    return pendingedit::FindEntry(GetPending(), codes_.object, codes_.name, name.c_str());
}

int XVTNamedEntryDialog::MatchesItem(int code, TransactionItem* item) {
    if (!item) return 0;
    // A code that is not per entry matches any item of that code; a per-entry code matches only
    // the selected entry's object item.
    if (!IsPerEntry(code)) return item->GetCode() == code;
    std::string name;
    if (item->GetCode() != codes_.object || !Selected(name)) return 0;
    Attribute* key = pendingedit::FindAttribute(item, codes_.name);
    return key && dlgtext::SameText(key->GetValue(), name.c_str());
}

int XVTNamedEntryDialog::Get(int code, char* out, size_t size) {
    // The buffer is emptied first, so a failure here leaves it blank.
    if (out && size) out[0] = '\0';
    std::string name;
    if (code == codes_.name) {
        if (!Selected(name)) return rc::NullArgument;
        return dlgtext::Copy(out, size, name.c_str());
    }
    if (!GetOwner()) return rc::NullName;
    if (!IsPerEntry(code)) return GetOwner()->Get(code, out, size);
    // Without a selected entry there is nothing to ask about.
    if (!Selected(name)) return rc::NullArgument;
    // An entry renamed before OK is still known to the server by its old name.
    Attribute* previous = pendingedit::FindAttribute(SelectedItem(), codes_.previous);
    if (previous) name = previous->GetValue();
    TransactionGroup query(txkind::Query);
    auto* item = new TransactionItem(txkind::Query, codes_.object, nullptr);
    item->AddAttribute(codes_.name, name.c_str());
    // The answer is read back from this same item after the send.
    item->AddAttribute(code, "");
    query.AddItem(item);
    int result = SendGroup(&query);
    Attribute* answer = pendingedit::FindAttribute(item, code);
    // The answer is copied only on success, so a failed query returns its result with a blank
    // buffer.
    if (result == rc::Ok && answer) dlgtext::Copy(out, size, answer->GetValue());
    return result;
}

int XVTNamedEntryDialog::Set(int code, const char* value) {
    TransactionGroup* pending = GetPending();
    if (!pending) return rc::NullArgument;
    std::string name;
    if (code == codes_.rename) {
        if (!Selected(name)) return rc::NullArgument;
        TransactionItem* item = SelectedItem();
        if (!item) item = pendingedit::AddEntry(pending, codes_.object, codes_.name, name.c_str());
        Attribute* key = pendingedit::FindAttribute(item, codes_.name);
        if (!key) return rc::NullName;
        // Only the first rename records the previous name: renaming A to B and then to C keeps A,
        // the name the server knows.
        if (!pendingedit::FindAttribute(item, codes_.previous))
            item->AddAttribute(codes_.previous, key->GetValue());
        key->SetValue(value ? value : "");
        return rc::Ok;
    }
    TransactionItem* item = nullptr;
    if (SetPending(code, value, &item)) return rc::Ok;
    if (IsPerEntry(code)) {
        // Never a pending item for an entry nobody selected.
        if (!Selected(name)) return rc::NullArgument;
        if (!item) item = pendingedit::AddEntry(pending, codes_.object, codes_.name, name.c_str());
        // The name code is the item's key, set when the item is made, so it is not added a second
        // time.
        if (code != codes_.name) item->AddAttribute(code, value ? value : "");
        return rc::Ok;
    }
    auto* added = new TransactionItem(txkind::Set, code, value);
    int result = pending->AddItem(added);
    if (result != rc::Ok) delete added;
    return result;
}

void XVTNamedEntryDialog::ShowEntryValues() {
    xvt_scr_set_busy_cursor();
    for (XVTControl* c = FirstControl(); c; c = NextControl()) {
        if (c == entries_) continue;
        char value[kValueRoom] = "";
        TransactionItem* item = nullptr;
        // A pending value wins over the server's, so the controls show edits not yet sent.
        Attribute* attribute = FindPending(c->GetCode(), &item);
        if (attribute)
            dlgtext::Copy(value, sizeof value, attribute->GetValue());
        else
            Get(c->GetCode(), value, sizeof value);
        c->SetValue(value);
        // Marked unchanged because this value came from the server or the pending group, not from
        // the user.
        c->SetChanged(0);
    }
}

int XVTNamedEntryDialog::RenameSelected(const char* name, bool* renamed) {
    *renamed = false;
    if (!name) return rc::NullArgument;
    std::string selected;
    bool has = Selected(selected);
    // Renaming to the current name does nothing, and a name another entry already has is refused,
    // even when none is selected.
    if (has && selected == name) return rc::Ok;
    if (pendingedit::Listed(entries_, name)) return rc::AlreadyExists;
    if (!has) return rc::Ok;
    int result = Set(codes_.rename, name);
    if (result != rc::Ok) return result;
    QorListObj* entry = entries_->GetSelectedItem();
    // The list entry is renamed in place only after the pending rename succeeded.
    if (entry) entry->SetText(name);
    *renamed = true;
    return rc::Ok;
}
