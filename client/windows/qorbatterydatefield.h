// The battery replacement date (code 24), shown as it comes.
#pragma once

#include "client/windows/qorfieldwindow.h"

class QorBatteryDateField : public QorFieldWindow {
public:
    QorBatteryDateField(QorWindow* parent, const QorRect& rect, WINDOW parentWin)
        : QorFieldWindow(parent, rect, 13, 8, 0, parentWin, 24, "Battery Date:", "", nullptr) {}
};
