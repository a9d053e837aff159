/*
 * Implements the modal dialog base, which owns a list of controls walked by one shared cursor and
 * forwards Get and Set to its owner. Every outgoing group is first test-encoded with the GCIP
 * codec and is refused before the owner sees it. LoadValues asks for every registered code in one
 * Get group and records the codes that got no value. ApplyChanges then leaves those codes out of
 * the Set group. Kit events reach HandleEvent through KitHandler.
 */
#include "client/dialogs/xvtdialog.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/xvtcontrol.h"
#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"
#include "foundation/configmgr.h"
#include "foundation/dispatch.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/list.h"

#include <string>

XVTDialog::XVTDialog(DialogOwner* owner, int resId)
    : owner_(owner), resId_(resId), controls_(new List), cursor_(new ListIterator(controls_.get())) {}

XVTDialog::~XVTDialog() {
    // The cursor was made over controls_, so it is released before the list deletes its controls.
    cursor_.reset();
    controls_->ClearAndDelete();
}

int XVTDialog::Set(int code, const char* value) { return owner_ ? owner_->Set(code, value) : rc::NotAvailable; }

int XVTDialog::Get(int code, char* out, size_t size) {
    return owner_ ? owner_->Get(code, out, size) : rc::NotAvailable;
}

int XVTDialog::CheckGroup(TransactionGroup* group) {
    refused_ = false;
    if (!group) return rc::NullArgument;
    GcipProtocol codec;
    std::string text;
    // The encoded text is thrown away: encoding only tests whether the group can be carried.
    if (codec.Encode(group, text) == rc::Ok) return rc::Ok;
    refused_ = true;
    bool unsafe = false;
    // This scan of every item value and attribute only picks the message: any unsafe character
    // gives the first one, and otherwise the failure is taken as length.
    for (TransactionItem* item = group->FirstItem(); item; item = group->NextItem()) {
        if (!GcipProtocol::IsSafeText(item->GetValue())) unsafe = true;
        for (Attribute* a = item->FirstAttribute(); a; a = item->NextAttribute())
            if (!GcipProtocol::IsSafeText(a->GetValue())) unsafe = true;
    }
    if (unsafe)
        xvt_dm_post_error("A value holds a character that cannot be sent to the server.\nNothing was sent.");
    else
        xvt_dm_post_error("The request is too long to send to the server in one message.\nNothing was sent.");
    return rc::InvalidValue;
}

int XVTDialog::SendGroup(TransactionGroup* group) {
    int checked = CheckGroup(group);
    if (checked != rc::Ok) return checked;
    return owner_ ? owner_->SendGroup(group) : rc::NotAvailable;
}

int XVTDialog::Transact(TransactionGroup* group) {
    int checked = CheckGroup(group);
    if (checked != rc::Ok) return checked;
    xvt_scr_set_busy_cursor();
    return owner_ ? owner_->Transact(group) : rc::NotAvailable;
}

int XVTDialog::LoadValues() {
    Dispatcher* d = GetDispatcher();
    List* nodes = d ? d->GetNodes() : nullptr;
    // With no registered codes nothing is asked, the result is 0 and unloaded_ keeps the previous
    // load's record.
    if (!nodes || nodes->Count() == 0) return rc::Ok;
    TransactionGroup group(txkind::Get);
    // No value is sent, so an item still without one afterwards was not
    // answered.
    for (Node* n = nodes->GetHead(); n; n = n->GetNext()) {
        auto* node = static_cast<EventNode*>(n->GetData());
        group.AddItem(new TransactionItem(txkind::Get, node->GetCode(), nullptr));
    }
    unloaded_.clear();
    int result = SendGroup(&group);
    for (TransactionItem* item = group.FirstItem(); item; item = group.NextItem()) {
        const char* value = item->GetValue();
        // A server that could not answer the whole group leaves the items
        // it could not answer empty: those are no values either.
        if (!value || (!*value && result != rc::Ok)) {
            // For example, a reply with a non-zero result and an item value of "" marks that code
            // unloaded, while the same empty value with result 0 is delivered as an empty Event.
            unloaded_.insert(item->GetCode());
            continue;
        }
        Event event(item->GetCode(), value);
        Update(&event);
    }
    // A control left empty is the server's silence, never a value of it.
    if (!unloaded_.empty())
        xvt_dm_post_error("The server did not answer every value.\nFields left empty were not "
                          "loaded and are not sent on OK.");
    return result;
}

