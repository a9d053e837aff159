/*
 * Hands the whole program to LinewatchdMain and returns its exit status.
 */
#include "linewatchd/linewatchd.h"

int main(int argc, char** argv) {
    return LinewatchdMain(argc, argv);
}
