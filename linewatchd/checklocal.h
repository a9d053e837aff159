// Whether a port is a modem-control port with a loop-back cable on it.
#pragma once

// Opens the port, sets it to 2400 baud 8N1 raw with a short read time-out
// through the old terminal interface, raises carrier detect in the modem-line
// word and runs checkecho; then drops carrier detect again and closes the
// port. 1 when the line echoed and every step worked, else 0; the port is
// closed on every way out.
int checklocal(const char* port);