int XVTDialog::ApplyChanges() {
    xvt_scr_set_busy_cursor();
    refused_ = false;
    int result = rc::Ok;
    TransactionGroup group(txkind::Set);
    for (XVTControl* c = FirstControl(); c; c = NextControl()) {
        if (!c->IsEnabled() || !c->IsChanged()) continue;
        int flags = c->GetFlags();
        // A server value whose code the last load left unanswered is skipped, so an empty field is
        // never written back as the server's value.
        if ((flags & CtlServerValue) && !IsLoaded(c->GetCode())) continue;
        char value[dlgtext::kValueRoom] = "";
        c->GetValue(value, sizeof value);
        // A display-only server value never enters the group, though it is still written locally
        // if flag 2 is also set.
        if ((flags & CtlServerValue) && !(flags & CtlDisplayOnly))
            group.AddItem(new TransactionItem(txkind::Set, c->GetCode(), value));
        else if (flags & CtlLocalValue)
            result = gConfigManager ? gConfigManager->Set(c->GetCode(), value) : rc::NotAvailable;
    }
    // Transact's result replaces any local write's, and an empty group is never sent.
    if (group.GetItemList() && group.GetItemList()->Count() > 0) result = Transact(&group);
    return result;
}

int XVTDialog::Run() {
    closed_ = false;
    // The dialog is modal, so creation returns only after it has ended; window_ is then cleared
    // for the next Run.
    WINDOW w = xvt_dlg_create_res(W_MODAL, resId_, kEventMask, KitHandler, this);
    window_ = NULL_WIN;
    return w ? rc::Ok : rc::NotAvailable;
}

long XVTDialog::KitHandler(WINDOW win, EVENT* ev) {
    auto* dialog = static_cast<XVTDialog*>(xvt_vobj_get_data(win));
    // A window without a dialog in its data, or a null event, gets 0 and is not handled.
    if (!dialog || !ev) return 0;
    return dialog->HandleEvent(win, ev);
}

void XVTDialog::Centre() {
    // Worked example: a 1024x768 screen and a 400x300 client area give top 234, left 312, bottom
    // 534 and right 712.
    WINDOW screen = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW));
    long W = xvt_vobj_get_attr(screen, ATTR_SCREEN_WIDTH);
    long H = xvt_vobj_get_attr(screen, ATTR_SCREEN_HEIGHT);
    RCT client{0, 0, 0, 0};
    xvt_vobj_get_client_rect(window_, &client);
    long w = client.right - client.left;
    long h = client.bottom - client.top;
    RCT r;
    xvt_rect_set(&r, static_cast<short>((H - h) / 2), static_cast<short>((W - w) / 2), static_cast<short>((H + h) / 2),
                 static_cast<short>((W + w) / 2));
    xvt_vobj_move(window_, &r);
    xvt_vobj_set_visible(window_, TRUE);
}

long XVTDialog::HandleEvent(WINDOW win, EVENT* ev) {
    switch (ev->type) {
    case E_CREATE:
        // window_ is known only from E_CREATE on, and until then Close returns without destroying
        // anything.
        window_ = win;
        Centre();
        break;
    case E_CLOSE:
        Close();
        break;
    case E_DESTROY:
        // The dialog is also marked closed here, so after the kit destroys the window a later
        // Close does not destroy it again.
        closed_ = true;
        break;
    case E_CONTROL: {
        // The control found here is the one the XVTControl constructor stored in the control
        // window's data; a control window without one is ignored.
        auto* control = static_cast<XVTControl*>(xvt_vobj_get_data(ev->v.ctl.ci.win));
        if (control) control->OnControlEvent(ev);
        break;
    }
    default:
        break;
    }
    return 0;
}

// FirstControl and NextControl share one cursor, so a nested walk disturbs the outer one.
XVTControl* XVTDialog::FirstControl() {
    cursor_->Reset();
    return static_cast<XVTControl*>(cursor_->Current());
}

XVTControl* XVTDialog::NextControl() { return static_cast<XVTControl*>(cursor_->Advance()); }

XVTControl* XVTDialog::FindControl(int id) const {
    for (Node* n = controls_->GetHead(); n; n = n->GetNext()) {
        auto* c = static_cast<XVTControl*>(n->GetData());
        if (c && c->GetId() == id) return c;
    }
    return nullptr;
}

void XVTDialog::Move(const int rect[4]) {
    RCT r;
    xvt_rect_set(&r, static_cast<short>(rect[0]), static_cast<short>(rect[1]), static_cast<short>(rect[2]),
                 static_cast<short>(rect[3]));
    xvt_vobj_move(window_, &r);
}

void XVTDialog::GetOuterRect(int rect[4]) const {
    RCT r{0, 0, 0, 0};
    xvt_vobj_get_outer_rect(window_, &r);
    rect[0] = r.top;
    rect[1] = r.left;
    rect[2] = r.bottom;
    rect[3] = r.right;
}

void XVTDialog::AddControl(XVTControl* control) {
    if (control) controls_->Append(control);
}

void XVTDialog::Close() {
    // Repeated calls, and calls made before E_CREATE, do nothing.
    if (closed_ || !window_) return;
    closed_ = true;
    xvt_vobj_destroy(window_);
}
