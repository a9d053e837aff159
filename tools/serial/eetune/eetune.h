// eetune: puts a smart UPS into smart mode, checks that it is of the second
// generation, then reads one EEPROM parameter or steps it to its next value.
#pragma once

// Inquire and set modes of CycleEprom.
enum : int { kEepromSet = 0, kEepromInquire = 1 };

// The three usage lines on standard error, then exit status 255.
[[noreturn]] void err_exit();
// The banner on standard output.
void Header();
// Asks the firmware version ("FV <answer>" when verbose); true for a UPS of
// the second generation or later. Ends the program when the port fails.
bool Is2Gen(int verbose);
// Reads (inquire) or steps and reads back (set) the parameter cmd; 0.
int CycleEprom(int mode, const char* cmd);
// The whole program; its exit status.
int EetuneMain(int argc, char** argv);
