// The daemon's single instance: a lock file that decides it and the pid file
// that names it, both in the working directory, both readable and writable
// by the daemon's user alone and write-locked for the daemon's life.
//
// The pid file alone cannot decide it: one that an older start left open to
// others may hold a lock of another user's, which would keep every daemon
// out. The lock file was never open to others, so only a daemon can hold it;
// holding it, a start may put a fresh pid file in place of one whose lock is
// another user's, with no second daemon doing the same meanwhile.
#pragma once

extern const char* const LOCK_FILE; // "linewatchd.lock"

// Takes both for the life of the process and writes the own pid. false after
// the messages: "Instance of linewatchd detected already running with pid
// %d. Quitting.\n" when a daemon holds either lock, "Error opening <file>
// file. Quitting." when a file cannot be opened or is not this user's own.
bool TakeInstance(const char* lockPath, const char* pidPath);
