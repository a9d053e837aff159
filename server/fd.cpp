/*
 * Move assignment closes the held descriptor before taking the other's. Release leaves -1 behind,
 * so the moved-from holder closes nothing.
 */
#include "server/fd.h"

#include <unistd.h>

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int Fd::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
