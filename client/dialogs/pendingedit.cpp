/*
 * Work on the items of a pending change group. An entry's item is found by its object code and by
 * a key attribute compared without regard to case, and its attributes are then replaced or added.
 * Items can be appended, unlinked and freed, or copied. List-control helpers join the entry texts
 * for the server, test whether a name is listed, and choose which edit buttons a typed name
 * allows.
 */
#include "client/dialogs/pendingedit.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/listbox.h"
#include "client/dialogs/listobj.h"
#include "comm/request/transact.h"
#include "foundation/attribute.h"
#include "foundation/list.h"

namespace pendingedit {

Attribute* FindAttribute(TransactionItem* item, int code) {
    List* attributes = item ? item->GetAttributeList() : nullptr;
    for (Node* n = attributes ? attributes->GetHead() : nullptr; n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        if (a && a->GetCode() == code) return a;
    }
    return nullptr;
}

TransactionItem* FindEntry(TransactionGroup* group, int objectCode, int keyCode, const char* name) {
    List* items = group ? group->GetItemList() : nullptr;
    // A null name finds nothing. Items of other objects are passed over, and the first match in
    // group order is returned.
    if (!name) return nullptr;
    for (Node* n = items ? items->GetHead() : nullptr; n; n = n->GetNext()) {
        auto* item = static_cast<TransactionItem*>(n->GetData());
        if (!item || item->GetCode() != objectCode) continue;
        Attribute* key = FindAttribute(item, keyCode);
        if (key && dlgtext::SameText(key->GetValue(), name)) return item;
    }
    return nullptr;
}

void SetAttribute(TransactionItem* item, int code, const char* value) {
    if (!item) return;
    Attribute* a = FindAttribute(item, code);
    if (a)
        a->SetValue(value ? value : "");
    else
        item->AddAttribute(code, value ? value : "");
}

TransactionItem* AddEntry(TransactionGroup* group, int objectCode, int keyCode, const char* name) {
    if (!group) return nullptr;
    auto* item = new TransactionItem(txkind::Change, objectCode, nullptr);
    item->AddAttribute(keyCode, name ? name : "");
    // An item the group refuses is deleted here and null is returned, so the caller never holds an
    // unlinked item.
    if (group->AddItem(item) != rc::Ok) {
        delete item;
        return nullptr;
    }
    return item;
}

void RemoveItem(TransactionGroup* group, TransactionItem* item) {
    List* items = group ? group->GetItemList() : nullptr;
    for (Node* n = items ? items->GetHead() : nullptr; n; n = n->GetNext()) {
        // Only the node holding that very pointer is unlinked. An item not in the group is left
        // alone and is not deleted.
        if (n->GetData() != item) continue;
        items->RemoveNode(n);
        delete item;
        return;
    }
}

TransactionItem* CloneItem(TransactionItem* item) {
    if (!item) return nullptr;
    auto* copy = new TransactionItem(item->GetKind(), item->GetCode(), item->GetValue());
    List* attributes = item->GetAttributeList();
    for (Node* n = attributes ? attributes->GetHead() : nullptr; n; n = n->GetNext()) {
        auto* a = static_cast<Attribute*>(n->GetData());
        // The copy keeps the kind, code, value and attribute order. Null attribute slots are left
        // out.
        if (a) copy->AddAttribute(a->GetCode(), a->GetValue());
    }
    return copy;
}

std::string JoinEntries(QorListBoxControl* list, size_t room) {
    std::string joined;
    if (!list) return joined;
    for (QorListObj* e = list->FirstItem(); e; e = list->NextItem()) {
        std::string name = e->GetText();
        size_t extra = name.size() + (joined.empty() ? 0 : 1);
        // Joining stops at the first entry that does not fit, even if a later one would. With room
        // 5 and "ab", "cd", "e", the result is "ab,cd": adding ",e" would make 7.
        if (joined.size() + extra > room) break;
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    return joined;
}

bool Listed(QorListBoxControl* list, const char* name) {
    if (!list || !name) return false;
    for (QorListObj* e = list->FirstItem(); e; e = list->NextItem())
        if (dlgtext::SameText(e->GetText(), name)) return true;
    return false;
}

bool SelectedValue(QorListBoxControl* list, std::string& out) {
    QorListObj* entry = list ? list->GetSelectedItem() : nullptr;
    if (!entry) return false;
    out = entry->GetText();
    return true;
}

Buttons ButtonsFor(const std::string& name, bool hasSelection, const std::string& selected) {
    // No name allows nothing, no selection allows only add, a different name allows add and
    // rename, and the selected name itself allows only delete.
    if (name.empty()) return {false, false, false};
    if (!hasSelection) return {true, false, false};
    if (name != selected) return {true, true, false};
    return {false, false, true};
}

} // namespace pendingedit
