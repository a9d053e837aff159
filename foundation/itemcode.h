// One row of the configuration key table as handed out by the look-ups.
#pragma once

#include "foundation/obj.h"

class ItemCode : public Obj {
public:
    ItemCode(int code, const char* section, const char* key, const char* defaultValue);
    explicit ItemCode(int code);
    ItemCode(const ItemCode&) = delete;
    ItemCode& operator=(const ItemCode&) = delete;
    ~ItemCode() override;

    int ClassId() const override { return classid::ItemCode; }
    // Same code, section and key (case counts); null texts equal only null.
    bool IsEqual(const Obj* other) const override;

    int GetCode() const { return code_; }
    const char* GetSection() const { return section_; }
    const char* GetKey() const { return key_; }
    const char* GetDefault() const { return default_; }

private:
    int code_;
    char* section_ = nullptr;
    char* key_ = nullptr;
    char* default_ = nullptr;
};
