// One entry of a list control: the value it stands for, the text shown, and
// its position in the kit list.
#pragma once

#include "foundation/obj.h"

#include <string>

class QorListBoxControl;

class QorListObj : public Obj {
public:
    QorListObj(QorListBoxControl* list, const char* value, const char* shown, int index);

    const char* GetText() const { return value_.c_str(); }
    const char* GetDisplay() const { return shown_.c_str(); }
    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    // A new value, shown in place of the old entry at the same position (a
    // selected entry stays selected).
    void SetText(const char* text);

private:
    QorListBoxControl* list_;
    std::string value_;
    std::string shown_;
    int index_;
};
