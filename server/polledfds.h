// The descriptors one part of a front end gave poll(), in the order given,
// and what poll() reported for them.
#pragma once

#include "server/fd.h"

#include <cstddef>
#include <map>
#include <poll.h>
#include <vector>

class PolledFds {
public:
    // Forgets what was added and reported before.
    void Clear();
    // Appends an entry for the descriptor (none when it is closed).
    void Add(std::vector<struct pollfd>* fds, int fd, short events);
    size_t Count() const { return fds_.size(); }
    // Takes what poll() reported for the entries added (null: nothing came),
    // then forgets the entries: Add starts the next turn.
    void Take(const struct pollfd* entries);
    // poll() reported something for the descriptor.
    bool Ready(const Fd& fd) const;
    // poll() reported its pipe's other end gone.
    bool Gone(const Fd& fd) const;

private:
    std::vector<int> fds_;
    std::map<int, short> events_;
};
