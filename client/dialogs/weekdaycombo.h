// A drop-down list of the seven day names, filled at its first event.
#pragma once

#include "client/dialogs/combobox.h"

class QorWeekdayComboBoxControl : public QorComboBoxControl {
public:
    static constexpr char kDays[] = "Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday";

    QorWeekdayComboBoxControl(XVTDialog* dialog, int id, int code, int flags)
        : QorComboBoxControl(dialog, id, code, flags, 0) {}

    int Update(Event* event) override {
        if (!HasEntries()) SetChoices(kDays);
        return QorComboBoxControl::Update(event);
    }
};
