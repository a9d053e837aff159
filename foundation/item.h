// One cached key of the configuration: its value and the key table's default.
#pragma once

#include "foundation/obj.h"

#include <cstddef>

class TAttribute;

class Item : public Obj {
public:
    Item(const char* name, const char* value, const char* defaultValue);
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    ~Item() override;

    const char* GetName() const;
    const char* GetRawValue() const;
    const char* GetDefault() const { return default_; }
    void SetValue(const char* value);
    void SetDefault(const char* defaultValue);
    // 0 with the value when it is not empty, else 44 with the default, else
    // 4 (nothing written). Writes at most size bytes.
    int GetValue(char* out, size_t size) const;

private:
    TAttribute* pair_;
    char* default_ = nullptr;
};
