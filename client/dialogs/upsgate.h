// What the UPS settings dialogs ask before they enable their controls: the
// UPS family the owner computed from the model text, and whether the UPS
// may be programmed (its EEPROM gate). Plain items of a dialog resource
// (labels and frames) are enabled here by id, having no control object.
#pragma once

#include "kit/kit.h"

#include <vector>

class DialogOwner;
class QorComboBoxControl;
class XVTControl;
class XVTDialog;

namespace upsgate {

constexpr int kFamilyQ = 7015;
constexpr int kFamilyBasic = 7016;
constexpr int kFamilyFull = 7017;
constexpr int kFamilyZero = 7018;

// The owner's item 107 as a number; 0 when it cannot be read.
int Family(DialogOwner* owner);
// True when the owner answers the item with "YES" (any case).
bool IsYes(DialogOwner* owner, int code);
// Item 119: the UPS may be programmed.
inline bool GateOpen(DialogOwner* owner) {
    return IsYes(owner, 119);
}
void EnableItems(WINDOW dlg, const int* ids, int count, bool enabled);
// The shutdown-delay combo of a UPS that cannot be programmed: "20" is
// added to its choices, made its value, and the combo disabled.
void ForceTwenty(QorComboBoxControl* combo);

// What a UPS settings dialog offers by family and gate: the controls and
// plain items a UPS that cannot be programmed (a family below the full one,
// or a closed gate) must not offer, and those a family-zero UPS lacks.
struct Gating {
    std::vector<XVTControl*> locked;
    std::vector<int> lockedItems;
    std::vector<XVTControl*> zero;
    std::vector<int> zeroItems;
};
struct GateState {
    int family;
    bool locked; // cannot be programmed
};
// Enables every control of the dialog and the plain items, then disables
// what the gating names for the owner's family and gate. The family and
// whether the UPS is locked, for the dialog's rules of its own.
GateState ApplyGating(XVTDialog* dialog, const std::vector<int>& items, const Gating& gating);

} // namespace upsgate
