// srvsh: the web-server stop-script dialogue. Status 0 when the script was
// written, 1 when the dialogue stopped early or failed.
#include "tools/install/srvsh/srvsh.h"

int main() {
    if (Print_Screen1() != 0) return 1;
    if (Print_Screen2() != 0) return 1;
    if (Print_Screen3() != 0) return 1;
    return 0;
}
