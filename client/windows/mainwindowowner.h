// What the main window asks of the object that owns it: the task-window
// controller (FrontEnd) derives from this, so the windows layer builds and is
// tested without the application above it.
#pragma once

#include "foundation/updateobj.h"
#include "kit/kit.h"

class MainWindowOwner : public UpdateObj {
public:
    // Entry index (0-14) of the colour table.
    virtual COLOR GetColor(int index) = 0;
    // Non-zero: a window starts repainting; zero: it is done.
    virtual int SetBusy(int flag) = 0;
    // The message pane was double-clicked.
    virtual int ShowEventLog() = 0;
    // A menu command picked in the main window.
    virtual long DoCommand(WINDOW win, MENU_TAG tag) = 0;
    // Register, Unregister, Get and Set are UpdateObj's: the main window
    // registers itself for the codes its panes show, takes itself off again
    // when it is deleted, and passes every Get and Set on.
};
