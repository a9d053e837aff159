// An int code paired with a value text; equal when the codes are equal.
#pragma once

#include "foundation/obj.h"

class Attribute : public Obj {
public:
    Attribute(int code, const char* value);
    Attribute(int code, int value);
    Attribute(const Attribute& other);
    Attribute& operator=(const Attribute& other);
    ~Attribute() override;

    int ClassId() const override { return classid::Attribute; }
    bool IsEqual(const Obj* other) const override;

    int GetCode() const { return code_; }
    const char* GetValue() const { return value_; }
    void SetCode(int code) { code_ = code; }
    int SetValue(const char* value); // 4 for a null text
    int SetValue(int value);

private:
    char* value_ = nullptr;
    int code_;
};
