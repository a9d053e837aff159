/*
 * Edits which actions each server event triggers. List entries are events valued by their object
 * id (EventObjectBase plus the event number). The seven boxes mirror that event's EventActions
 * letters, taken from the pending group when present and from the server otherwise. Box clicks
 * rewrite the letters in the pending group, settings buttons open sub-dialogs on the same group,
 * and per-event rules in ShowEvent lock or force the S box.
 */
#include "client/dialogs/eventactions.h"

#include "client/dialogs/adminnotify.h"
#include "client/dialogs/checkbox.h"
#include "client/dialogs/dlgtext.h"
#include "client/dialogs/ductrashutdown.h"
#include "client/dialogs/listbox.h"
#include "client/dialogs/listobj.h"
#include "client/dialogs/pagedlg.h"
#include "client/dialogs/pendingedit.h"
#include "client/dialogs/runcmdfile.h"
#include "client/dialogs/sendemail.h"
#include "client/dialogs/usernotify.h"
#include "client/dialogs/users.h"
#include "client/resources.h"
#include "comm/request/transact.h"
#include "foundation/attribute.h"
#include "foundation/configmgr.h"
#include "foundation/globals.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// Room of the letters, names and defaults read here: 127 characters and the NUL.
constexpr size_t kValueRoom = 128;
// Room of the event list read from the server.
constexpr size_t kEventListRoom = 4096;

// A check box id, its action code and its flags; the box's settings button has id box + 1.
struct Action {
    int box;
    int code;
    int flags;
};
// The check boxes in control-list order: L, U, A, S, C, P, M.
const Action kBoxes[XVTEventActionsDialog::kActions] = {
    {6, XVTEventActionsDialog::ActionLog, CtlDisplayOnly},
    {10, XVTEventActionsDialog::ActionUserNotify, CtlServerValue},
    {8, XVTEventActionsDialog::ActionAdminNotify, CtlServerValue},
    {18, XVTEventActionsDialog::ActionDuctraShutdown, CtlServerValue},
    {12, XVTEventActionsDialog::ActionCommandFile, CtlServerValue},
    {16, XVTEventActionsDialog::ActionPage, CtlServerValue},
    {14, XVTEventActionsDialog::ActionEmail, CtlServerValue},
};
// Indexes of the L box, which no event rule touches, and of the S box that the rules lock or
// force.
constexpr int kBoxL = 0, kBoxS = 3;
} // namespace

// Without a parent's pending group the dialog makes and owns a Change group; a borrowed group is
// never deleted here.
XVTEventActionsDialog::XVTEventActionsDialog(DialogOwner* owner, int resId,
                                             TransactionGroup* pending, XVTListBasedDialog* parent)
    : XVTListBasedDialog(owner, resId, pending ? pending : new TransactionGroup(txkind::Change),
                         parent),
      ownsGroup_(pending == nullptr) {}

XVTEventActionsDialog::~XVTEventActionsDialog() {
    if (ownsGroup_) delete GetPending();
}

char XVTEventActionsDialog::ActionLetter(int code) {
    switch (code) {
    case ActionLog:
        return 'L';
    case ActionAdminNotify:
        return 'A';
    case ActionUserNotify:
        return 'U';
    case ActionDuctraShutdown:
        return 'S';
    case ActionCommandFile:
        return 'C';
    case ActionPage:
        return 'P';
    case ActionEmail:
        return 'M';
    default:
        return '-';
    }
}

// 0 when nothing is selected or the value has no leading number.
int XVTEventActionsDialog::SelectedObject() const {
    std::string value;
    if (!pendingedit::SelectedValue(list_, value)) return 0;
    return std::atoi(value.c_str());
}

// A per-event code matches only the selected event's item, and never without a selection; any
// other code matches an item of the same code.
int XVTEventActionsDialog::MatchesItem(int code, TransactionItem* item) {
    if (!item) return 0;
    if (!IsPerEvent(code)) return item->GetCode() == code;
    int object = SelectedObject();
    return object != 0 && item->GetCode() == object;
}

