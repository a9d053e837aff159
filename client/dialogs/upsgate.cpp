/*
 * Reads two answers from the dialog owner, the family number and the programming gate, and turns
 * them into enabled or disabled controls and plain resource items. ApplyGating first enables every
 * control and the listed items. It then reads the family through Family and the gate through
 * GateOpen. Last, it disables either the locked set or the zero set of the Gating it is given, and
 * returns the family and the lock so the dialog can apply rules of its own.
 */
#include "client/dialogs/upsgate.h"

#include "client/dialogs/combobox.h"
#include "client/dialogs/dialogowner.h"
#include "client/dialogs/dlgtext.h"
#include "client/dialogs/xvtcontrol.h"
#include "client/dialogs/xvtdialog.h"

#include <cstdlib>

namespace upsgate {

int Family(DialogOwner* owner) {
    char family[16] = "";
    // A null owner, a failed read or non-numeric text all give 0, which is below kFamilyFull, so
    // ApplyGating treats the UPS as locked.
    if (!owner || owner->Get(107, family, sizeof family) != rc::Ok) return 0;
    return std::atoi(family);
}

bool IsYes(DialogOwner* owner, int code) {
    char value[16] = "";
    if (!owner || owner->Get(code, value, sizeof value) != rc::Ok) return false;
    return dlgtext::SameText(value, "YES");
}

void EnableItems(WINDOW dlg, const int* ids, int count, bool enabled) {
    for (int i = 0; i < count; ++i)
        xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, ids[i]), enabled ? TRUE : FALSE);
}

void ForceTwenty(QorComboBoxControl* combo) {
    if (!combo) return;
    combo->SetChoices("20");
    combo->SetValue("20");
    combo->Disable();
}

namespace {
void Disable(WINDOW dlg, const std::vector<XVTControl*>& controls, const std::vector<int>& items) {
    for (XVTControl* c : controls)
        if (c) c->Disable();
    EnableItems(dlg, items.data(), static_cast<int>(items.size()), false);
}
} // namespace

GateState ApplyGating(XVTDialog* dialog, const std::vector<int>& items, const Gating& gating) {
    GateState state{0, true};
    if (!dialog) return state;
    // Everything is enabled before disabling, so the result depends only on the current family and
    // gate, not on what an earlier call disabled.
    for (XVTControl* c = dialog->FirstControl(); c; c = dialog->NextControl())
        c->Enable();
    EnableItems(dialog->GetWindow(), items.data(), static_cast<int>(items.size()), true);
    state.family = Family(dialog->GetOwner());
    const bool gate = GateOpen(dialog->GetOwner());
    // Example: family 7016 is below 7017, so it is locked whatever the gate. Family 7018 with an
    // open gate is not locked, so its zero set is disabled. Family 7018 with a closed gate is
    // locked, and only the locked set is disabled, because the zero set is an else branch.
    state.locked = state.family < kFamilyFull || !gate;
    if (state.locked)
        Disable(dialog->GetWindow(), gating.locked, gating.lockedItems);
    else if (state.family == kFamilyZero)
        Disable(dialog->GetWindow(), gating.zero, gating.zeroItems);
    return state;
}

} // namespace upsgate
