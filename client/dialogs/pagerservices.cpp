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
constexpr size_t kValueRoom = 128;
const int kSavedCodes[3] = {XVTPagerServicesDialog::PagerServiceValue1,
                            XVTPagerServicesDialog::PagerServiceValue2,
                            XVTPagerServicesDialog::PagerServiceDigits};
} // namespace

XVTPagerServicesDialog::XVTPagerServicesDialog(DialogOwner* owner, int resId,
                                               TransactionGroup* pending,
                                               XVTListBasedDialog* parent)
    : XVTListBasedDialog(owner, resId, pending ? pending : new TransactionGroup(txkind::Change),
                         parent),
      ownsGroup_(pending == nullptr) {}

XVTPagerServicesDialog::~XVTPagerServicesDialog() {
    if (ownsGroup_) delete GetPending();
}

bool XVTPagerServicesDialog::Selected(std::string& name) const {
    return pendingedit::SelectedValue(list_, name);
}

TransactionItem* XVTPagerServicesDialog::SelectedItem() {
    std::string name;
    if (!Selected(name)) return nullptr;
    return pendingedit::FindEntry(GetPending(), PagerServicesObject, PagerServiceName,
                                  name.c_str());
}

int XVTPagerServicesDialog::MatchesItem(int code, TransactionItem* item) {
    if (!item) return 0;
    if (!IsPerService(code)) return item->GetCode() == code;
    std::string name;
    if (item->GetCode() != PagerServicesObject || !Selected(name)) return 0;
    Attribute* key = pendingedit::FindAttribute(item, PagerServiceName);
    return key && dlgtext::SameText(key->GetValue(), name.c_str());
}

int XVTPagerServicesDialog::Get(int code, char* out, size_t size) {
    if (out && size) out[0] = '\0';
    std::string name;
    if (code == PagerServiceName) {
        if (!Selected(name)) return rc::NullArgument;
        return dlgtext::Copy(out, size, name.c_str());
    }
    if (!GetOwner()) return rc::NullName;
    if (!IsPerService(code)) return GetOwner()->Get(code, out, size);
    if (!Selected(name)) return rc::NullArgument;
    Attribute* previous = pendingedit::FindAttribute(SelectedItem(), PagerServicePreviousName);
    if (previous) name = previous->GetValue();
    TransactionGroup query(txkind::Query);
    auto* item = new TransactionItem(txkind::Query, PagerServicesObject, nullptr);
    item->AddAttribute(PagerServiceName, name.c_str());
    item->AddAttribute(code, "");
    query.AddItem(item);
    int result = SendGroup(&query);
    Attribute* answer = pendingedit::FindAttribute(item, code);
    if (result == rc::Ok && answer) dlgtext::Copy(out, size, answer->GetValue());
    return result;
}

int XVTPagerServicesDialog::Set(int code, const char* value) {
    TransactionGroup* pending = GetPending();
    if (!pending) return rc::NullArgument;
    std::string name;
    if (code == RenamePagerService) {
        if (!Selected(name)) return rc::NullArgument;
        TransactionItem* item = SelectedItem();
        if (!item)
            item =
                pendingedit::AddEntry(pending, PagerServicesObject, PagerServiceName, name.c_str());
        Attribute* key = pendingedit::FindAttribute(item, PagerServiceName);
        if (!key) return rc::NullName;
        if (!pendingedit::FindAttribute(item, PagerServicePreviousName))
            item->AddAttribute(PagerServicePreviousName, key->GetValue());
        key->SetValue(value ? value : "");
        return rc::Ok;
    }
    TransactionItem* item = nullptr;
    Attribute* attribute = FindPending(code, &item);
    if (attribute) {
        attribute->SetValue(value ? value : "");
        return rc::Ok;
    }
    if (item && item->GetCode() == code) {
        item->SetValue(value);
        return rc::Ok;
    }
    if (IsPerService(code)) {
        if (!Selected(name)) return rc::NullArgument;
        if (!item)
            item =
                pendingedit::AddEntry(pending, PagerServicesObject, PagerServiceName, name.c_str());
        if (code != PagerServiceName) item->AddAttribute(code, value ? value : "");
        return rc::Ok;
    }
    auto* added = new TransactionItem(txkind::Set, code, value);
    int result = pending->AddItem(added);
    if (result != rc::Ok) delete added;
    return result;
}

int XVTPagerServicesDialog::LoadValues() {
    ShowService();
    return rc::Ok;
}

void XVTPagerServicesDialog::ShowService() {
    xvt_scr_set_busy_cursor();
    for (XVTControl* c = FirstControl(); c; c = NextControl()) {
        if (c == list_) continue;
        char value[kValueRoom] = "";
        TransactionItem* item = nullptr;
        Attribute* attribute = FindPending(c->GetCode(), &item);
        if (attribute)
            dlgtext::Copy(value, sizeof value, attribute->GetValue());
        else
            Get(c->GetCode(), value, sizeof value);
        c->SetValue(value);
        c->SetChanged(0);
    }
    WINDOW win = GetWindow();
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 5), FALSE);
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 6), FALSE);
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 7), TRUE);
    saved_[0] = "0";
    saved_[1] = "0";
    saved_[2].clear();
    // What is shown now belongs to the selected service.
    editMode_ = 1;
    UpdateControls();
}

void XVTPagerServicesDialog::UpdateControls() {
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
    pendingedit::Buttons b = pendingedit::ButtonsFor(name, has, selected);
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
    for (int i = 0; i < 3; ++i)
        Set(kSavedCodes[i], saved_[i].c_str());
}

int XVTPagerServicesDialog::AddService(const char* name) {
    if (!name) return rc::NullArgument;
    if (pendingedit::Listed(list_, name)) return rc::AlreadyExists;
    list_->AddItem(name, 0);
    list_->SelectLast();
    Set(PagerServiceName, name);
    editMode_ = 1;
    SetSavedTexts();
    return rc::Ok;
}

int XVTPagerServicesDialog::RenameService(const char* name) {
    if (!name) return rc::NullArgument;
    std::string selected;
    bool has = Selected(selected);
    if (has && selected == name) return rc::Ok;
    if (pendingedit::Listed(list_, name)) return rc::AlreadyExists;
    if (!has) return rc::Ok;
    int result = Set(RenamePagerService, name);
    if (result != rc::Ok) return result;
    QorListObj* entry = list_->GetSelectedItem();
    if (entry) entry->SetText(name);
    editMode_ = 1;
    SetSavedTexts();
    return rc::Ok;
}

int XVTPagerServicesDialog::ApplyChanges() {
    std::string joined = pendingedit::JoinEntries(list_, kListRoom);
    Set(PagerServiceList, joined.c_str());
    int result = XVTListBasedDialog::ApplyChanges();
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
        char services[kListRoom + 1] = "";
        if (GetOwner()) GetOwner()->Get(PagerServiceList, services, sizeof services);
        if (!dlgtext::SameText(services, "no"))
            for (const std::string& name : dlgtext::Split(services))
                if (!pendingedit::Listed(list_, name.c_str())) list_->AddItem(name.c_str(), 0);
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
            int at = list_->GetSelIndex();
            if (at < 0) break;
            TransactionItem* item = SelectedItem();
            if (item) pendingedit::RemoveItem(GetPending(), item);
            QorListObj* entry = list_->GetSelectedItem();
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
