/*
 * Shared behaviour of the action settings dialogs. On E_CREATE the subclass builds its controls,
 * values are loaded, the dialog registers with the owner for listCode_, and AfterLoad runs last.
 * An event with that code reloads the chooser; any other event goes to the base class.
 * Registration is undone at most once through Leave, whether the dialog closes by OK, by Cancel,
 * by E_DESTROY or by destruction.
 */
#include "client/dialogs/actionsettings.h"

#include "client/dialogs/eventactions.h"
#include "client/dialogs/listchooser.h"
#include "client/dialogs/textcontrol.h"
#include "foundation/event.h"

// A null name is kept as an empty string.
XVTActionSettingsDialog::XVTActionSettingsDialog(DialogOwner* owner, int resId, const char* name,
                                                 TransactionGroup* pending,
                                                 XVTListBasedDialog* parent, int listCode)
    : XVTListBasedDialog(owner, resId, pending, parent), name_(name ? name : ""),
      listCode_(listCode) {}

XVTActionSettingsDialog::~XVTActionSettingsDialog() {
    Leave();
}

// registered_ makes repeated calls harmless: only the first unregisters.
void XVTActionSettingsDialog::Leave() {
    if (registered_ && GetOwner()) GetOwner()->Unregister(listCode_, this);
    registered_ = false;
}

void XVTActionSettingsDialog::AddNameControl(int id) {
    auto* text = new XVTTextControl(this, id, 0, CtlDisplayOnly);
    text->SetText(name_.c_str());
    AddControl(text);
}

// Only the last chooser added is kept in chooser_ and receives list reloads and control events. It
// is refreshed before it is added.
QorListChooserControl* XVTActionSettingsDialog::AddChooser(int firstId, int code, int listCode) {
    chooser_ = new QorListChooserControl(this, firstId, code, listCode, CtlServerValue,
                                         XVTEventActionsDialog::EditUsers);
    chooser_->Refresh();
    AddControl(chooser_);
    return chooser_;
}

int XVTActionSettingsDialog::Update(Event* event) {
    // With listCode_ 0 nothing is intercepted.
    if (event && listCode_ != 0 && event->GetCode() == listCode_) {
        if (chooser_) chooser_->ReloadAvailable();
        return rc::Ok;
    }
    return XVTListBasedDialog::Update(event);
}

long XVTActionSettingsDialog::HandleEvent(WINDOW win, EVENT* ev) {
    XVTListBasedDialog::HandleEvent(win, ev);
    if (ev->type == E_CREATE) {
        CreateControls(win);
        LoadValues();
        // registered_ is set only when Register returns rc::Ok, so a refused registration is never
        // unregistered.
        if (listCode_ != 0 && GetOwner() && GetOwner()->Register(listCode_, this) == rc::Ok)
            registered_ = true;
        AfterLoad();
    } else if (ev->type == E_DESTROY) {
        Leave();
    } else if (ev->type == E_CONTROL) {
        int id = ev->v.ctl.id;
        // Ids owned by the chooser never reach OnControl.
        if (chooser_ && chooser_->OwnsId(id)) {
            chooser_->OnControlEvent(ev);
            return 0;
        }
        switch (id) {
        case 1: {
            // The first field whose Commit yields false ends the handling: nothing is applied and
            // the dialog stays open.
            for (XVTControl* field : checked_)
                if (!field->Commit()) return 0;
            ApplyChanges();
            Leave();
            Close();
            break;
        }
        case 2:
            Leave();
            Close();
            break;
        default:
            OnControl(id);
            break;
        }
    }
    return 0;
}
