// A value travelling through the observer chain: code, value text, extras and
// a process-wide sequence number.
#pragma once

#include "foundation/attribute.h"
#include "foundation/list.h"

class Event : public Obj {
public:
    Event(int code, const char* value);
    Event(int code, int value);
    Event(const Event& other); // keeps the sequence number
    Event& operator=(const Event&) = delete;
    ~Event() override;

    int ClassId() const override { return classid::Event; }
    bool IsEqual(const Obj* other) const override; // same code

    int GetCode() const { return attribute_.GetCode(); }
    const char* GetValue() const { return attribute_.GetValue(); }
    int GetSequence() const { return sequence_; }
    Attribute* GetAttribute() { return &attribute_; }
    List* GetExtras() const { return extras_; }

    void SetCode(int code) { attribute_.SetCode(code); }
    int SetValue(const char* value); // 4 for null
    int SetValue(int value);

    const char* GetExtra(int code) const;
    int SetExtra(int code, const char* value);
    int SetExtra(int code, int value);
    void AddExtra(int code, const char* value);
    void AddExtra(int code, float value);
    void AddExtraAttribute(Attribute* attribute); // takes ownership

private:
    Attribute* FindExtra(int code) const;

    int sequence_;
    Attribute attribute_;
    List* extras_;
};
