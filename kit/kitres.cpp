/*
 * Keeps one pointer to the application's resource table and finds entries by id with a linear
 * scan; with no table installed every lookup gives null.
 */
#include "kit/kitres.h"

namespace {
const KIT_RESOURCES* gTable = nullptr;
}

extern "C" {

void xvt_res_set_table(const KIT_RESOURCES* table) { gTable = table; }

const KIT_RESOURCES* xvt_res_get_table(void) { return gTable; }

const KIT_DLG_RES* xvt_res_find_dialog(int id) {
    if (!gTable)
        return nullptr;
    // The first entry with a matching id wins; a later duplicate is never found.
    for (int i = 0; i < gTable->dialog_count; ++i)
        if (gTable->dialogs[i].id == id)
            return &gTable->dialogs[i];
    return nullptr;
}

const KIT_MENUBAR_RES* xvt_res_find_menubar(int id) {
    if (!gTable)
        return nullptr;
    for (int i = 0; i < gTable->menubar_count; ++i)
        if (gTable->menubars[i].id == id)
            return &gTable->menubars[i];
    return nullptr;
}

} // extern "C"
