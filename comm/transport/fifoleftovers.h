// The pipes a client of this user left in the pipe directory when it went
// away in its handshake (killed between making its pipes and unlinking
// them). Left there, they are names another user's client of the same pid
// cannot have, and material anyone may announce in their owner's name; a
// client sweeps them once as it attaches.
#pragma once

#include <string>

namespace fifoleftovers {

// Directory entries looked at per sweep: the directory is shared, and
// anyone may fill it with names.
constexpr int kMaxEntries = 1024;
// A client opens its pipe right after making it; a younger pipe nobody
// reads may be a live client between the two steps.
constexpr int kMinAgeSeconds = 30;

struct Sweep {
    int examined = 0; // directory entries looked at
    int removed = 0;  // pipes unlinked
};

// Looks at no more than maxEntries entries of dir and unlinks each
// "d_client.<pid>" and "a_client.<pid>" (pid as a client writes it: 1 to 9
// digits, no leading zero) that is a FIFO of this effective uid, whose
// modification time is at least kMinAgeSeconds old on the clock seam,
// whose pid names no process (kill(pid, 0) fails with ESRCH) and that no
// process reads (a non-blocking write-only open fails with ENXIO), as long
// as the name still holds that pipe when it is unlinked. Links, other
// files and other users' pipes are never touched nor followed.
// 0, or rc::OpenFailed when dir cannot be read (nothing done); out, when
// given, tells what was done.
int RemoveLeftoverClientPipes(const std::string& dir, Sweep* out = nullptr,
                              int maxEntries = kMaxEntries);

} // namespace fifoleftovers
