// Linked only into the test builds of the serial programs (the "_e2e"
// executables), never into the installed ones. A pseudo-terminal has no
// modem lines and discards the other side's unread bytes on an output flush,
// so for the end-to-end runs this layer stands in for the parts of a serial
// line that a pty lacks:
// - PELORIN_TEST_MODEM_LINES names a file holding the input lines (carrier
//   detect, CTS, DSR, ring) as a decimal TIOCM bit set, written by the test.
//   TIOCMGET answers those bits with the output lines last set; every
//   TIOCMSET appends its value as one decimal line to "<file>.set". Without
//   the variable, or without the file, the calls reach the pty and fail as
//   they do there.
// - A blocking open (no O_NONBLOCK) of a port whose CLOCAL is off waits, as a
//   serial port does, until the file shows carrier detect; a signal that
//   comes while it waits ends the wait with EINTR.
// - A flush of output becomes a flush of input only, as on a UART whose
//   bytes have already left.
#include "foundation/serialsys.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kInputLines = TIOCM_CAR | TIOCM_CTS | TIOCM_DSR | TIOCM_RNG;

class PtySerialSys : public RealSerialSys {
public:
    int Open(const char* path, int flags) override {
        if (!(flags & O_NONBLOCK) && ModemFile() && !WaitForCarrier(path, flags)) return -1;
        return RealSerialSys::Open(path, flags);
    }

    int Flush(int fd, int queue) override {
        return RealSerialSys::Flush(fd, queue == TCOFLUSH    ? TCIFLUSH
                                        : queue == TCIOFLUSH ? TCIFLUSH
                                                             : queue);
    }

    int GetModemLines(int fd, int* bits) override {
        int lines = 0;
        if (!ModemFile() || !ReadInputLines(&lines)) return RealSerialSys::GetModemLines(fd, bits);
        *bits = (lines & kInputLines) | (output_ & ~kInputLines);
        return 0;
    }

    int SetModemLines(int fd, const int* bits) override {
        int lines = 0;
        if (!ModemFile() || !ReadInputLines(&lines)) return RealSerialSys::SetModemLines(fd, bits);
        output_ = *bits & ~kInputLines;
        std::string log = std::string(ModemFile()) + ".set";
        if (FILE* f = fopen(log.c_str(), "a")) {
            fprintf(f, "%d\n", *bits);
            fclose(f);
        }
        return 0;
    }

private:
    // As the kernel's wait in such an open: a signal that comes at any time
    // after the wait began, even while the lines are looked at, ends it with
    // EINTR. Signals are held while looking and taken only in the pause.
    static bool WaitForCarrier(const char* path, int flags) {
        sigset_t all, before;
        sigfillset(&all);
        if (sigprocmask(SIG_BLOCK, &all, &before) != 0) return false;
        bool up = false;
        for (;;) {
            int probe = open(path, flags | O_NONBLOCK);
            if (probe < 0) break;
            struct termios t;
            bool local = tcgetattr(probe, &t) == 0 && (t.c_cflag & CLOCAL);
            close(probe);
            int lines = 0;
            if (local || (ReadInputLines(&lines) && (lines & TIOCM_CAR))) {
                up = true;
                break;
            }
            struct timespec pause {
                0, 20 * 1000 * 1000
            };
            if (pselect(0, nullptr, nullptr, nullptr, &pause, &before) < 0 && errno == EINTR) break;
        }
        int error = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = error;
        return up;
    }
    static const char* ModemFile() {
        const char* path = getenv("PELORIN_TEST_MODEM_LINES");
        return path && *path ? path : nullptr;
    }
    static bool ReadInputLines(int* lines) {
        FILE* f = fopen(ModemFile(), "r");
        if (!f) return false;
        bool ok = fscanf(f, "%d", lines) == 1;
        fclose(f);
        return ok;
    }

    int output_ = TIOCM_DTR | TIOCM_RTS; // raised by the open, as on a serial port
};

PtySerialSys ptySys;
const bool installed = (SetSerialSys(&ptySys), true);

} // namespace
