/*
 * Implements a dialog that edits a pending change group. A control's value comes from the group's
 * matching item, else from the parent dialog, else from the owner. Its changes go to the parent,
 * or the whole pending group is sent when there is no parent. A failed server list read marks the
 * opening as not loaded, and ApplyChanges then sends nothing until the next E_CREATE.
 */
#include "client/dialogs/xvtlistdialog.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/xvtcontrol.h"
#include "comm/request/transact.h"
#include "foundation/event.h"

#include <cstring>

namespace {
// Room of a value read from the parent or the owner.
constexpr size_t kRoom = 128;
} // namespace

XVTListBasedDialog::XVTListBasedDialog(DialogOwner* owner, int resId, TransactionGroup* pending,
                                       XVTListBasedDialog* parent)
    : XVTDialog(owner, resId), pending_(pending), parent_(parent) {}

// Without a parent, both Set and Get return 0 and do nothing, and Get leaves out unchanged.
int XVTListBasedDialog::Set(int code, const char* value) { return parent_ ? parent_->Set(code, value) : rc::Ok; }

int XVTListBasedDialog::Get(int code, char* out, size_t size) {
    return parent_ ? parent_->Get(code, out, size) : rc::Ok;
}

long XVTListBasedDialog::HandleEvent(WINDOW win, EVENT* ev) {
    // Each opening loads its lists afresh.
    if (ev && ev->type == E_CREATE) listsLoaded_ = true;
    return XVTDialog::HandleEvent(win, ev);
}

int XVTListBasedDialog::ReadServerList(int code, char* out, size_t size) {
    // The buffer is cleared first, so the caller sees an empty list even when the owner writes
    // nothing.
    if (out && size) out[0] = '\0';
    int result = GetOwner() ? GetOwner()->Get(code, out, size) : rc::NotAvailable;
    if (result == rc::Ok) return result;
    // Whatever a failed read left behind is not the server's list.
    if (out && size) out[0] = '\0';
    // The message is shown only on the first failed read of an opening, since listsLoaded_ stays
    // true until then.
    if (listsLoaded_)
        xvt_dm_post_error("The server did not answer.\nThe list shown empty was not loaded; OK sends "
                          "nothing.");
    listsLoaded_ = false;
    return result;
}

int XVTListBasedDialog::MatchesItem(int code, TransactionItem* item) {
    return parent_ ? parent_->MatchesItem(code, item) : 0;
}

Attribute* XVTListBasedDialog::FindPending(int code, TransactionItem** itemOut) {
    if (!pending_) return nullptr;
    List* items = pending_->GetItemList();
    for (Node* n = items ? items->GetHead() : nullptr; n; n = n->GetNext()) {
        auto* item = static_cast<TransactionItem*>(n->GetData());
        // Only the first item the parent matches is examined; later items are never searched, even
        // when the code is not among its attributes.
        if (!item || !MatchesItem(code, item)) continue;
        if (itemOut) *itemOut = item;
        // The item is the code's own, so the result is null, with the item already in *itemOut for
        // the caller to read its value.
        if (item->GetCode() == code) return nullptr;
        List* attributes = item->GetAttributeList();
        for (Node* a = attributes ? attributes->GetHead() : nullptr; a; a = a->GetNext()) {
            auto* attribute = static_cast<Attribute*>(a->GetData());
            if (attribute && attribute->GetCode() == code) return attribute;
        }
        return nullptr;
    }
    return nullptr;
}

bool XVTListBasedDialog::SetPending(int code, const char* value, TransactionItem** itemOut) {
    TransactionItem* item = nullptr;
    Attribute* attribute = FindPending(code, &item);
    if (itemOut) *itemOut = item;
    if (attribute) {
        attribute->SetValue(value ? value : "");
        return true;
    }
    // This branch is reached when the item's own code matches; the value is passed as given, while
    // an attribute gets an empty string for null.
    if (item && item->GetCode() == code) {
        item->SetValue(value);
        return true;
    }
    return false;
}

int XVTListBasedDialog::LoadValues() {
    if (!pending_) return XVTDialog::LoadValues();
    for (XVTControl* c = FirstControl(); c; c = NextControl()) {
        int code = c->GetCode();
        if (code == 0) continue;
        char value[kRoom] = "";
        TransactionItem* item = nullptr;
        Attribute* attribute = FindPending(code, &item);
        if (attribute) {
            dlgtext::Copy(value, sizeof value, attribute->GetValue());
        } else if (item && item->GetCode() == code) {
            dlgtext::Copy(value, sizeof value, item->GetValue());
        } else if (parent_) {
            parent_->Get(code, value, sizeof value);
            // The parent's "NoDefault" is shown as an empty field.
            if (std::strcmp(value, "NoDefault") == 0) value[0] = '\0';
        } else if (GetOwner()) {
            GetOwner()->Get(code, value, sizeof value);
        }
        // Every control with a code gets an Event, and it is empty when no source gave a value.
        Event event(code, value);
        Update(&event);
    }
    return rc::Ok;
}

int XVTListBasedDialog::ApplyChanges() {
    // What was edited over a list never loaded is no change of the server's.
    if (!listsLoaded_) return rc::Ok;
    if (!pending_) return XVTDialog::ApplyChanges();
    if (parent_) {
        xvt_scr_set_busy_cursor();
        for (XVTControl* c = FirstControl(); c; c = NextControl()) {
            int flags = c->GetFlags();
            // Display-only and local values are not handed to the parent.
            if (!c->IsEnabled() || !c->IsChanged() || !(flags & CtlServerValue) || (flags & CtlDisplayOnly)) continue;
            char value[kRoom] = "";
            c->GetValue(value, sizeof value);
            parent_->Set(c->GetCode(), value);
        }
        return rc::Ok;
    }
    // With no parent, the whole pending group is checked and sent, not only what this dialog
    // changed.
    return Transact(pending_);
}