// out is emptied first, so it stays empty when the answer lacks the attribute; SendGroup's result
// is returned either way.
int XVTEventActionsDialog::QueryObject(int objectId, int code, char* out, size_t size) {
    if (out && size) out[0] = '\0';
    TransactionGroup query(txkind::Query);
    auto* item = new TransactionItem(txkind::Query, objectId, nullptr);
    item->AddAttribute(code, "");
    query.AddItem(item);
    int result = SendGroup(&query);
    Attribute* answer = pendingedit::FindAttribute(item, code);
    if (answer) dlgtext::Copy(out, size, answer->GetValue());
    return result;
}

// Per-event values come from the server for the selected event, not from pending edits.
int XVTEventActionsDialog::Get(int code, char* out, size_t size) {
    if (out && size) out[0] = '\0';
    if (!GetOwner()) return rc::NullName;
    if (!IsPerEvent(code)) return GetOwner()->Get(code, out, size);
    // No event selected: there is no object to ask.
    int object = SelectedObject();
    if (object == 0) return rc::NullArgument;
    return QueryObject(object, code, out, size);
}

int XVTEventActionsDialog::Set(int code, const char* value) {
    // Action codes edit one letter string, the pending one or else the server's: "Yes" adds the
    // letter once and anything else removes it. Example: "LA" with ActionPage "Yes" gives "LAP".
    if (code >= ActionLog && code <= ActionEmail) {
        char letter = ActionLetter(code);
        char letters[kValueRoom] = "";
        Attribute* pending = FindPending(EventActions, nullptr);
        if (pending)
            dlgtext::Copy(letters, sizeof letters, pending->GetValue());
        else if (Get(EventActions, letters, sizeof letters) == rc::NullArgument)
            return rc::NullArgument;
        std::string text = letters;
        size_t at = text.find(letter);
        if (dlgtext::SameText(value, "Yes")) {
            if (at == std::string::npos) text += letter;
        } else if (at != std::string::npos) {
            text.erase(at, 1);
        }
        Set(EventActions, text.c_str());
        return rc::Ok;
    }
    // EditUsers carries no value: it runs the users dialog with no pending group.
    if (code == EditUsers) {
        XVTUsersDialog users(GetOwner(), res::Users, nullptr, nullptr);
        users.Run();
        return rc::Ok;
    }
    TransactionGroup* group = GetPending();
    if (!group) return rc::NullArgument;
    TransactionItem* item = nullptr;
    if (SetPending(code, value, &item)) return rc::Ok;
    // A global code gets its own Set item, which is freed when the group refuses it.
    if (!IsPerEvent(code)) {
        auto* added = new TransactionItem(txkind::Set, code, value);
        int result = group->AddItem(added);
        if (result != rc::Ok) delete added;
        return result;
    }
    // Never a pending item for an object id made up without a selection.
    int object = SelectedObject();
    if (object == 0) return rc::NullArgument;
    // With no pending item for the event, a Change item keyed by its object id is made; a refused
    // one is freed and nothing is recorded.
    if (!item) {
        item = new TransactionItem(txkind::Change, object, nullptr);
        if (group->AddItem(item) != rc::Ok) {
            delete item;
            return rc::NullArgument;
        }
    }
    item->AddAttribute(code, value ? value : "");
    return rc::Ok;
}

int XVTEventActionsDialog::LoadValues() {
    ShowEvent();
    return rc::Ok;
}

// Settings buttons are turned off in either state; ShowEvent enables each one whose letter is set.
void XVTEventActionsDialog::EnableSelectionControls(bool on) {
    WINDOW win = GetWindow();
    for (int i = 0; i < kActions; ++i) {
        if (on)
            boxes_[i]->Enable();
        else
            boxes_[i]->Disable();
        xvt_vobj_set_enabled(xvt_win_get_ctl(win, kBoxes[i].box + 1), FALSE);
    }
    xvt_vobj_set_enabled(xvt_win_get_ctl(win, 20), on);
}

