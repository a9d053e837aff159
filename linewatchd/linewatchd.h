// linewatchd: the simple-signalling daemon. Start-up, the stop request of its
// signals and the exit hook.
#pragma once

#include <sys/types.h>

class Controller;

extern Controller* C;              // the one controller, null until made
extern const char* const PID_FILE; // "linewatchd.pid", in the working directory

// SIGTERM and SIGINT ask the daemon to stop; the handler only notes it.
void temp_sig_func(int sig);
// True once a stop was asked for; every wait of the daemon looks at it.
bool StopRequested();
// The exit hook: the controller quits, so no segment outlives the daemon.
void ExitFunc();
// Reads a segment key: decimal digits with an optional "-", within the
// 32 bits of a key, not 0 (which would make a private segment). true and
// *key set, or false.
bool ReadShmKey(const char* text, key_t* key);
// The whole program; the exit status of the process that returns.
int LinewatchdMain(int argc, char** argv);
