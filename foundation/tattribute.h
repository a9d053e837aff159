// A name text paired with a value text.
#pragma once

#include "foundation/obj.h"

class TAttribute : public Obj {
public:
    TAttribute(const char* name, const char* value);
    TAttribute(const TAttribute& other);
    TAttribute& operator=(const TAttribute&) = delete;
    ~TAttribute() override;

    int ClassId() const override { return classid::TAttribute; }
    bool IsEqual(const Obj* other) const override; // names and values equal

    const char* GetName() const { return name_; }
    const char* GetValue() const { return value_; }
    void SetValue(const char* value);
    bool IsSameName(const Obj* other) const;

private:
    char* name_;
    char* value_;
};
