/*
 * Edits the list of users and each user's notice, pager and e-mail settings against a pending
 * change group. Selecting a row (6) runs ShowUser, which loads that entry's values and redoes the
 * enabling. Field edits, adds, renames and deletes Set values or change the list. OK commits the
 * text fields, and ApplyChanges sends the joined list and then each pending item in a group of its
 * own. It then announces to the owner whichever notify, pager or e-mail lists were flagged. While
 * open, the dialog is registered with the owner for pager-service list events, and Leave undoes
 * that on destroy, OK, Cancel or destruction.
 */
#include "client/dialogs/users.h"

#include "client/dialogs/checkbox.h"
#include "client/dialogs/combobox.h"
#include "client/dialogs/datatext.h"
#include "client/dialogs/dlgtext.h"
#include "client/dialogs/listbox.h"
#include "client/dialogs/listobj.h"
#include "client/dialogs/pagerservices.h"
#include "client/dialogs/pendingedit.h"
#include "client/resources.h"
#include "comm/request/transact.h"
#include "foundation/attribute.h"
#include "foundation/event.h"
#include "foundation/list.h"

#include <cctype>
#include <memory>
#include <vector>

namespace {
// Room of a value read for one control.
constexpr size_t kValueRoom = 128;
// Index order matches announce_: 0 for notices, 1 for pages and 2 for e-mail, as the checkbox case
// in HandleEvent sets them.
const int kAnnounceCodes[3] = {XVTUsersDialog::NotifyUserList, XVTUsersDialog::PagerUserList,
                               XVTUsersDialog::EmailUserList};

void Show(XVTControl* c, bool on) {
    if (on)
        c->Enable();
    else
        c->Disable();
}

// Example: "John Smith" becomes "john_smith". AddUser uses it as the default notice name and
// e-mail address.
std::string DefaultNoticeName(const std::string& name) {
    std::string out = name;
    for (char& ch : out)
        ch = ch == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}
} // namespace

// A null pending makes the dialog create its own group, and ownsGroup_ records that so only that
// group is deleted in the destructor; a group from the caller is never deleted here.
XVTUsersDialog::XVTUsersDialog(DialogOwner* owner, int resId, TransactionGroup* pending,
                               XVTListBasedDialog* parent)
    : XVTNamedEntryDialog(owner, resId, pending ? pending : new TransactionGroup(txkind::Change),
                          parent, {UsersObject, UserName, UserPreviousName, RenameUserCode}),
      ownsGroup_(pending == nullptr) {}

XVTUsersDialog::~XVTUsersDialog() {
    // Unregisters first so the owner keeps no pointer to this dialog; Leave does nothing the
    // second time because it clears registered_.
    Leave();
    if (ownsGroup_) delete GetPending();
}

void XVTUsersDialog::Leave() {
    if (registered_ && GetOwner()) GetOwner()->Unregister(PagerServiceList, this);
    registered_ = false;
}

int XVTUsersDialog::LoadValues() {
    ShowUser();
    return rc::Ok;
}

void XVTUsersDialog::ShowUser() {
    ShowEntryValues();
    WINDOW win = GetWindow();
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 8), FALSE);
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 9), FALSE);
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 10), TRUE);
    UpdateControls();
}

void XVTUsersDialog::UpdateControls() {
    WINDOW win = GetWindow();
    static const int items[] = {12, 15, 17, 19, 23};
    // With no selection, for example an empty list or the moment after a delete, every per-user
    // control, the three checkboxes and the label items 12, 15, 17, 19 and 23 are greyed.
    if (list_->GetSelIndex() < 0) {
        for (XVTControl* c :
             std::vector<XVTControl*>{notices_, pages_, email_, noticeName_, pagerNumber_,
                                      pagerDigits_, address_, service_})
            c->Disable();
        for (int id : items)
            xvt_vobj_set_enabled(xvt_win_get_ctl(win, id), FALSE);
    } else {
        notices_->Enable();
        pages_->Enable();
        email_->Enable();
        // Each checkbox governs its own fields: notices gives the notice name and item 12; pages
        // gives the number, digits, service and items 15, 17 and 19; e-mail gives the address and
        // item 23.
        bool n = notices_->IsChecked(), p = pages_->IsChecked(), m = email_->IsChecked();
        Show(noticeName_, n);
        xvt_vobj_set_enabled(xvt_win_get_ctl(win, 12), n);
        Show(pagerNumber_, p);
        Show(pagerDigits_, p);
        Show(service_, p);
        for (int id : {15, 17, 19})
            xvt_vobj_set_enabled(xvt_win_get_ctl(win, id), p);
        Show(address_, m);
        xvt_vobj_set_enabled(xvt_win_get_ctl(win, 23), m);
    }
    UpdateButtons();
}

