// One cached section of the configuration with its keys in file order.
#pragma once

#include "foundation/obj.h"

#include <cstddef>

class Item;
class List;

class Component : public Obj {
public:
    explicit Component(const char* name);
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() override;

    const char* GetName() const { return name_; }
    const List* GetItems() const { return items_; }
    // Appends without looking for a twin.
    int AddItem(const char* name, const char* value);
    // Updates the first item of that name (no case): a non-null value or
    // default replaces the old one; appends a new item when none exists.
    int SetItem(const char* name, const char* value, const char* defaultValue);
    Item* FindItem(const char* name) const;
    // 43 when no item has that name, else the item's GetValue result.
    int GetItemValue(const char* name, char* out, size_t size) const;

private:
    char* name_;
    List* items_;
};
