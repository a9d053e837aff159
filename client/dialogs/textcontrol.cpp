/*
 * Treats the control's window title as its value. GetText reads the title into the kept copy and
 * wipes the temporary; SetText keeps text and shows it; Commit sends the current title under the
 * control's code.
 */
#include "client/dialogs/textcontrol.h"

#include "client/dialogs/dlgtext.h"

const char* XVTTextControl::GetText() {
    std::string title = dlgtext::Title(GetVobj());
    SetKept(title.c_str());
    dlgtext::Wipe(title);
    return Kept();
}

int XVTTextControl::SetText(const char* text) {
    SetKept(text ? text : "");
    xvt_vobj_set_title(GetVobj(), Kept());
    return rc::Ok;
}

int XVTTextControl::GetValue(char* out, size_t size) { return dlgtext::Copy(out, size, GetText()); }

int XVTTextControl::Commit() {
    const char* text = GetText();
    return Set(GetCode(), text);
}
