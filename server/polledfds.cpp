/*
 * Remembers, in order, the descriptors one part handed to poll(). Take matches poll()'s entries to
 * them by position and keeps each reported event by descriptor, for Ready and Gone until the next
 * Take.
 */
#include "server/polledfds.h"

void PolledFds::Clear() {
    fds_.clear();
    events_.clear();
}

void PolledFds::Add(std::vector<struct pollfd>* fds, int fd, short events) {
    if (fd < 0) return;
    fds->push_back(pollfd{fd, events, 0});
    fds_.push_back(fd);
}

void PolledFds::Take(const struct pollfd* entries) {
    events_.clear();
    // An entry whose fd differs from the one added at its position is skipped, as are entries with
    // no events.
    if (entries)
        for (size_t i = 0; i < fds_.size(); ++i)
            if (entries[i].fd == fds_[i] && entries[i].revents)
                events_[fds_[i]] = entries[i].revents;
    fds_.clear();
}

bool PolledFds::Ready(const Fd& fd) const {
    return fd.IsOpen() && events_.count(fd.Get()) > 0;
}

bool PolledFds::Gone(const Fd& fd) const {
    auto it = fd.IsOpen() ? events_.find(fd.Get()) : events_.end();
    return it != events_.end() && (it->second & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}
