// What the server's loop asks of each front end (TCP, pipes): its state
// after start-up, its descriptors for the one poll() of a turn, what that
// poll() reported, and when it has timed work due.
#pragma once

#include <poll.h>
#include <string>
#include <vector>

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // 0, or why the front end cannot serve (a result code).
    virtual int GetStatus() const = 0;
    // Why it cannot serve, as said first; "" when it can.
    virtual const std::string& Failure() const = 0;
    // Appends the descriptors to watch; Serve takes the same entries back
    // (the caller may append others after them).
    virtual void AddPollFds(std::vector<struct pollfd>* fds) = 0;
    // Serves what poll() reported for the entries AddPollFds added (entries
    // points at the first of them; null when nothing came), then does what
    // is overdue.
    virtual void Serve(const struct pollfd* entries) = 0;
    // Milliseconds until timed work is due; -1 when none.
    virtual long MsUntilDue() const = 0;
};
