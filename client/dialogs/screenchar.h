// Screen settings (resource 13): the client's own temperature units,
// bar-graph choice and sound effects, kept in "pelorin.ini".
#pragma once

#include "client/dialogs/xvtdialog.h"

class QorComboBoxControl;
class XVTCheckBoxControl;

class XVTScreenCharDialog : public XVTDialog {
public:
    enum : int {
        TemperatureUnits = 51,
        BarGraphType = 152,
        SoundEffects = 52,
        TemperatureUnitsChanged = 7020,
        BarGraphTypeChanged = 7021,
    };

    XVTScreenCharDialog(DialogOwner* owner, int resId) : XVTDialog(owner, resId) {}

    long HandleEvent(WINDOW win, EVENT* ev) override;
    // Writes the changed settings, then tells the owner which of units and
    // bar graph changed (7020, 7021) so the panes follow.
    int ApplyChanges() override;

private:
    QorComboBoxControl* units_ = nullptr;
    QorComboBoxControl* bars_ = nullptr;
    XVTCheckBoxControl* sound_ = nullptr;
};
