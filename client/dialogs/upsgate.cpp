#include "client/dialogs/upsgate.h"

#include "client/dialogs/combobox.h"
#include "client/dialogs/dialogowner.h"
#include "client/dialogs/dlgtext.h"

#include <cstdlib>

namespace upsgate {

int Family(DialogOwner* owner) {
    char family[16] = "";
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

} // namespace upsgate
