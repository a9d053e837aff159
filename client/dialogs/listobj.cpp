/*
 * Holds an entry's value, its shown text and its kit row, which SetText replaces in place.
 */
#include "client/dialogs/listobj.h"

#include "client/dialogs/listbox.h"

QorListObj::QorListObj(QorListBoxControl* list, const char* value, const char* shown, int index)
    : list_(list), value_(value ? value : ""), shown_(shown ? shown : ""), index_(index) {}

void QorListObj::SetText(const char* text) {
    value_ = text ? text : "";
    // The value is only cut to the list's room, not translated as in AddItem.
    shown_ = list_ ? list_->Bound(value_) : value_;
    WINDOW win = list_ ? list_->GetVobj() : NULL_WIN;
    bool selected = xvt_list_get_sel_index(win) == index_;
    xvt_list_rem(win, index_);
    xvt_list_add(win, index_, shown_.c_str());
    if (selected) xvt_list_set_sel(win, index_, TRUE);
}
