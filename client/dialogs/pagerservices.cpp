/*
 * Runs the pager-services editor. On creation the service list read from the server becomes the
 * list control, and the name, two number fields and a digit field follow the selected service.
 * Buttons 5, 6 and 7 add, rename and delete services. Field edits go to the selected service's
 * pending item while editMode_ is 1. While a new name is being typed (mode 0), they are held in
 * saved_ and copied onto the service that is added or renamed. OK commits every field, sends the
 * joined list with the group and, after a change, tells the owner the new list.
 */
#include "client/dialogs/pagerservices.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/integercontrol.h"
#include "client/dialogs/listbox.h"
#include "client/dialogs/listobj.h"
#include "client/dialogs/pendingedit.h"
#include "comm/request/transact.h"
#include "foundation/attribute.h"
#include "foundation/event.h"

#include <vector>

namespace {
const int kSavedCodes[3] = {XVTPagerServicesDialog::PagerServiceValue1,
                            XVTPagerServicesDialog::PagerServiceValue2,
                            XVTPagerServicesDialog::PagerServiceDigits};
} // namespace

// With no group given, the editor makes its own change group and records that it owns it, so the
// destructor frees only that one.
XVTPagerServicesDialog::XVTPagerServicesDialog(DialogOwner* owner, int resId,
                                               TransactionGroup* pending,
                                               XVTListBasedDialog* parent)
    : XVTNamedEntryDialog(owner, resId, pending ? pending : new TransactionGroup(txkind::Change),
                          parent,
                          {PagerServicesObject, PagerServiceName, PagerServicePreviousName,
                           RenamePagerService}),
      ownsGroup_(pending == nullptr) {}

XVTPagerServicesDialog::~XVTPagerServicesDialog() {
    if (ownsGroup_) delete GetPending();
}

int XVTPagerServicesDialog::LoadValues() {
    ShowService();
    return rc::Ok;
}

void XVTPagerServicesDialog::ShowService() {
    ShowEntryValues();
    WINDOW win = GetWindow();
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 5), FALSE);
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 6), FALSE);
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 7), TRUE);
    // Defaults for a service added next: 0, 0 and no digits. UpdateButtons below replaces them
    // with the shown texts whenever the name field matches the selection.
    saved_[0] = "0";
    saved_[1] = "0";
    saved_[2].clear();
    // What is shown now belongs to the selected service.
    editMode_ = 1;
    UpdateControls();
}

void XVTPagerServicesDialog::UpdateControls() {
    // With nothing selected, the value fields are locked, because their Sets would have no entry
    // to go to.
    if (list_->GetSelIndex() < 0) {
        value1_->Disable();
        value2_->Disable();
        digits_->Disable();
        for (int id : {5, 6, 7})
            xvt_vobj_set_enabled(xvt_win_get_ctl(GetWindow(), id), FALSE);
    } else {
        value1_->Enable();
        value2_->Enable();
        digits_->Enable();
    }
    UpdateButtons();
}

void XVTPagerServicesDialog::UpdateButtons() {
    std::string selected;
    bool has = Selected(selected);
    std::string name = name_->GetText();
    // The comparison here is case-sensitive while Listed is not. With "Alpha" selected and "alpha"
    // typed, add and rename are offered, but adding then fails as already existing.
    pendingedit::Buttons b = pendingedit::ButtonsFor(name, has, selected);
    // Only when the name is the selected one's are its shown values copied. A service added or
    // renamed from here then starts with them.
    if (b.remove) {
        saved_[0] = value1_->GetText();
        saved_[1] = value2_->GetText();
        saved_[2] = digits_->GetText();
    }
    WINDOW win = GetWindow();
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 5), b.add);
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 6), b.rename);
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 7), b.remove);
}

void XVTPagerServicesDialog::SetSavedTexts() {
    // kSavedCodes follows the order of fields 8, 9 and 10, so saved_[i] goes to the code of field
    // 8 + i.
    for (int i = 0; i < 3; ++i)
        Set(kSavedCodes[i], saved_[i].c_str());
}

int XVTPagerServicesDialog::AddService(const char* name) {
    if (!name) return rc::NullArgument;
    // The duplicate test ignores case, so "ALPHA" is refused when "alpha" is listed.
    if (pendingedit::Listed(list_, name)) return rc::AlreadyExists;
    list_->AddItem(name, 0);
    // The new entry is selected before any Set, so the name and the saved values go to its pending
    // item and not to the one selected before.
    list_->SelectLast();
    Set(PagerServiceName, name);
    editMode_ = 1;
    SetSavedTexts();
    return rc::Ok;
}

int XVTPagerServicesDialog::RenameService(const char* name) {
    bool renamed = false;
    int result = RenameSelected(name, &renamed);
    // The saved values are applied only after a real rename. An unchanged name or a refused one
    // leaves the entry as it was.
    if (renamed) {
        editMode_ = 1;
        SetSavedTexts();
    }
    return result;
}