void XVTEventActionsDialog::ShowEvent() {
    xvt_scr_set_busy_cursor();
    WINDOW win = GetWindow();
    int object = SelectedObject();
    // With no selection every box is cleared and disabled, so no edit can target object 0.
    if (object == 0) {
        for (auto* box : boxes_)
            box->Uncheck();
        EnableSelectionControls(false);
        return;
    }
    EnableSelectionControls(true);
    char letters[kValueRoom] = "";
    Attribute* pending = FindPending(EventActions, nullptr);
    if (pending)
        dlgtext::Copy(letters, sizeof letters, pending->GetValue());
    else
        Get(EventActions, letters, sizeof letters);
    // Example: the letters "LS" check L and S and enable their buttons 7 and 19.
    for (int i = 0; i < kActions; ++i) {
        bool on = std::strchr(letters, ActionLetter(kBoxes[i].code)) != nullptr;
        boxes_[i]->SetChecked(on);
        xvt_vobj_set_enabled(xvt_win_get_ctl(win, kBoxes[i].box + 1), on);
    }
    int n = object - EventObjectBase;
    auto button = [win](int id, bool on) { xvt_vobj_set_enabled(xvt_win_get_ctl(win, id), on); };
    XVTCheckBoxControl* s = boxes_[kBoxS];
    // The rules below override what the letters set, keyed by the event number n.
    switch (n) {
    // Every box except L is cleared and locked, together with its settings button.
    case 2001:
        for (int i = 0; i < kActions; ++i) {
            if (i == kBoxL) continue;
            boxes_[i]->Uncheck();
            boxes_[i]->Disable();
            button(kBoxes[i].box + 1, false);
        }
        break;
    // S is forced off and locked, and its settings button 19 is disabled.
    case 1006:
    case 2004:
        s->Uncheck();
        s->Disable();
        button(19, false);
        break;
    // S is forced on and locked, and button 19 stays usable.
    case 2003:
        s->Check();
        s->Disable();
        button(19, true);
        break;
    // S is locked as the letters set it, and button 19 is disabled.
    case 1005:
        s->Disable();
        button(19, false);
        break;
    // S is locked as the letters set it, and button 19 is enabled.
    case 1016:
        s->Disable();
        button(19, true);
        break;
    default:
        // Other numbers from 1000 to 1999 force S off and lock it; any other number, such as 2500,
        // leaves S editable.
        if (n / 1000 == 1) {
            s->Uncheck();
            s->Disable();
        } else {
            s->Enable();
        }
        break;
    }
}

// Writes letters for any event, selected or not: the first item keyed by objectId gets them, and a
// Change item is made when none exists.
void XVTEventActionsDialog::SetPendingActions(int objectId, const char* letters) {
    TransactionGroup* group = GetPending();
    TransactionItem* found = nullptr;
    for (TransactionItem* item = group->FirstItem(); item; item = group->NextItem())
        if (item->GetCode() == objectId) {
            found = item;
            break;
        }
    if (!found) {
        found = new TransactionItem(txkind::Change, objectId, nullptr);
        if (group->AddItem(found) != rc::Ok) {
            delete found;
            return;
        }
    }
    pendingedit::SetAttribute(found, EventActions, letters);
}

// Records the selected event's server defaults as its pending actions; a failed query changes
// nothing.
void XVTEventActionsDialog::RevertEvent() {
    int object = SelectedObject();
    if (object == 0) return;
    char defaults[kValueRoom] = "";
    if (QueryObject(object, DefaultEventActions, defaults, sizeof defaults) != rc::Ok) return;
    Set(EventActions, defaults);
    ShowEvent();
}

// Set only reaches the selected event, so each listed event's defaults go through
// SetPendingActions; an event whose query fails keeps its pending values.
void XVTEventActionsDialog::RevertAllEvents() {
    std::vector<int> objects;
    for (QorListObj* e = list_->FirstItem(); e; e = list_->NextItem())
        objects.push_back(std::atoi(e->GetText()));
    for (int object : objects) {
        char defaults[kValueRoom] = "";
        if (QueryObject(object, DefaultEventActions, defaults, sizeof defaults) == rc::Ok)
            SetPendingActions(object, defaults);
    }
    ShowEvent();
}

