/*
 * Drives the serial port through TheSerialSys. OpenPort sets the fd_ that the other methods use,
 * InitPort applies the line settings after an open, and reads and writes each wait through select
 * no longer than the constructor's time-out. ClosePort resets fd_ and closed_; the destructor
 * closes only a port still open.
 */
#include "linewatchd/simpleups.h"

#include "foundation/serialsys.h"
#include "linewatchd/linewatchd.h"

#include <cerrno>
#include <cstring>

SimpleUps::SimpleUps(long seconds, long microseconds) {
    timeout_.tv_sec = seconds;
    timeout_.tv_usec = microseconds;
}

SimpleUps::~SimpleUps() {
    if (!closed_) ClosePort();
}

int SimpleUps::OpenPort(const char* path, int flags) {
    int fd;
    do {
        fd = TheSerialSys().Open(path, flags);
    } while (fd < 0 && errno == EINTR && !StopRequested());
    if (fd < 0) return -1;
    fd_ = fd;
    closed_ = 0;
    return 0;
}

int SimpleUps::ReadFromPort(char* buffer) {
    if (fd_ < 0 || fd_ >= FD_SETSIZE) return -1;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd_, &set);
    // select may change its time-out, so each wait takes a fresh copy.
    struct timeval wait = timeout_;
    if (TheSerialSys().Select(fd_ + 1, &set, nullptr, nullptr, &wait) <= 0 || !FD_ISSET(fd_, &set))
        return -1;
    return static_cast<int>(TheSerialSys().Read(fd_, buffer, kReadSize));
}

int SimpleUps::WriteToPort(const char* text) {
    if (fd_ < 0 || fd_ >= FD_SETSIZE) return -2;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd_, &set);
    struct timeval wait = timeout_;
    if (TheSerialSys().Select(fd_ + 1, nullptr, &set, nullptr, &wait) <= 0 || !FD_ISSET(fd_, &set))
        return -2;
    // strlen + 1 sends the terminator too: "ABC" writes 4 bytes, the count GetUpsStatus compares
    // with the echo.
    return static_cast<int>(TheSerialSys().Write(fd_, text, strlen(text) + 1));
}

int SimpleUps::InitPort() {
    SerialSys& sys = TheSerialSys();
    if (sys.GetAttr(fd_, &saved_) != 0) return -1;
    settings_ = saved_;
    cfsetispeed(&settings_, B2400);
    cfsetospeed(&settings_, B2400);
    settings_.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CLOCAL);
    settings_.c_cflag |= CS8 | CREAD;
    settings_.c_lflag &= ~(ICANON | ECHO);
    settings_.c_iflag |= IXON | IXOFF;
    sys.Flush(fd_, TCIOFLUSH);
    sys.SetAttr(fd_, TCSANOW, &settings_);
    sys.Flush(fd_, TCIOFLUSH);
    return 0;
}

int SimpleUps::ClosePort() {
    closed_ = 1;
    if (fd_ >= 0) TheSerialSys().Close(fd_);
    fd_ = -1;
    return 0;
}

int SimpleUps::GetPortState() const {
    return closed_;
}
