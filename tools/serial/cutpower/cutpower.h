// cutpower: sends a smart UPS into smart mode and then its command
// characters, one every two seconds (normally the order to turn itself off).
// It is run by the turn-off script and sets the port up on its own, through
// the old terminal interface.
#pragma once

// The whole program; its exit status (0 every character sent, 1 failure).
int CutpowerMain(int argc, char** argv);