void XVTUsersDialog::UpdateButtons() {
    std::string selected;
    bool has = Selected(selected);
    // Add, Rename and Remove are decided from the typed name, whether a row is selected and the
    // selected name, and this overrides whatever ShowUser set just before.
    pendingedit::Buttons b = pendingedit::ButtonsFor(name_->GetText(), has, selected);
    WINDOW win = GetWindow();
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 8), b.add);
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 9), b.rename);
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 10), b.remove);
}

int XVTUsersDialog::AddUser(const char* name) {
    if (!name) return rc::NullArgument;
    // A name already listed in any case returns AlreadyExists before the list or any value is
    // touched.
    if (pendingedit::Listed(list_, name)) return rc::AlreadyExists;
    list_->AddItem(name, 0);
    // The new row is selected before the Set calls below, so they are made while it is the
    // selection; UserName and codes 6003, 6007 and 6009 all fall in 6000–6099, which IsPerUser
    // marks as per entry.
    list_->SelectLast();
    std::string notice = DefaultNoticeName(name);
    Set(UserName, name);
    notices_->Uncheck();
    // The default notice name is stored only if the field's validator accepts it; otherwise the
    // field is emptied and nothing is Set for 6003.
    if (noticeName_->Validate(notice.c_str(), ValidateOnSet)) {
        noticeName_->SetText(notice.c_str());
        Set(6003, notice.c_str());
    } else {
        noticeName_->SetText("");
    }
    pages_->Uncheck();
    pagerNumber_->SetText("");
    pagerDigits_->SetText("");
    // The first service is chosen and Set even though paging starts unchecked, so the new user has
    // a service value from the start.
    service_->SelectFirst();
    char service[kValueRoom] = "";
    if (service_->GetSelectedText(service, sizeof service) == rc::Ok)
        Set(UserPagerService, service);
    email_->Uncheck();
    // The address goes to the server's mailer: a name that makes no valid
    // address leaves the field empty rather than pending unchecked text.
    if (address_->Validate(notice.c_str(), ValidateOnSet)) {
        address_->SetText(notice.c_str());
        Set(6009, notice.c_str());
    } else {
        address_->SetText("");
    }
    UpdateControls();
    return rc::Ok;
}

int XVTUsersDialog::RenameUser(const char* name) {
    bool renamed = false;
    return RenameSelected(name, &renamed);
}

void XVTUsersDialog::DeleteSelected() {
    if (list_->GetSelIndex() < 0) return;
    // The user's pending changes go with it: sent later they would bring
    // the user back before the list removes it.
    TransactionItem* item = SelectedItem();
    if (item) pendingedit::RemoveItem(GetPending(), item);
    QorListObj* entry = list_->GetSelectedItem();
    // The name is copied out of the entry first, so RemoveItem gets text that does not point into
    // the row it removes.
    if (entry) list_->RemoveItem(std::string(entry->GetText()).c_str());
    // The deleted user may have been on any of the three lists, so all three are announced.
    for (bool& flag : announce_)
        flag = true;
    ShowUser();
}

