/*
 * A combo box can register for a second code that delivers its choices. When choices arrive, the
 * kept value is applied again so it can be selected among the new entries. SetChoices only adds
 * entries; nothing here removes earlier ones.
 */
#include "client/dialogs/combobox.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/xvtdialog.h"
#include "foundation/event.h"

QorComboBoxControl::QorComboBoxControl(XVTDialog* dialog, int id, int code, int flags, int choicesCode)
    : QorListBoxControl(dialog, id, code, flags), choicesCode_(choicesCode) {
    // Registers only when choicesCode_ is nonzero, the server value flag is set and a dialog
    // exists.
    if (choicesCode_ != 0 && (flags & CtlServerValue) && dialog) dialog->Register(choicesCode_, this);
}

int QorComboBoxControl::SetChoices(const char* list) {
    for (const std::string& name : dlgtext::Split(list)) AddItem(name.c_str(), 0);
    return rc::Ok;
}

int QorComboBoxControl::Update(Event* event) {
    if (!event) return rc::Ok;
    if (choicesCode_ != 0 && event->GetCode() == choicesCode_) {
        SetChoices(event->GetValue());
        if (HasKept()) SetValue(Kept());
    } else if (event->GetCode() == GetCode()) {
        SetValue(event->GetValue());
    }
    return rc::Ok;
}
