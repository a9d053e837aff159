/*
 * Runs portpoke: argv[1] is the device, argv[2] the cable ("PNP", or anything else for normal),
 * and argv[3] the text to send or "verify". It saves the port settings, builds the new ones from
 * them, and then either sends the text or probes for a smart UPS. Once the port is set up, the
 * saved settings are restored on each path.
 */
#include "tools/serial/portpoke/portpoke.h"

#include "foundation/serialsys.h"
#include "tools/serial/portfun.h"
#include "tools/serial/portpoke/pokeport.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr int kExitFailure = 255;
constexpr int kExitSmartUps = 5;
constexpr long kStepMs = 1000;
} // namespace

int PortpokeMain(int argc, char** argv) {
    tstruct.tv_sec = 2;
    tstruct.tv_usec = 0;
    if (argc < 4) {
        fputs("Invalid number of command line arguments!\n", stdout);
        return kExitFailure;
    }
    const char* device = argv[1];
    const char* text = argv[3];
    int cable = strcmp(argv[2], "PNP") == 0 ? portpoke::cPNPCable : portpoke::cNormalCable;

    portpoke::OpenPort(device);
    struct termios saved;
    if (GetPortState(&saved) != 0) return kExitFailure;
    // InitPort changes term in place, so term must start from the port's current settings.
    term = saved;
    if (portpoke::InitPort(cable) != 0) {
        RestorePortState(&saved);
        return kExitFailure;
    }

    int result = 0;
    if (strcmp(text, "verify") != 0) {
        size_t length = strlen(text);
        for (size_t i = 0; i < length; ++i) {
            if (WriteToPort(text + i) < 0) {
                result = kExitFailure;
                break;
            }
            FlushIO();
            // After each write, the flush discards any reply and the pause spaces the steps one
            // second apart.
            TheSerialSys().SleepMs(kStepMs);
        }
    } else {
        char answer[3] = "";
        // Failure is assumed, and only a reply beginning "SM" gives status 5.
        result = kExitFailure;
        if (WriteToPort("Y") >= 0 && portpoke::ReadFromPort(answer, 2) >= 0 &&
            strncmp(answer, "SM", 2) == 0)
            result = kExitSmartUps;
    }
    RestorePortState(&saved);
    return result;
}
