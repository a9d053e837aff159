// A dialog for the framework tests: any resource, controls made by the
// test on creation, OK applies and closes, Cancel closes, a click on a check
// box toggles it and one on a radio button selects it.
#pragma once

#include "client/dialogs/checkbox.h"
#include "client/dialogs/listchooser.h"
#include "client/dialogs/timecontrol.h"
#include "client/dialogs/radiocontrol.h"
#include "client/dialogs/xvtdialog.h"

#include <functional>
#include <vector>

namespace dlgtest {

class ProbeDialog : public XVTDialog {
public:
    ProbeDialog(DialogOwner* owner, int resId, std::function<void(ProbeDialog*)> make)
        : XVTDialog(owner, resId), make_(std::move(make)) {}

    long HandleEvent(WINDOW win, EVENT* ev) override {
        XVTDialog::HandleEvent(win, ev);
        if (ev->type == E_CREATE) {
            if (make_) make_(this);
            if (load) LoadValues();
        } else if (ev->type == E_CONTROL) {
            int id = ev->v.ctl.id;
            if (id == 1) {
                applied = ApplyChanges();
                if (!GroupRefused()) Close();
            } else if (id == 2) {
                Close();
            } else if (auto* box = dynamic_cast<XVTCheckBoxControl*>(FindControl(id))) {
                box->Toggle();
            } else {
                for (auto* group : radios)
                    if (group->OwnsButton(id)) group->Select(id);
                for (auto* chooser : choosers)
                    if (chooser->OwnsId(id)) chooser->OnControlEvent(ev);
                for (auto* time : times)
                    if (id == time->GetId() + 2 || id == time->GetId() + 3) time->SelectAmPm(id);
            }
        }
        return 0;
    }

    template <class T> T* Add(T* control) {
        AddControl(control);
        return control;
    }

    std::vector<XVTRadioButtonControl*> radios;
    std::vector<QorListChooserControl*> choosers;
    std::vector<QorTimeControl*> times;
    bool load = true;
    int applied = -1;

private:
    std::function<void(ProbeDialog*)> make_;
};

} // namespace dlgtest
