/*
 * Keeps a server chooser list in step with discovery. On creation it registers the dialog with the
 * owner for three server events and fills the list from the owner's current servers, or shows a
 * placeholder row. Update then adds, renames or removes rows as events arrive, matching rows by
 * HostOf. Choosing a row sends its full text under ServerHost and closes. Registration is dropped
 * on E_DESTROY or in the destructor, whichever comes first.
 */
#include "client/dialogs/selectserver.h"

#include "client/dialogs/listbox.h"
#include "comm/discovery/binderyentry.h"
#include "foundation/event.h"

#include <cstring>

XVTSelectServerDialog::~XVTSelectServerDialog() { Unsubscribe(); }

std::string XVTSelectServerDialog::HostOf(const char* text) {
    if (!text || std::strlen(text) < 2) return std::string();
    std::string host = text + 2;
    return host.substr(0, host.find(' '));
}

void XVTSelectServerDialog::Unsubscribe() {
    // subscribed_ makes this run only once, so the destructor does not unregister again after
    // E_DESTROY.
    if (!subscribed_ || !GetOwner()) return;
    subscribed_ = false;
    GetOwner()->Unregister(ServerFound, this);
    GetOwner()->Unregister(ServerChanged, this);
    GetOwner()->Unregister(ServerGone, this);
}

long XVTSelectServerDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTDialog::HandleEvent(win, ev);
    switch (ev->type) {
    case E_CREATE: {
        list_ = new QorListBoxControl(this, 3, ServerHost, CtlServerValue);
        AddControl(list_);
        if (GetOwner()) {
            GetOwner()->Register(ServerFound, this);
            GetOwner()->Register(ServerChanged, this);
            GetOwner()->Register(ServerGone, this);
            subscribed_ = true;
        }
        std::unique_ptr<ServerList> servers = GetOwner() ? GetOwner()->GetServerList() : nullptr;
        if (servers && servers->Count() > 0) {
            for (Node* n = servers->GetHead(); n; n = n->GetNext()) {
                auto* entry = static_cast<BinderyEntry*>(n->GetData());
                if (entry && entry->GetName()) list_->AddItem(entry->GetName(), 0);
            }
            // The placeholder was never added here, so ServerFound must not try to remove it.
            placeholderGone_ = true;
            list_->SelectFirst();
        } else {
            list_->AddItem(kPlaceholder, 0);
        }
        break;
    }
    case E_DESTROY:
        Unsubscribe();
        break;
    case E_CONTROL:
        switch (ev->v.ctl.id) {
        case 2:
            Close();
            break;
        case 3:
            if (ev->v.ctl.ci.dbl_click) Choose();
            break;
        case 1:
            Choose();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return 0;
}

void XVTSelectServerDialog::Choose() {
    // While busy_ is set, a second Choose during the Close below does nothing.
    QorListObj* entry = list_ && !busy_ ? list_->GetSelectedItem() : nullptr;
    // No selection, or the placeholder row, chooses nothing and the dialog stays open.
    if (!entry || std::strcmp(entry->GetText(), kPlaceholder) == 0) return;
    // The entry's whole text, not the shown row: a long host name must not
    // arrive cut.
    std::string text = entry->GetText();
    busy_ = true;
    xvt_scr_set_busy_cursor();
    list_->Set(ServerHost, text.c_str());
    Close();
    busy_ = false;
}

int XVTSelectServerDialog::Update(Event* event) {
    // Before E_CREATE there is no list, so events go to the base dialog.
    if (!event || !list_) return XVTDialog::Update(event);
    const char* value = event->GetValue() ? event->GetValue() : "";
    switch (event->GetCode()) {
    case ServerFound:
        // The first found server replaces the placeholder row; later ones are only appended.
        if (!placeholderGone_) {
            list_->RemoveItem(kPlaceholder);
            placeholderGone_ = true;
        }
        list_->AddItem(value, 0);
        return rc::Ok;
    case ServerGone:
    case ServerChanged: {
        std::string host = HostOf(value);
        // Only the first row with the same host is touched. The loop stops right after, so the
        // cursor is not used again after RemoveItem. A host with no row changes nothing.
        for (QorListObj* e = list_->FirstItem(); e; e = list_->NextItem()) {
            if (HostOf(e->GetText()) != host) continue;
            if (event->GetCode() == ServerGone)
                list_->RemoveItem(e->GetText());
            else
                e->SetText(value);
            break;
        }
        return rc::Ok;
    }
    default:
        return XVTDialog::Update(event);
    }
}
