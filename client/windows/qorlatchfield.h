// A field that keeps the largest (or the smallest) value it has seen.
#pragma once

#include "client/windows/qorfieldwindow.h"

enum LatchMode : int { LatchMaximum = 0, LatchMinimum = 1 };

class QorLatchField : public QorFieldWindow {
public:
    QorLatchField(QorWindow* parent, const QorRect& rect, int labelWidth, int valueWidth,
                  int unitsWidth, WINDOW parentWin, int code, const char* label,
                  const char* value, const char* units, int mode);

    int Update(Event* event) override;
    int SetValueText(const char* text) override;

private:
    int mode_;
};
