// The date of the last self test (code 39), coloured by its age: over 28
// days the warning colour, over 180 days the alarm colour.
#pragma once

#include "client/windows/qorfieldwindow.h"

class QorTestDateField : public QorFieldWindow {
public:
    QorTestDateField(QorWindow* parent, const QorRect& rect, WINDOW parentWin);
    int Update(Event* event) override;
    int SetValueText(const char* text) override;
};
