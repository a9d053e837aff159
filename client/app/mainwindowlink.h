// How the FrontEnd makes and handles its main window (the BridgeWindow):
// the few calls it needs, in one place.
#pragma once

#include "kit/kit.h"

class BridgeWindow;
class FrontEnd;

// Creates the main window (type 1, flags 0x93, mask 0x8247b) and its kit
// window.
BridgeWindow* NewMainWindow(FrontEnd* frontEnd, const int rect[4], WINDOW parent, const char* title,
                            int menuBarId);
void DeleteMainWindow(BridgeWindow* window);
WINDOW MainWindowKit(const BridgeWindow* window);
bool MainWindowHasKit(const BridgeWindow* window);
void MainWindowShow(BridgeWindow* window);
void MainWindowMove(BridgeWindow* window, const int rect[4]);
