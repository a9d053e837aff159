// The application xpelorin runs: it makes the scheduler, the timer manager
// and the client controller, in that order, before the GUI starts.
#pragma once

#include "client/app/baseclientapp.h"

class ClientApplication : public BaseClientApplication {
public:
    ClientApplication() = default;

    int Initialize() override { return 0; }
    // Scheduler, timer manager, controller (discovery starts), then the
    // FrontEnd and the kit. 0 when the kit's loop comes back.
    int Init(int argc, char** argv) override;
};