int XVTPagerServicesDialog::ApplyChanges() {
    // A list never loaded would replace the server's services with none.
    if (!ListsLoaded()) return rc::Ok;
    // Entries are joined with commas up to kListRoom characters. With "A" and "BB" the list sent
    // is "A,BB".
    std::string joined = pendingedit::JoinEntries(list_, kListRoom);
    Set(PagerServiceList, joined.c_str());
    int result = XVTListBasedDialog::ApplyChanges();
    // If the server refuses the group, the owner is not told of a list it never took.
    if (GroupRefused()) return result;
    if (changed_ && GetOwner()) {
        Event event(PagerServiceList, joined.c_str());
        GetOwner()->Update(&event);
    }
    return result;
}

long XVTPagerServicesDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTListBasedDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        editMode_ = 1;
        changed_ = false;
        list_ = new QorListBoxControl(this, 3, PagerServiceList, CtlServerValue);
        SetEntryList(list_);
        // The buffer holds kListRoom characters plus the terminator. The text "no", in any case,
        // stands for an empty list, and names already listed in any case are skipped.
        char services[kListRoom + 1] = "";
        ReadServerList(PagerServiceList, services, sizeof services);
        if (!dlgtext::SameText(services, "no"))
            for (const std::string& name : dlgtext::Split(services))
                if (!pendingedit::Listed(list_, name.c_str())) list_->AddItem(name.c_str(), 0);
        // The list must be made and registered with SetEntryList before LoadValues, because
        // ShowEntryValues reads the selection through it.
        list_->SelectFirst();
        name_ = new XVTFilteredControl(this, 4, PagerServiceName, CtlServerValue, nullptr,
                                       ",[]\n=", 40);
        value1_ =
            new XVTIntegerControl(this, 8, PagerServiceValue1, CtlServerValue, 0, 2147483647L, 127);
        value2_ =
            new XVTIntegerControl(this, 9, PagerServiceValue2, CtlServerValue, 0, 2147483647L, 127);
        digits_ = new XVTFilteredControl(this, 10, PagerServiceDigits, CtlServerValue,
                                         "0123456789*#", nullptr, 30);
        for (XVTControl* c : std::vector<XVTControl*>{list_, name_, value1_, value2_, digits_})
            AddControl(c);
        LoadValues();
    } else if (ev->type == E_CONTROL) {
        int id = ev->v.ctl.id;
        // Moving the keyboard focus edits nothing.
        bool focusOnly = ev->v.ctl.ci.focus_change;
        switch (id) {
        case 1:
            // The fields are committed in order, and the first one that fails stops OK, so nothing
            // is sent and the dialog stays open.
            if (!name_->Commit() || !value1_->Commit() || !value2_->Commit() || !digits_->Commit())
                break;
            ApplyChanges();
            if (!GroupRefused()) Close();
            break;
        case 2:
            Close();
            break;
        case 3:
            ShowService();
            break;
        case 4:
            if (focusOnly) break;
            // Typing a name switches field edits into saved_, so values meant for a new name do
            // not change the selected service.
            editMode_ = 0;
            UpdateButtons();
            break;
        case 5: {
            std::string name = name_->GetText();
            int result = AddService(name.c_str());
            if (result == rc::Ok) {
                changed_ = true;
                UpdateControls();
            } else if (result == rc::AlreadyExists) {
                xvt_dm_post_note("Error: Service %s Already Exists", name.c_str());
            } else {
                xvt_dm_post_note("Internal Error (%d): Unable to Add Service [%s]", result,
                                 name.c_str());
            }
            break;
        }
        case 6: {
            std::string name = name_->GetText();
            int result = RenameService(name.c_str());
            if (result == rc::Ok) {
                changed_ = true;
                UpdateButtons();
            } else if (result == rc::AlreadyExists) {
                xvt_dm_post_note("Error: Service %s Already Exists", name.c_str());
            } else {
                xvt_dm_post_note("Internal Error (%d): Unable to Rename Service [%s]", result,
                                 name.c_str());
            }
            break;
        }
        case 7: {
            // After removing entry i, entry i - 1 is selected, or the new first entry when i was
            // 0. Deleting index 2 selects 1.
            int at = list_->GetSelIndex();
            if (at < 0) break;
            TransactionItem* item = SelectedItem();
            if (item) pendingedit::RemoveItem(GetPending(), item);
            QorListObj* entry = list_->GetSelectedItem();
            // The entry's text is copied before the removal that uses it.
            if (entry) list_->RemoveItem(std::string(entry->GetText()).c_str());
            list_->SelectIndex(at > 0 ? at - 1 : 0);
            changed_ = true;
            editMode_ = 1;
            ShowService();
            break;
        }
        case 8:
        case 9:
        case 10: {
            if (focusOnly) break;
            XVTControl* field = FindControl(id);
            if (!field) break;
            std::string text = dlgtext::Title(field->GetVobj());
            if (editMode_ == 1)
                Set(field->GetCode(), text.c_str());
            else
                saved_[id - 8] = text;
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
