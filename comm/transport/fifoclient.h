// The client end of the pipe rendezvous, in two steps the client device
// calls from its open: FifoClientAttach builds the pipes and channels,
// FifoClientConnect announces the client's pipes to the server and verifies
// both channels.
#pragma once

#include "comm/transport/fifo.h"
#include "comm/transport/fifopair.h"

#include <functional>
#include <memory>
#include <string>

// What a pipe client keeps: the two listen pipes and the two channels, each
// reading the client's own pipe and writing the server's shared one.
struct FifoClientChannels {
    std::unique_ptr<Fifo> dataListen;  // "pub_dlisten"
    std::unique_ptr<Fifo> alertListen; // "pub_alisten"
    std::unique_ptr<FifoPair> data;    // reads "d_client.<pid>", writes "d_fifo"
    std::unique_ptr<FifoPair> alert;   // reads "a_client.<pid>", writes "a_fifo"
    std::string dataPath;              // full path of "d_client.<pid>"
    std::string alertPath;             // full path of "a_client.<pid>"
};

// Makes the temporary directory when missing, waits (five one-second waits)
// while the server holds "./.init_fifo" (only a plain file of this user's:
// another user's lock file is not waited on, a link is not followed; said
// in the log), removes the pipes this user's clients that are gone left
// there (fifoleftovers.h), then makes the client's own pipes
// (mode 0600, exclusively: a name someone else holds is refused and logged
// with the way out, a private TMPDIR) and opens them, makes the server's
// pipes when missing (this end only writes them), and fills out
// (everything in it is replaced). 0, 52 when the lock did not go (logged
// "Unable to attach to Server"), 7 when a pipe of the client's own could
// not be had; 4 for a null out.
int FifoClientAttach(FifoClientChannels* out);

// Waits (five one-second waits) while the server holds "./.fifo_connect"
// (as "./.init_fifo" above), opens the client's own pipes and the listen
// pipes, lets the server's user (the
// owner of the listen pipes) into the client's pipes when it is another
// user than this one or root (an ACL entry; where none can be had, logged
// and 85), announces the two client pipe paths (each waiting up to 2500 ms
// for room in its listen pipe, which anyone may fill; a full one whose
// reader has gone fails at once), waits a second and verifies the data
// channel, then the alert channel (each greeting read within 5000 ms). When both are verified,
// whenVerified runs (still inside the rendezvous) and its result is the
// answer (0 without it); otherwise 85. The lock wait failing logs "Unable to
// make data and alert connections" and answers 85; 4 for missing channels.
int FifoClientConnect(FifoClientChannels* channels, const std::function<int()>& whenVerified = nullptr);

// The client's half of the greeting on one channel: reads at most 80 bytes
// within timeoutMs and, when the text up to the first NUL is
// "SERVER_CONNECTED" in any case, opens the channel (for a pair: the
// server's pipe, which the server made for this client just before it
// greeted) and answers "CLIENT_CONNECTED" on it.
// 0 when verified; 85 otherwise (a wrong text logs failText).
int FifoClientVerify(Stream* channel, int timeoutMs, const char* failText);
