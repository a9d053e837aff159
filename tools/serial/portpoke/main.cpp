/*
 * Hands the command line to PortpokeMain and returns its exit status.
 */
#include "tools/serial/portpoke/portpoke.h"

int main(int argc, char** argv) {
    return PortpokeMain(argc, argv);
}
