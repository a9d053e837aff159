// Whether a port loops its output back: the probe of the loop-back cable.
#pragma once

// Writes "Y" to the open port and waits up to 10 s, one read a second, for a
// byte to come back: 1 when the first byte back is "Y", else 0.
int checkecho(int fd);
