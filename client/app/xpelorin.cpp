// xpelorin: the X client of the UPS monitoring server. Its arguments go to
// the kit unchanged; it has no options of its own.
#include "client/app/clientapp.h"

int main(int argc, char** argv) {
    // Not deleted here: the task window's end deletes it, and the process
    // ends inside the kit.
    BaseClientApplication* app = new ClientApplication();
    app->Init(argc, argv);
    app->Shutdown();
    return 0;
}
