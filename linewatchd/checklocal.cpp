/*
 * Opens a serial port, sets it to raw 8-bit 2400 baud with short timed reads, raises carrier
 * detect, runs the echo probe and then drops carrier. Any failing step returns 0, and the holder
 * closes the port on every exit.
 */
#include "linewatchd/checklocal.h"

#include "foundation/serialsys.h"
#include "linewatchd/checkecho.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termio.h>

namespace {

// Closes the port when the check leaves, whichever way it leaves.
class PortHolder {
public:
    explicit PortHolder(int fd) : fd_(fd) {}
    ~PortHolder() {
        if (fd_ >= 0) TheSerialSys().Close(fd_);
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Sets or clears carrier detect in the modem-line word; false when the word
// cannot be read or written.
bool SetCarrierBit(int fd, bool on) {
    int lines = 0;
    if (TheSerialSys().GetModemLines(fd, &lines) != 0) return false;
    if (on)
        lines |= TIOCM_CAR;
    else
        lines &= ~TIOCM_CAR;
    return TheSerialSys().SetModemLines(fd, &lines) == 0;
}

} // namespace

int checklocal(const char* port) {
    SerialSys& sys = TheSerialSys();
    // The holder takes the descriptor even when the open fails; its destructor skips negative
    // values.
    PortHolder holder(sys.Open(port, O_RDWR | O_NOCTTY | O_NONBLOCK));
    int fd = holder.fd();
    if (fd < 0) return 0;

    struct termio settings;
    if (sys.GetTermio(fd, &settings) != 0) return 0;
    settings.c_cflag &= ~(CBAUD | CSTOPB | PARENB | CSIZE);
    settings.c_cflag |= B2400 | CS8 | CREAD;
    // VMIN 0 with VTIME 4 makes a read return after at most 0.4 s, with zero bytes if nothing
    // came.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 4;
    settings.c_lflag &= ~(ICANON | ECHO);
    settings.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IUCLC);
    // Flushing before and after the change discards bytes sent or received under the old settings.
    if (sys.Flush(fd, TCIOFLUSH) != 0 || sys.SetTermio(fd, &settings) != 0 ||
        sys.Flush(fd, TCIOFLUSH) != 0 || sys.Flow(fd, TCOON) != 0)
        return 0;
    if (!SetCarrierBit(fd, true)) return 0;
    if (!checkecho(fd)) return 0;
    if (!SetCarrierBit(fd, false)) return 0;
    return 1;
}
