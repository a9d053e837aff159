#include "tools/serial/portfun.h"

#include "foundation/serialsys.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int pfd = -1;
struct termios term;
struct timeval tstruct;

namespace {
// The local-mode bit the tools clear besides ECHO.
constexpr tcflag_t kLocalBit2000 = 0x2000;

// Waits for the port to be ready in one direction with the full time-out;
// a descriptor select() cannot watch counts as a failed select.
int WaitForPort(bool forWriting, bool* marked) {
    *marked = false;
    if (pfd < 0 || pfd >= FD_SETSIZE) {
        errno = EBADF;
        return -1;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(pfd, &set);
    struct timeval wait = tstruct;
    int n = forWriting ? TheSerialSys().Select(pfd + 1, nullptr, &set, nullptr, &wait)
                       : TheSerialSys().Select(pfd + 1, &set, nullptr, nullptr, &wait);
    *marked = n > 0 && FD_ISSET(pfd, &set);
    return n;
}
} // namespace

int OpenPort(const char* device) {
    // Opened without waiting: a port whose modem lines count (CLOCAL off)
    // would otherwise hold the open until carrier detect, for ever on a
    // cable without it. Its reads and writes block as before, bounded by the
    // waits in front of them.
    pfd = TheSerialSys().Open(device, O_RDWR | O_NONBLOCK);
    if (pfd < 0) {
        perror("error opening device: ");
        exit(-1);
    }
    int flags = TheSerialSys().GetFlags(pfd);
    if (flags < 0 || TheSerialSys().SetFlags(pfd, flags & ~O_NONBLOCK) < 0) {
        perror("error opening device: ");
        ClosePort();
        exit(-1);
    }
    if (!TheSerialSys().IsTty(pfd)) {
        printf("Device: %s is not a tty\n", device);
        ClosePort();
        exit(-1);
    }
    return 0;
}

int GetPortState(struct termios* saved) {
    if (TheSerialSys().GetAttr(pfd, saved) != 0) {
        perror("Could not get original port state: ");
        return -1;
    }
    return 0;
}

int RestorePortState(const struct termios* saved) {
    if (TheSerialSys().SetAttr(pfd, TCSANOW, saved) != 0) {
        perror("error restoring port state: ");
        return -1;
    }
    return 0;
}

int InitPort(int cable) {
    if (TheSerialSys().GetAttr(pfd, &term) != 0) {
        perror("could not get port state:");
        return -1;
    }
    cfsetispeed(&term, B2400);
    cfsetospeed(&term, B2400);
    term.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    term.c_cflag |= CS8 | HUPCL | CREAD | CLOCAL;
    term.c_lflag |= ICANON;
    term.c_lflag &= ~(ECHO | kLocalBit2000);
    term.c_iflag |= IXON | IXOFF | IGNCR;
    term.c_iflag &= ~(ICRNL | IUCLC);
    int result = 0;
    if (TheSerialSys().SetAttr(pfd, TCSANOW, &term) != 0) {
        perror("error setting port attributes: ");
        result = -1;
    }
    if (cable == cPNPCable) {
        int lines = 0;
        if (TheSerialSys().GetModemLines(pfd, &lines) != 0) {
            perror("error setting modem lines: ");
            return -1;
        }
        lines |= TIOCM_DTR;
        lines &= ~TIOCM_RTS;
        if (TheSerialSys().SetModemLines(pfd, &lines) != 0) {
            perror("error setting modem lines: ");
            return -1;
        }
    }
    return result;
}

int WriteToPort(const char* text) {
    bool marked = false;
    int n = WaitForPort(true, &marked);
    if (!marked) fputs("pfd not set for writing\n", stderr);
    if (n < 0) {
        perror("write select error: ");
        exit(-1);
    }
    if (n == 0) {
        fputs("Write timeout!!\n", stdout);
        return -1;
    }
    ssize_t written = TheSerialSys().Write(pfd, text, strlen(text));
    if (written < 0) {
        perror("error writing to device: ");
        exit(-1);
    }
    return static_cast<int>(written);
}

int ReadFromPort(char* buffer) {
    // Whatever happens below, the caller never meets bytes that were not read.
    buffer[0] = '\0';
    bool marked = false;
    int n = WaitForPort(false, &marked);
    if (!marked) perror("FD_ISSET ERROR ON READ: ");
    if (n == 0) {
        fputs("read timeout!!!\n", stdout);
        exit(-1);
    }
    if (n < 0) {
        perror("Select error: ");
        return -1;
    }
    char answer[kPortReadMax];
    ssize_t count = TheSerialSys().Read(pfd, answer, sizeof answer);
    if (count < 0) {
        perror("Port read error: ");
        exit(-1);
    }
    FlushIO();
    memcpy(buffer, answer, static_cast<size_t>(count));
    buffer[count] = '\0';
    return static_cast<int>(count);
}

void FlushIO() {
    TheSerialSys().Flush(pfd, TCIOFLUSH);
}

void ClosePort() {
    if (pfd >= 0) TheSerialSys().Close(pfd);
    pfd = -1;
}
