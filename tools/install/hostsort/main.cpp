// hostsort: the operating-system detector for installation scripts.
#include "tools/install/hostsort/hostsort.h"

int main() {
    return RunHostsort();
}
