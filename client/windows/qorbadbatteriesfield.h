// Bad battery packs out of all packs (items 2 and 1): "01 of 04".
#pragma once

#include "client/windows/qorfieldwindow.h"

class QorBadBatteriesField : public QorFieldWindow {
public:
    QorBadBatteriesField(QorWindow* parent, const QorRect& rect, WINDOW parentWin);
    int Update(Event* event) override;
    void OnCreate() override;

private:
    int packs_ = 0;
    int bad_ = 0;
};
