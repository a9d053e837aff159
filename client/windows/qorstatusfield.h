// The UPS status line: the status flags (code 210) and the link state (207)
// as text on an alarm, warning or plain background. While the link is not
// up the line names the link's state, whatever flags come with it or after
// it: the flags of a UPS nobody can reach are no status.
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
    // The text of a link state that is not 302; false for a value that is
    // no link state.
    static bool LinkText(int state, const char** text, int* colour);
    // What the last flags say, now that the link is up.
    void ShowFlags();

    char status_[64] = "";
    // The last link state heard; flags are shown only while it is 302.
    int link_ = 381;
};
