/*
 * Parses the options, opens and sets up the port, and switches the UPS to smart mode with "Y". It
 * then asks for the firmware version so that it can refuse units of the first generation, and
 * finally reads or steps one EEPROM parameter. Every port call goes through the shared routines
 * and their globals. So OpenPort must come first, the saved settings are taken before InitPort
 * changes them, and RestorePortState runs before ClosePort releases the descriptor. Most failures
 * end the program at once with status 255.
 */
#include "tools/serial/eetune/eetune.h"

#include "tools/serial/portfun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
// This is the same status that exit(-1) in the shared port routines produces.
constexpr int kExitFailure = 255;

void PrintRule() {
    for (int i = 0; i < 73; ++i)
        putchar('-');
    putchar('\n');
}
} // namespace

void err_exit() {
    fputs("usage: eetune [-s|-i][-n][-d <device name>][-c <cmd>][-t <cable type>\n", stderr);
    fputs("example: to set an eeprom parameter: \n", stderr);
    fputs("         eetune -s -d /dev/your_device -c eeprom_cmd -t Normal\n", stderr);
    exit(kExitFailure);
}

void Header() {
    PrintRule();
    printf("%30s%s\n", "", "eetune v2.0");
    PrintRule();
}

bool Is2Gen(int verbose) {
    char answer[kPortBufferSize] = "";
    if (WriteToPort("V") < 0) {
        fputs("Error writing to port\n", stderr);
        exit(kExitFailure);
    }
    if (ReadFromPort(answer) < 0) {
        fputs("Error reading port\n", stderr);
        exit(kExitFailure);
    }
    // verbose is the mode at the call site, so the version line is printed only when inquiring,
    // because kEepromInquire is 1.
    if (verbose == 1) printf("FV %s", answer);
    // The generation shows in the second character; an answer too short to
    // have one ends at its terminator, which counts as an old unit.
    return static_cast<signed char>(answer[1]) > 'P';
}

namespace {
// One command and its answer; false when the answer could not be read.
bool Exchange(const char* text, const char* cmd, char* answer) {
    // A failed write is only reported and the read still follows; a silent port ends the program
    // inside ReadFromPort.
    if (WriteToPort(text) < 0) printf("Could not write %s\n", cmd);
    if (ReadFromPort(answer) < 0) {
        printf("Could not read ups response to %s\n", cmd);
        return false;
    }
    return true;
}
} // namespace

int CycleEprom(int mode, const char* cmd) {
    char answer[kPortBufferSize] = "";
    if (mode == kEepromInquire) {
        if (Exchange(cmd, cmd, answer)) printf("VAL %s", answer);
        return 0;
    }
    // Set mode sends the parameter, then "-" to move it on, then the parameter again, whose answer
    // is the new value. The first two answers are read only to keep each command paired with its
    // own reply.
    Exchange(cmd, cmd, answer);
    Exchange("-", cmd, answer);
    if (Exchange(cmd, cmd, answer)) printf("NVAL %s", answer);
    return 0;
}

int EetuneMain(int argc, char** argv) {
    // Every wait on the port lasts five seconds plus 5 ms.
    tstruct.tv_sec = 5;
    tstruct.tv_usec = 5000;

    int mode = kEepromInquire;
    bool modeGiven = false;
    bool banner = true;
    bool anyOption = false;
    std::string cmd, device, cable;
    bool haveCmd = false, haveDevice = false, haveCable = false;

    opterr = 0; // the usage says all there is to say
    // Resets getopt so that the parse starts at argv[1] even if getopt ran before.
    optind = 1;
    int c;
    while ((c = getopt(argc, argv, "sinc:d:t:")) != -1) {
        anyOption = true;
        switch (c) {
        case 's':
        case 'i': {
            int wanted = c == 's' ? kEepromSet : kEepromInquire;
            // Giving -s together with -i is a usage error, while repeating the same one is not.
            if (modeGiven && mode != wanted) err_exit();
            mode = wanted;
            modeGiven = true;
            break;
        }
        case 'n':
            banner = false;
            break;
        // A repeated -c, -d or -t keeps its last value.
        case 'c':
            cmd = optarg;
            haveCmd = true;
            break;
        case 'd':
            device = optarg;
            haveDevice = true;
            break;
        case 't':
            cable = optarg;
            haveCable = true;
            break;
        default:
            err_exit();
        }
    }
    if (!anyOption) err_exit();
    if (!haveDevice) {
        fputs("Must specify a device name\n", stderr);
        err_exit();
    }
    if (!haveCable) {
        fputs("Must specify a cable type\n", stderr);
        err_exit();
    }
    if (!haveCmd) {
        fputs("Must specify a parameter to change\n", stderr);
        err_exit();
    }
    // Anything but exactly "PNP" is a normal cable, so "-t Normal" and "-t pnp" both give
    // cNormalCable.
    int cableType = cable == "PNP" ? cPNPCable : cNormalCable;

    if (banner) Header();

    OpenPort(device.c_str());
    struct termios saved;
    if (GetPortState(&saved) != 0) exit(kExitFailure);
    // A port left at its old speed would only talk nonsense to the UPS.
    if (InitPort(cableType) != 0) {
        RestorePortState(&saved);
        exit(kExitFailure);
    }

    char answer[kPortBufferSize] = "";
    if (WriteToPort("Y") < 0) {
        fputs("Could not set UPS to smart mode\n", stderr);
        exit(kExitFailure);
    }
    // The smart-mode reply is read and dropped so that it is not taken as the answer to the
    // version query.
    ReadFromPort(answer);

    if (!Is2Gen(mode)) {
        fputs("2G+ FALSE\n", stdout);
        fprintf(stderr, "UPS attached to %s is not a 2nd Gen unit.\n", device.c_str());
        exit(kExitFailure);
    }
    if (mode == kEepromInquire) fputs("2G+ TRUE\n", stdout);
    CycleEprom(mode, cmd.c_str());
    // The restore has to come before ClosePort, because it needs pfd still open.
    RestorePortState(&saved);
    ClosePort();
    return 0;
}
