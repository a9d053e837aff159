// The outside script that stops the host's services when the daemon gives
// up: "./stopsvc.sh" in the working directory.
#pragma once

extern const char* const STOP_SCRIPT;

// Runs the script without a shell (through the descriptor that was checked,
// with /bin/sh reading it when it has no interpreter line) and waits for it;
// with quietErrors its standard error goes to /dev/null. The script runs only
// when it is a regular file, not a link, owned by root or by the daemon's
// user, not writable by group or others, in a directory with the same rules.
// The script's exit status; -1 when it was refused, missing or not started.
int RunStopScript(const char* path, bool quietErrors);
