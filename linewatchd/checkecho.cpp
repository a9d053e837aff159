/*
 * Writes one "Y", then polls for a reply, pausing between misses; a stop request cuts the wait
 * short.
 */
#include "linewatchd/checkecho.h"

#include "foundation/serialsys.h"
#include "linewatchd/linewatchd.h"

namespace {
constexpr int kTries = 10;
constexpr long kPauseMs = 1000;
} // namespace

int checkecho(int fd) {
    SerialSys& sys = TheSerialSys();
    if (sys.Write(fd, "Y", 1) != 1) return 0;
    for (int i = 0; i < kTries && !StopRequested(); ++i) {
        char c = 0;
        // Any other first byte fails at once.
        if (sys.Read(fd, &c, 1) == 1) return c == 'Y' ? 1 : 0;
        sys.SleepMs(kPauseMs);
    }
    return 0;
}
