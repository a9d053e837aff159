// The result of the last UPS self test (code 41) in words and colour.
#pragma once

#include "client/windows/qorfieldwindow.h"

class QorSelfTestField : public QorFieldWindow {
public:
    QorSelfTestField(QorWindow* parent, const QorRect& rect, WINDOW parentWin);
    int Update(Event* event) override;
};
