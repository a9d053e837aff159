// An object owning one heap copy of a text.
#pragma once

#include "foundation/obj.h"

class QorString : public Obj {
public:
    explicit QorString(const char* text);
    QorString(const QorString& other);
    QorString& operator=(const QorString&) = delete;
    ~QorString() override;

    int ClassId() const override { return classid::QorString; }
    bool IsEqual(const Obj* other) const override;
    virtual const char* GetString() const { return text_; }

private:
    char* text_;
};