// Passes the selected event's shown name and this dialog's pending group, so the sub-dialog's
// edits join that group.
void XVTEventActionsDialog::OpenActionDialog(int buttonId) {
    xvt_scr_set_busy_cursor();
    if (SelectedObject() == 0) return;
    char name[kValueRoom] = "";
    list_->GetSelectedShown(name, sizeof name);
    std::unique_ptr<XVTDialog> dialog;
    TransactionGroup* pending = GetPending();
    switch (buttonId) {
    // The log button goes to the owner, which opens the log settings on this pending group with
    // this dialog as parent.
    case 7:
        if (GetOwner()) GetOwner()->ShowConfigLog(pending, this);
        return;
    case 9:
        dialog = std::make_unique<XVTAdminNotifyDialog>(GetOwner(), res::AdminNotify, name, pending,
                                                        this);
        break;
    case 11:
        dialog =
            std::make_unique<XVTUserNotifyDialog>(GetOwner(), res::UserNotify, name, pending, this);
        break;
    case 13:
        dialog = std::make_unique<XVTRunCommandFileDialog>(GetOwner(), res::RunCommandFile, name,
                                                           pending, this);
        break;
    case 15:
        dialog =
            std::make_unique<XVTSendEMailDialog>(GetOwner(), res::SendEMail, name, pending, this);
        break;
    case 17:
        dialog = std::make_unique<XVTPageDialog>(GetOwner(), res::Page, name, pending, this);
        break;
    case 19:
        dialog = std::make_unique<XVTDuctraShutdownDialog>(GetOwner(), res::DuctraShutdown, name,
                                                           pending, this);
        break;
    default:
        return;
    }
    dialog->Run();
}

long XVTEventActionsDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTListBasedDialog::HandleEvent(win, ev);
    // The list and the boxes must exist before LoadValues, because ShowEvent reads the selection
    // and writes every box.
    if (ev->type == E_CREATE) {
        list_ = new QorListBoxControl(this, 4, EventList, CtlDisplayOnly);
        std::vector<char> events(kEventListRoom, '\0');
        ReadServerList(EventList, events.data(), events.size());
        for (const std::string& number : dlgtext::Split(events.data())) {
            // An event number the server sent is taken only when it is all
            // digits and leaves room for its object id.
            if (number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos)
                continue;
            long n = std::strtol(number.c_str(), nullptr, 10);
            // Numbers above INT_MAX - EventObjectBase are skipped so that the object id cannot
            // overflow int.
            if (n > INT_MAX - EventObjectBase) continue;
            char name[kValueRoom] = "Unknown";
            if (gConfigManager)
                gConfigManager->GetByKey("DuctraEventNames", number.c_str(), name, sizeof name);
            char object[16];
            std::snprintf(object, sizeof object, "%d", EventObjectBase + static_cast<int>(n));
            // The pair shows the event's name while the entry's value stays the object id that
            // SelectedObject parses, such as EventObjectBase + 12 for event 12.
            list_->AddPair(object, name);
            list_->AddItem(object, 0);
        }
        list_->SelectFirst();
        AddControl(list_);
        for (int i = 0; i < kActions; ++i) {
            boxes_[i] =
                new XVTCheckBoxControl(this, kBoxes[i].box, kBoxes[i].code, kBoxes[i].flags);
            AddControl(boxes_[i]);
        }
        LoadValues();
    } else if (ev->type == E_CONTROL) {
        int id = ev->v.ctl.id;
        switch (id) {
        // A refused group keeps the dialog open for correction.
        case 1:
            ApplyChanges();
            if (!GroupRefused()) Close();
            break;
        case 2:
            Close();
            break;
        case 4:
            ShowEvent();
            break;
        case 6:
        case 8:
        case 10:
        case 12:
        case 14:
        case 16:
        // Ignored without a selection; otherwise the box toggles, its settings button (id + 1)
        // follows it, and "Yes" or "No" goes through Set.
        case 18: {
            if (SelectedObject() == 0) break;
            auto* box = static_cast<XVTCheckBoxControl*>(FindControl(id));
            if (!box) break;
            box->Toggle();
            bool on = box->IsChecked();
            xvt_vobj_set_enabled(xvt_win_get_ctl(win, id + 1), on);
            Set(box->GetCode(), on ? "Yes" : "No");
            break;
        }
        case 7:
        case 9:
        case 11:
        case 13:
        case 15:
        case 17:
        case 19:
            OpenActionDialog(id);
            break;
        case 20: {
            ASK_RESPONSE answer =
                xvt_dm_post_ask("This One", "All", "Cancel",
                                "Do you want to revert the actions for\nTHIS EVENT or ALL EVENTS?");
            // RESP_DEFAULT is "This One" and RESP_2 is "All"; Cancel does nothing.
            if (answer == RESP_DEFAULT)
                RevertEvent();
            else if (answer == RESP_2)
                RevertAllEvents();
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
