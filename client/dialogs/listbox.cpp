/*
 * Holds one entry per kit row, in kit order, with each entry's index equal to its row; a removal
 * shifts later indexes down to keep that so. Rows show Translate's result cut by Bound, while
 * lookups by value go through the stored value. A value set before its entry exists is kept and
 * selected when AddItem adds it.
 */
#include "client/dialogs/listbox.h"

#include "client/dialogs/dlgtext.h"

#include <cstring>

QorListBoxControl::QorListBoxControl(XVTDialog* dialog, int id, int code, int flags)
    : XVTControl(dialog, id, code, flags) {}

QorListBoxControl::~QorListBoxControl() = default;

std::string QorListBoxControl::Bound(const std::string& text) const {
    // A text must leave room for a terminator: with room 128, a 128-character text keeps its first
    // 127.
    return text.size() < room_ ? text : text.substr(0, room_ - 1);
}

std::string QorListBoxControl::Translate(const char* text) const {
    if (!text) return std::string();
    // The value side is searched first, then the shown side; each scan stops at the first empty
    // text, so pairs after an empty one never match. "L" gives "Low" and "Low" gives "L"; an
    // unpaired text comes back as is.
    for (const auto& p : pairs_) {
        if (p.first.empty()) break;
        if (dlgtext::SameText(p.first.c_str(), text, kTextRoom)) return p.second;
    }
    for (const auto& p : pairs_) {
        if (p.second.empty()) break;
        if (dlgtext::SameText(p.second.c_str(), text, kTextRoom)) return p.first;
    }
    return text;
}

int QorListBoxControl::AddPair(const char* value, const char* shown) {
    // Once the table is full, later pairs are refused with ListFull and earlier ones stay.
    if (pairs_.size() >= static_cast<size_t>(kMaxPairs)) return rc::ListFull;
    std::string v = value ? value : "", s = shown ? shown : "";
    if (v.size() >= kTextRoom) v.resize(kTextRoom - 1);
    if (s.size() >= kTextRoom) s.resize(kTextRoom - 1);
    pairs_.emplace_back(v, s);
    return rc::Ok;
}

int QorListBoxControl::AddItem(const char* text, int select) {
    if (!text) return rc::Ok;
    int index = static_cast<int>(entries_.size());
    std::string shown = Bound(Translate(text));
    // The entry keeps the raw value while the kit row shows the translated, cut text, so lookups
    // by value still work.
    entries_.push_back(std::make_unique<QorListObj>(this, text, shown.c_str(), index));
    xvt_list_add(GetVobj(), -1, shown.c_str());
    // A value set before its entry existed is selected as soon as it does.
    if (select)
        SelectText(text);
    else if (HasKept())
        SelectText(Kept());
    return rc::Ok;
}

int QorListBoxControl::SelectText(const char* text) {
    // An empty list or a null text counts as not found.
    if (!text || entries_.empty()) return rc::ListFull;
    for (auto& e : entries_) {
        if (dlgtext::SameText(e->GetText(), text)) {
            xvt_list_set_sel(GetVobj(), e->GetIndex(), TRUE);
            return rc::Ok;
        }
    }
    return rc::ListFull;
}

int QorListBoxControl::SetValue(const char* text) {
    if (!text) return rc::Ok;
    // Kept so that AddItem can select it once the entry arrives.
    SetKept(text);
    SelectText(text);
    return rc::Ok;
}

int QorListBoxControl::GetSelectedShown(char* out, size_t size) {
    char shown[kTextRoom] = "";
    // The kit fills shown with the first selection's text; a false result means nothing is
    // selected.
    if (!xvt_list_get_first_sel(GetVobj(), shown, sizeof shown)) return rc::NullArgument;
    return dlgtext::Copy(out, size, shown);
}

int QorListBoxControl::GetSelectedText(char* out, size_t size) {
    char shown[kTextRoom] = "";
    if (!xvt_list_get_first_sel(GetVobj(), shown, sizeof shown)) return rc::NullArgument;
    // The shown text is turned back into its value through the pair table.
    return dlgtext::Copy(out, size, Translate(shown).c_str());
}

int QorListBoxControl::GetValue(char* out, size_t size) {
    GetSelectedText(out, size);
    return rc::Ok;
}

int QorListBoxControl::Commit() {
    char value[kTextRoom] = "";
    if (GetSelectedText(value, sizeof value) != rc::Ok) return rc::NullArgument;
    return Set(GetCode(), value);
}

int QorListBoxControl::RemoveItem(const char* text) {
    if (!text) return rc::ListFull;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!dlgtext::SameText(entries_[i]->GetText(), text)) continue;
        xvt_list_rem(GetVobj(), entries_[i]->GetIndex());
        for (size_t j = i + 1; j < entries_.size(); ++j) entries_[j]->SetIndex(entries_[j]->GetIndex() - 1);
        entries_.erase(entries_.begin() + static_cast<long>(i));
        // Keeps an iteration in progress on the entry it would have reached next.
        if (cursor_ > i) --cursor_;
        return rc::Ok;
    }
    return rc::ListFull;
}

int QorListBoxControl::RemoveSelected() {
    char value[kTextRoom] = "";
    if (GetSelectedText(value, sizeof value) != rc::Ok) return rc::ListFull;
    return RemoveItem(value);
}

void QorListBoxControl::Clear() {
    entries_.clear();
    cursor_ = 0;
    xvt_list_clear(GetVobj());
}

int QorListBoxControl::GetSelIndex() const { return xvt_list_get_sel_index(GetVobj()); }

int QorListBoxControl::SelectIndex(int index) {
    // Rejects negative indexes and any past the last kit row.
    if (index < 0 || xvt_list_count_all(GetVobj()) < index + 1) return rc::NullArgument;
    return xvt_list_set_sel(GetVobj(), index, TRUE) ? rc::Ok : rc::NullArgument;
}

int QorListBoxControl::SelectLast() {
    int n = xvt_list_count_all(GetVobj());
    return n > 0 ? SelectIndex(n - 1) : rc::NullArgument;
}

QorListObj* QorListBoxControl::GetSelectedItem() {
    int sel = GetSelIndex();
    for (auto& e : entries_)
        if (e->GetIndex() == sel) return e.get();
    return nullptr;
}

QorListObj* QorListBoxControl::FirstItem() {
    cursor_ = 0;
    return NextItem();
}

QorListObj* QorListBoxControl::NextItem() {
    if (cursor_ >= entries_.size()) return nullptr;
    return entries_[cursor_++].get();
}
