// Serial-port routines of the smart-UPS tools: one open port at a time, kept
// in the globals below and set up for the UPS's 2400-baud line of single
// character commands. A routine that cannot go on ends the program with
// status 255 after its message, as the tools expect of it.
#pragma once

#include <sys/time.h>
#include <termios.h>

extern int pfd;                // the open port, -1 before OpenPort
extern struct termios term;    // the settings InitPort builds and applies
extern struct timeval tstruct; // the time-out of every port wait

// InitPort's cable argument.
enum : int { cPNPCable = 0, cNormalCable = 1 };

// One answer is at most kPortReadMax bytes; answer buffers hold
// kPortBufferSize bytes (the answer and its terminator).
constexpr int kPortReadMax = 40;
constexpr int kPortBufferSize = kPortReadMax + 1;

// Opens the device for reading and writing (without waiting for carrier
// detect); 0, or ends the program when it cannot be opened or is not a
// terminal.
int OpenPort(const char* device);
// tcgetattr into / tcsetattr (at once) from the caller's settings; 0 or -1.
int GetPortState(struct termios* saved);
int RestorePortState(const struct termios* saved);
// 2400 baud, 8N1, canonical input without echo, carriage returns ignored,
// XON/XOFF; for the plug-and-play cable DTR raised and RTS lowered. 0 or -1.
int InitPort(int cable);
// Writes the text (without terminator) once the port takes it; the count,
// or -1 when the port stayed busy for the whole time-out.
int WriteToPort(const char* text);
// Reads one answer (at most kPortReadMax bytes) into buffer as a terminated
// text, then flushes the port; the count, or -1 when the wait failed (buffer
// then holds ""). A port that stays silent ends the program.
int ReadFromPort(char* buffer);
void FlushIO();
void ClosePort();
