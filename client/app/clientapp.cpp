#include "client/app/clientapp.h"

#include "comm/link/unixclientcontroller.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/timermgr.h"

int ClientApplication::Init(int argc, char** argv) {
    // The scheduler must exist before the timer manager and the controller
    // file their tasks on it, and the controller before the FrontEnd
    // registers codes with it.
    gProcessManager = new ProcessManager(ProcessManager::OnePass);
    timerManager_ = new UnixTimerManager(this);
    controller_ = new UnixClientCommController(this);
    controller_->Initialize();
    return BaseClientApplication::Init(argc, argv);
}
