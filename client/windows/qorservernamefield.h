// The name of the server being watched; an empty name is the own host.
#pragma once

#include "client/windows/qorfieldwindow.h"

class QorServerNameField : public QorFieldWindow {
public:
    QorServerNameField(QorWindow* parent, const QorRect& rect, WINDOW parentWin);
    int Update(Event* event) override;
    int SetValueText(const char* text) override;
    int Layout() override;
};
