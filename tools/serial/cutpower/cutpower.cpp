#include "tools/serial/cutpower/cutpower.h"

#include "foundation/serialsys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termio.h>

namespace {

constexpr int kExitFailure = 1;
constexpr long kAfterSmartModeMs = 1000;
constexpr long kAfterCommandMs = 2000;

// Reports the failed step with its error number; closes the port only when
// this program opened it.
int Fail(int fd) {
    int error = errno;
    fprintf(stderr, "cutpower failed %d\n", error);
    if (fd >= 0) TheSerialSys().Close(fd);
    return kExitFailure;
}

bool WriteOne(int fd, char c) {
    ssize_t n = TheSerialSys().Write(fd, &c, 1);
    if (n == 0) errno = EIO; // nothing written and no error number of its own
    return n == 1;
}

} // namespace

int CutpowerMain(int argc, char** argv) {
    if (argc != 4) {
        printf("Bad call to cutpower, only %d args!\n", argc);
        for (int i = 0; i < argc; ++i)
            printf("%s ", argv[i]);
        fputs("\r\n", stdout);
        return kExitFailure;
    }
    const char* device = argv[1];
    bool pnpCable = strcmp(argv[2], "PNP") == 0;
    const char* commands = argv[3];

    SerialSys& sys = TheSerialSys();
    int fd = sys.Open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Fail(-1);

    struct termio settings;
    if (sys.GetTermio(fd, &settings) != 0) return Fail(fd);
    settings.c_cflag &= ~(CBAUD | CSTOPB | PARENB | CSIZE);
    settings.c_cflag |= B2400 | CS8 | CREAD | CLOCAL;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    settings.c_lflag &= ~(ICANON | ECHO);
    settings.c_iflag |= IXON | IXOFF;
    if (sys.Flush(fd, TCIOFLUSH) != 0 || sys.SetTermio(fd, &settings) != 0 ||
        sys.Flush(fd, TCIOFLUSH) != 0 || sys.Flow(fd, TCOON) != 0)
        return Fail(fd);

    if (pnpCable) {
        // The cable takes its power from the lines; the UPS is told even when
        // they cannot be read.
        int lines = 0;
        sys.GetModemLines(fd, &lines);
        lines |= TIOCM_DTR;
        lines &= ~TIOCM_RTS;
        sys.SetModemLines(fd, &lines);
    }

    if (!WriteOne(fd, 'Y')) return Fail(fd);
    sys.SleepMs(kAfterSmartModeMs);

    fputs("\r\nSending:\r\n", stdout);
    fflush(stdout);
    for (const char* c = commands; *c; ++c) {
        printf("%c\r\n", *c);
        fflush(stdout);
        if (!WriteOne(fd, *c)) return Fail(fd);
        sys.SleepMs(kAfterCommandMs);
    }
    sys.Close(fd);
    return 0;
}
