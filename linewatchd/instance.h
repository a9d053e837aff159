// The daemon's single instance: a lock file that decides it and the pid file
// that names it, both in the working directory, both readable and writable
// by the daemon's user alone and write-locked for the daemon's life.
//
// The pid file alone cannot decide it: one that an older start left open to
// others may hold a lock of another user's, which would keep every daemon
// out. So may a lock file that was open to others (an administrator's
// touch) before a start narrowed it: a lock on either that is not proven a
// daemon's (a process of this user's, named by the lock) is not trusted, and
// a fresh file takes the name. The lock file is replaced only by the start
// that holds "<lock file>.new", so two starts never both replace it; holding
// the lock file, a start may put a fresh pid file in place, with no second
// daemon doing the same meanwhile.
#pragma once

extern const char* const LOCK_FILE; // "linewatchd.lock"

// Takes both for the life of the process and writes the own pid. false after
// the messages: "Instance of linewatchd detected already running with pid
// %d. Quitting.\n" when a daemon holds either lock, "Error opening <file>
// file. Quitting." when a file cannot be opened or is not this user's own;
// every other way out says why as well.
bool TakeInstance(const char* lockPath, const char* pidPath);
