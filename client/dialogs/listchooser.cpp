/*
 * Moves names between two owned lists: available_, filled from the dialog's value of
 * availableCode_, and chosen_, whose values joined by commas form this control's value. MoveEntry
 * shifts a selected entry either way and reselects a nearby row; UpdateButtons enables add and
 * remove by whether the list each draws from has a selection.
 */
#include "client/dialogs/listchooser.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/xvtdialog.h"
#include "foundation/list.h"

#include <string>

QorListChooserControl::QorListChooserControl(XVTDialog* dialog, int firstId, int ownCode, int availableCode,
                                             int flags, int extraCode)
    : XVTControl(dialog, firstId, ownCode, flags), first_(firstId), availableCode_(availableCode),
      extraCode_(extraCode) {
    // The chosen list shares this control's id and code; the available list sits four ids on.
    chosen_ = std::make_unique<QorListBoxControl>(dialog, firstId, ownCode, CtlServerValue);
    available_ = std::make_unique<QorListBoxControl>(dialog, firstId + 4, availableCode, CtlServerValue);
}

QorListChooserControl::~QorListChooserControl() = default;

int QorListChooserControl::GetValue(char* out, size_t size) {
    std::string joined;
    for (QorListObj* e = chosen_->FirstItem(); e; e = chosen_->NextItem()) {
        // The comma counts only after the first name, and a name that would fill the buffer stops
        // the join: with size 8, "ab,cde" fits, but adding "f" needs 8 bytes plus the terminator,
        // so the result stays "ab,cde".
        size_t extra = std::string(e->GetText()).size() + (joined.empty() ? 0 : 1);
        if (joined.size() + extra >= size) break;
        if (!joined.empty()) joined += ',';
        joined += e->GetText();
    }
    return dlgtext::Copy(out, size, joined.c_str());
}

int QorListChooserControl::SetValue(const char* text) {
    if (GetCode() != 0 && text) {
        chosen_->Clear();
        for (const std::string& name : dlgtext::Split(text))
            if (available_->RemoveItem(name.c_str()) == rc::Ok) chosen_->AddItem(name.c_str(), 0);
        chosen_->SelectFirst();
        if (available_->GetSelIndex() < 0) available_->SelectFirst();
    }
    UpdateButtons();
    return rc::Ok;
}

void QorListChooserControl::UpdateButtons() {
    WINDOW dlg = GetDialog() ? GetDialog()->GetWindow() : NULL_WIN;
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, first_ + 1), available_->GetSelIndex() >= 0);
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, first_ + 2), chosen_->GetSelIndex() >= 0);
}

void QorListChooserControl::MoveEntry(QorListBoxControl* from, QorListBoxControl* to) {
    int at = from->GetSelIndex();
    if (at < 0) return;
    char value[QorListBoxControl::kTextRoom] = "";
    if (from->GetSelectedText(value, sizeof value) != rc::Ok) return;
    from->RemoveItem(value);
    to->AddItem(value, 0);
    // Selects the row that took the moved entry's place, or the new last row when the moved entry
    // was last.
    if (from->SelectIndex(at) != rc::Ok) from->SelectLast();
    UpdateButtons();
}

int QorListChooserControl::OnControlEvent(EVENT* ev) {
    if (!ev || ev->type != E_CONTROL) return 1;
    switch (ev->v.ctl.id - first_) {
    case 0:
    case 4:
        UpdateButtons();
        return rc::Ok;
    case 1:
        MoveEntry(available_.get(), chosen_.get());
        SetChanged(1);
        return rc::Ok;
    case 2:
        MoveEntry(chosen_.get(), available_.get());
        SetChanged(1);
        return rc::Ok;
    case 3:
        // The extra button only reports a hit to the dialog under extraCode_, and nothing when
        // that code is 0.
        if (extraCode_ != 0 && GetDialog()) GetDialog()->Set(extraCode_, "Hit");
        return rc::Ok;
    default:
        return 1;
    }
}

void QorListChooserControl::ReloadAvailable() {
    // The available selection is saved by value so that it survives the reload when that name is
    // still offered.
    char saved[kListRoom] = "";
    bool hadSelection = available_->GetSelectedText(saved, sizeof saved) == rc::Ok;
    available_->Clear();
    if (availableCode_ != 0 && GetDialog()) {
        char list[kListRoom] = "";
        GetDialog()->Get(availableCode_, list, sizeof list);
        for (const std::string& name : dlgtext::Split(list)) available_->AddItem(name.c_str(), 0);
    }
    if (!hadSelection || available_->SelectText(saved) != rc::Ok) available_->SelectFirst();
    // Reapplying the current chosen value moves those names back out of the refilled available
    // list; names no longer offered drop out.
    char current[kListRoom] = "";
    GetValue(current, sizeof current);
    SetValue(current);
    SetChanged(1);
    UpdateButtons();
}

int QorListChooserControl::Refresh() {
    ReloadAvailable();
    return rc::Ok;
}

List* QorListChooserControl::GetListBoxes() const {
    auto* list = new List;
    list->Append(chosen_.get());
    list->Append(available_.get());
    return list;
}

void QorListChooserControl::Enable() {
    chosen_->Enable();
    available_->Enable();
    WINDOW dlg = GetDialog() ? GetDialog()->GetWindow() : NULL_WIN;
    for (int i = 1; i <= 3; ++i) xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, first_ + i), TRUE);
    SetEnabledFlag(1);
}

void QorListChooserControl::Disable() {
    chosen_->Disable();
    available_->Disable();
    WINDOW dlg = GetDialog() ? GetDialog()->GetWindow() : NULL_WIN;
    for (int i = 1; i <= 3; ++i) xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, first_ + i), FALSE);
    SetEnabledFlag(0);
}