int XVTUsersDialog::ApplyChanges() {
    // A list never loaded would replace the server's users with none.
    if (!ListsLoaded()) return rc::Ok;
    // The joined list carries every listed name, not only the changed ones, and is Set before the
    // per-user groups are built.
    std::string joined = pendingedit::JoinEntries(list_, kListRoom);
    Set(UserList, joined.c_str());
    TransactionGroup* pending = GetPending();
    // Each item goes in a group of its own, which owns a copy of it. Every
    // group is checked before the first is sent, so a refused one leaves
    // the server untouched rather than half changed.
    std::vector<std::unique_ptr<TransactionGroup>> groups;
    for (TransactionItem* item = pending->FirstItem(); item; item = pending->NextItem()) {
        auto group = std::make_unique<TransactionGroup>(txkind::Change);
        TransactionItem* copy = pendingedit::CloneItem(item);
        // A copy the group did not take is freed here, and that item is skipped rather than sent.
        if (group->AddItem(copy) != rc::Ok) {
            delete copy;
            continue;
        }
        int checked = CheckGroup(group.get());
        // Returning here frees every group built so far, so nothing has been sent.
        if (checked != rc::Ok) return checked;
        groups.push_back(std::move(group));
    }
    int result = rc::Ok;
    for (auto& group : groups) {
        // Sending stops at the first failure, and groups sent before it stay applied; the
        // announcements below run whatever the result.
        result = Transact(group.get());
        if (result != rc::Ok) break;
    }
    // Example: announce_ of {true, false, true} sends "Yes" under 10004 (NotifyUserList) and 10024
    // (EmailUserList) only.
    for (int i = 0; i < 3; ++i) {
        if (!announce_[i] || !GetOwner()) continue;
        Event event(kAnnounceCodes[i], "Yes");
        GetOwner()->Update(&event);
    }
    return result;
}

int XVTUsersDialog::Update(Event* event) {
    // Every other event, or any event before the service combo exists, goes to the base class.
    if (!event || event->GetCode() != PagerServiceList || !service_)
        return UpdateObj::Update(event);
    char remembered[kValueRoom] = "";
    bool had = service_->GetSelectedText(remembered, sizeof remembered) == rc::Ok;
    service_->Clear();
    service_->SetChoices(event->GetValue());
    // If the remembered service is still offered it stays selected and nothing is Set.
    if (had && service_->SelectText(remembered) == rc::Ok) return rc::Ok;
    char now[kValueRoom] = "";
    // Otherwise whatever the new choices leave selected is marked changed and Set, so the user's
    // stored service follows the new list; with nothing selected, nothing is Set.
    if (service_->GetSelectedText(now, sizeof now) == rc::Ok) {
        service_->SetChanged(1);
        Set(UserPagerService, now);
    }
    return rc::Ok;
}

long XVTUsersDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTListBasedDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        // Flags start clear on each create, so only this session's changes are announced.
        for (bool& flag : announce_)
            flag = false;
        list_ = new QorListBoxControl(this, 6, UserList, CtlServerValue);
        SetEntryList(list_);
        // The buffer is zero-filled and one byte longer than kListRoom, so the text read always
        // ends in a NUL.
        std::vector<char> users(kListRoom + 1, '\0');
        ReadServerList(UserList, users.data(), users.size());
        // Names are keys without regard to case: a second spelling of a
        // listed name would share its pending changes, so it is left out.
        for (const std::string& name : dlgtext::Split(users.data()))
            if (!pendingedit::Listed(list_, name.c_str())) list_->AddItem(name.c_str(), 0);
        // Selecting the first row makes LoadValues show that user; an empty list leaves no
        // selection.
        list_->SelectFirst();
        name_ = new XVTFilteredControl(this, 7, UserName, CtlServerValue, nullptr, ",[]\n=", 30);
        notices_ = new XVTCheckBoxControl(this, 11, 6002, CtlServerValue);
        noticeName_ = new XVTFilteredControl(this, 13, 6003, CtlServerValue, nullptr, " =", 60);
        pages_ = new XVTCheckBoxControl(this, 14, 6004, CtlServerValue);
        pagerNumber_ =
            new XVTFilteredControl(this, 16, 6005, CtlServerValue, "0123456789-*#,", nullptr, 30);
        pagerDigits_ =
            new XVTFilteredControl(this, 18, 6006, CtlServerValue, "0123456789*#", nullptr, 30);
        service_ = new QorComboBoxControl(this, 20, UserPagerService, CtlServerValue, 0);
        char services[XVTPagerServicesDialog::kListRoom + 1] = "";
        ReadServerList(PagerServiceList, services, sizeof services);
        service_->SetChoices(services);
        email_ = new XVTCheckBoxControl(this, 22, 6008, CtlServerValue);
        address_ = new XVTDataTextControl(this, 24, 6009, CtlServerValue,
                                          XVTDataTextControl::kAddressChars, 60);
        for (XVTControl* c :
             std::vector<XVTControl*>{list_, name_, notices_, noticeName_, pages_, pagerNumber_,
                                      pagerDigits_, service_, email_, address_})
            AddControl(c);
        LoadValues();
        // With an empty list, focus goes to the name field so a first user can be typed.
        if (list_->GetSelIndex() < 0) xvt_scr_set_focus_vobj(name_->GetVobj());
        // registered_ is set only on success, so Leave unregisters only what was registered.
        if (GetOwner() && GetOwner()->Register(PagerServiceList, this) == rc::Ok)
            registered_ = true;
    } else if (ev->type == E_DESTROY) {
        Leave();
    } else if (ev->type == E_CONTROL) {
        int id = ev->v.ctl.id;
        bool focusOnly = ev->v.ctl.ci.focus_change;
        switch (id) {
        case 1:
            // The commits short-circuit, so the first field that fails keeps the dialog open.
            if (!name_->Commit() || !noticeName_->Commit() || !pagerNumber_->Commit() ||
                !pagerDigits_->Commit() || !address_->Commit())
                break;
            ApplyChanges();
            // A refused group keeps the dialog open and still registered.
            if (GroupRefused()) break;
            Leave();
            Close();
            break;
        case 2:
            Leave();
            Close();
            break;
        case 6:
            ShowUser();
            break;
        case 7:
            UpdateButtons();
            break;
        case 8: {
            std::string name = name_->GetText();
            int result = AddUser(name.c_str());
            // AlreadyExists gets its own note; any other code, such as NullArgument, is shown with
            // its number.
            if (result == rc::AlreadyExists)
                xvt_dm_post_note("Error: User %s Already Exists", name.c_str());
            else if (result != rc::Ok)
                xvt_dm_post_note("Internal Error (%d): Unable to Add User [%s]", result,
                                 name.c_str());
            break;
        }
        case 9: {
            std::string name = name_->GetText();
            int result = RenameUser(name.c_str());
            if (result == rc::AlreadyExists)
                xvt_dm_post_note("Error: User %s Already Exists", name.c_str());
            else if (result != rc::Ok)
                xvt_dm_post_note("Internal Error (%d): Unable to Rename User [%s]", result,
                                 name.c_str());
            else
                for (bool& flag : announce_)
                    flag = true;
            UpdateButtons();
            break;
        }
        case 10:
            DeleteSelected();
            break;
        case 11:
        case 14:
        case 22: {
            // Ids map in the same order as the announce flags: 11 → notices and index 0, 14 →
            // pages and index 1, 22 → e-mail and index 2. The box is toggled first, so the value
            // Set is its new state.
            auto* box = id == 11 ? notices_ : id == 14 ? pages_ : email_;
            box->Toggle();
            Set(box->GetCode(), box->IsChecked() ? "Yes" : "No");
            announce_[id == 11 ? 0 : id == 14 ? 1 : 2] = true;
            UpdateControls();
            break;
        }
        case 13:
        case 16:
        case 18:
        case 24: {
            // Focus-only notifications are ignored, so merely entering or leaving a field Sets
            // nothing.
            if (focusOnly) break;
            XVTControl* field = FindControl(id);
            if (!field) break;
            // The field's current text is read from its window title and Set under its own code;
            // for example, id 16 Sets 6005.
            std::string text = dlgtext::Title(field->GetVobj());
            Set(field->GetCode(), text.c_str());
            break;
        }
        case 20: {
            char value[kValueRoom] = "";
            if (service_->GetSelectedText(value, sizeof value) == rc::Ok)
                Set(UserPagerService, value);
            break;
        }
        case 21: {
            // The services editor is built without a pending group or parent and is destroyed when
            // this case ends, after Run returns.
            XVTPagerServicesDialog services(GetOwner(), res::PagerServices, nullptr, nullptr);
            services.Run();
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
