/*
 * Hands the command line to EetuneMain and returns its exit status.
 */
#include "tools/serial/eetune/eetune.h"

int main(int argc, char** argv) {
    return EetuneMain(argc, argv);
}
