/*
 * Hands the command line to CutpowerMain and returns its exit status.
 */
#include "tools/serial/cutpower/cutpower.h"

int main(int argc, char** argv) {
    return CutpowerMain(argc, argv);
}
