/*
 * Binds one dialog resource control to its kit window and to one value code, and routes that value
 * by the flags. Server values register with the dialog, so its Get group loads them, and they are
 * written back through the dialog. Local settings are read from the configuration manager at
 * construction and written to it again. The base keeps a text copy (kept_) that GetValue hands
 * out, and subclasses show values through SetValue.
 */
#include "client/dialogs/xvtcontrol.h"

#include "client/dialogs/dlgtext.h"
#include "client/dialogs/xvtdialog.h"
#include "foundation/configmgr.h"
#include "foundation/event.h"
#include "foundation/globals.h"

XVTControl::XVTControl(XVTDialog* dialog, int id, int code, int flags)
    : dialog_(dialog), id_(id), code_(code), flags_(flags) {
    kept_.reserve(dlgtext::kTitleRoom);
    // With no dialog or an id of 0 the control has no kit window, and win_ stays NULL_WIN.
    if (dialog_ && id_ != 0) {
        win_ = xvt_win_get_ctl(dialog_->GetWindow(), id_);
        // A control made later on the same id takes the kit events over.
        if (win_) xvt_vobj_set_data(win_, this);
    }
    // A server value with code 0 is never registered; it takes the local branch only if flag 2 is
    // also set.
    if ((flags_ & CtlServerValue) && code_ != 0) {
        if (dialog_) dialog_->Register(code_, this);
    } else if (flags_ & CtlLocalValue) {
        char value[dlgtext::kValueRoom] = "";
        if (gConfigManager) gConfigManager->Get(code_, value, sizeof value);
        SetKept(value);
    }
}

XVTControl::~XVTControl() {
    // The pointer is cleared only while the window still points here, so a later control on the
    // same id keeps its binding.
    if (win_ && xvt_vobj_get_data(win_) == this) xvt_vobj_set_data(win_, nullptr);
    dlgtext::Wipe(kept_);
}

void XVTControl::SetKept(const char* text) {
    dlgtext::Replace(kept_, text ? text : "");
    hasKept_ = true;
}

int XVTControl::Update(Event* event) {
    if (event && event->GetCode() == code_) SetValue(event->GetValue());
    return rc::Ok;
}

int XVTControl::Set(int code, const char* value) {
    if (flags_ & CtlLocalValue) return gConfigManager ? gConfigManager->Set(code, value) : rc::NotAvailable;
    // The flags are compared exactly: a server value also marked display-only (1|4) is written
    // nowhere and returns 0.
    if (flags_ == CtlServerValue) return dialog_ ? dialog_->Set(code, value) : rc::NotAvailable;
    return rc::Ok; // shown only: nothing to write
}

int XVTControl::Get(int code, char* out, size_t size) {
    return dialog_ ? dialog_->Get(code, out, size) : rc::NotAvailable;
}

int XVTControl::OnControlEvent(EVENT*) {
    changed_ = 1;
    return rc::Ok;
}

void XVTControl::Enable() {
    xvt_vobj_set_enabled(win_, TRUE);
    enabled_ = 1;
}

void XVTControl::Disable() {
    xvt_vobj_set_enabled(win_, FALSE);
    enabled_ = 0;
}

void XVTControl::Move(const int rect[4]) {
    RCT r;
    xvt_rect_set(&r, static_cast<short>(rect[0]), static_cast<short>(rect[1]), static_cast<short>(rect[2]),
                 static_cast<short>(rect[3]));
    xvt_vobj_move(win_, &r);
}

void XVTControl::GetOuterRect(int rect[4]) const {
    RCT r{0, 0, 0, 0};
    xvt_vobj_get_outer_rect(win_, &r);
    rect[0] = r.top;
    rect[1] = r.left;
    rect[2] = r.bottom;
    rect[3] = r.right;
}

int XVTControl::SetValue(const char*) { return rc::Ok; }

// Without a kept value, out is left untouched.
int XVTControl::GetValue(char* out, size_t size) {
    if (hasKept_ && out) dlgtext::Copy(out, size, kept_.c_str());
    return rc::Ok;
}
