// portpoke's own ways with the port: opened without waiting for the modem
// lines, set up from the settings the program read, read with a count. They
// live in their own namespace beside the shared routines of the same names.
#pragma once

namespace portpoke {

// The cable argument of InitPort; the numbers differ from the shared
// routines' on purpose.
enum : int { cNormalCable = 0, cPNPCable = 1 };

// Opens the device (read and write, not blocking); 0, or ends the program
// when it cannot be opened or is not a terminal.
int OpenPort(const char* device);
// Sets up the global term as read by GetPortState: 2400 baud 8N1, canonical
// input without echo, carriage returns ignored, XON/XOFF and the control
// characters of the UPS line; for the plug-and-play cable DTR raised and RTS
// lowered 100 ms later. 0, or -1 when the settings could not be applied.
int InitPort(int cable);
// Reads at most count bytes into buffer (count + 1 bytes) as a terminated
// text and flushes the port; the count, or -1 when the wait failed (buffer
// then ""). A port that stays silent ends the program without a message.
int ReadFromPort(char* buffer, int count);

} // namespace portpoke
