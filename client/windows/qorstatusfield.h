// The UPS status line: the status flags (code 210) and the link state (207)
// as text on an alarm, warning or plain background.
#pragma once

#include "client/windows/qorfieldwindow.h"

class QorStatusField : public QorFieldWindow {
public:
    QorStatusField(QorWindow* parent, const QorRect& rect, WINDOW parentWin);

    int Update(Event* event) override;
    void OnCreate() override;

    // The text and background colour index (-1: the window background) the
    // flags show.
    static const char* FlagsText(unsigned long flags, int* colour);
    // Status flags as the server sends them: decimal digits only, within an
    // int. False (flags untouched) for any other text.
    static bool ReadFlags(const char* text, int* flags);

private:
    void Show(const char* text, int colour);

    char status_[64] = "";
};
