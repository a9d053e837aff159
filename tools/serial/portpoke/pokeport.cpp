/*
 * Variants of the shared port routines for portpoke, kept in their own namespace. OpenPort leaves
 * the descriptor non-blocking, so every read depends on the select wait in front of it. InitPort
 * reads nothing from the port: the caller must first load term with the saved settings, which
 * InitPort then changes. ReadFromPort takes its byte limit from the caller instead of using the
 * fixed answer size.
 */
#include "tools/serial/portpoke/pokeport.h"

#include "foundation/serialsys.h"
#include "tools/serial/portfun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <vector>

namespace portpoke {

namespace {
// The first 16 control characters, by Linux index.
constexpr unsigned char kControlChars[16] = {0,    0,    0,    0, 1, 1,    0,    0,
                                             0xFF, 0xFF, 0xFF, 1, 1, 0xFF, 0x11, 0x13};
constexpr long kPnpSettleMs = 100;
} // namespace

int OpenPort(const char* device) {
    pfd = TheSerialSys().Open(device, O_RDWR | O_NONBLOCK);
    if (pfd < 0) {
        perror("error opening device: ");
        exit(-1);
    }
    if (!TheSerialSys().IsTty(pfd)) {
        printf("Device: %s is not a tty\n", device);
        ClosePort();
        exit(-1);
    }
    return 0;
}

int InitPort(int cable) {
    cfsetispeed(&term, B2400);
    cfsetospeed(&term, B2400);
    term.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    term.c_cflag |= CS8 | CREAD | CLOCAL;
    term.c_lflag |= ICANON;
    term.c_lflag &= ~ECHO;
    term.c_iflag |= IXON | IXOFF | IGNCR;
    term.c_iflag &= ~ICRNL;
    static_assert(NCCS >= 16, "the UPS line sets 16 control characters");
    // Only the first 16 entries of c_cc come from the table; later entries keep the values the
    // caller loaded into term.
    memcpy(term.c_cc, kControlChars, sizeof kControlChars);
    if (TheSerialSys().SetAttr(pfd, TCSANOW, &term) != 0) {
        perror("error setting port attributes: ");
        return -1;
    }
    if (cable == cPNPCable) {
        // The cable draws its power from the lines; their results tell the
        // program nothing it could act on.
        TheSerialSys().SleepMs(kPnpSettleMs);
        int lines = 0;
        TheSerialSys().GetModemLines(pfd, &lines);
        lines |= TIOCM_DTR;
        lines &= ~TIOCM_RTS;
        TheSerialSys().SetModemLines(pfd, &lines);
    }
    return 0;
}

int ReadFromPort(char* buffer, int count) {
    buffer[0] = '\0';
    // With nothing to read, buffer is left as "" and no wait happens.
    if (count <= 0) return 0;
    if (pfd < 0 || pfd >= FD_SETSIZE) {
        errno = EBADF;
        perror("Select error: ");
        return -1;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(pfd, &set);
    struct timeval wait = tstruct;
    int n = TheSerialSys().Select(pfd + 1, &set, nullptr, nullptr, &wait);
    // On a time-out, exit(-1) gives status 255 and prints nothing.
    if (n == 0) exit(-1);
    if (n < 0) {
        perror("Select error: ");
        return -1;
    }
    // The buffer is sized to count, so a longer line is cut short. For example, with count 2 and a
    // reply starting "SM", got is 2 and buffer becomes "SM", and FlushIO drops the rest.
    std::vector<char> answer(static_cast<size_t>(count));
    ssize_t got = TheSerialSys().Read(pfd, answer.data(), answer.size());
    if (got < 0) {
        perror("Port read error: ");
        exit(-1);
    }
    FlushIO();
    memcpy(buffer, answer.data(), static_cast<size_t>(got));
    buffer[got] = '\0';
    return static_cast<int>(got);
}

} // namespace portpoke
