/*
 * A component owns a copy of its name and a List of the Items it creates, and the destructor
 * deletes every item before the list. Lookups compare names without case and stop at the first
 * match, so a twin added later with AddItem stays hidden behind the earlier one.
 */
#include "foundation/component.h"

#include "foundation/item.h"
#include "foundation/list.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

Component::Component(const char* name) : name_(strdup(name ? name : "")), items_(new List) {}

Component::~Component() {
    items_->ClearAndDelete();
    delete items_;
    free(name_);
}

int Component::AddItem(const char* name, const char* value) {
    items_->Append(new Item(name, value, nullptr));
    return rc::Ok;
}

Item* Component::FindItem(const char* name) const {
    if (!name) return nullptr;
    for (Node* n = items_->GetHead(); n; n = n->GetNext()) {
        Item* item = static_cast<Item*>(n->GetData());
        if (item->GetName() && strcasecmp(item->GetName(), name) == 0) return item;
    }
    return nullptr;
}

int Component::SetItem(const char* name, const char* value, const char* defaultValue) {
    Item* item = FindItem(name);
    if (!item) {
        items_->Append(new Item(name, value, defaultValue));
        return rc::Ok;
    }
    if (value) item->SetValue(value);
    if (defaultValue) item->SetDefault(defaultValue);
    return rc::Ok;
}

int Component::GetItemValue(const char* name, char* out, size_t size) const {
    const Item* item = FindItem(name);
    if (!item) return rc::NotCached;
    // The buffer is emptied first, so it holds an empty text if the item's GetValue leaves it
    // untouched.
    if (out && size > 0) out[0] = '\0';
    return item->GetValue(out, size);
}
