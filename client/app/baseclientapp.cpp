/*
 * Forwards the GUI's registrations, gets, sets, transactions and server-list requests to the
 * client controller, and answers with rc::NotAvailable, 0 or null when there is no controller.
 * Register and Unregister keep the local observer table from UpdateObj in step with the
 * controller's table. The one Set it handles itself, kConnectServer, closes the link and opens a
 * new one to the named server. It reports the outcome to local observers as a lost-link event or
 * as a connected event that carries the model text. Shutdown deletes what Init made, and the
 * destructor deletes only the FrontEnd.
 */
#include "client/app/baseclientapp.h"

#include "client/app/frontend.h"
#include "comm/link/cdevice.h"
#include "comm/link/clientcontroller.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/timermgr.h"

BaseClientApplication::~BaseClientApplication() {
    delete frontEnd_;
    frontEnd_ = nullptr;
}

int BaseClientApplication::Register(int code, UpdateObj* observer) {
    if (!controller_) return 0;
    // The observer goes into the local table first and then to the controller; neither result
    // changes the 0 returned.
    UpdateObj::Register(code, observer);
    controller_->Register(code, observer);
    return 0;
}

int BaseClientApplication::Unregister(int code, UpdateObj* observer) {
    // The local table is cleared even without a controller; when there is one, its result replaces
    // the local one.
    int result = UpdateObj::Unregister(code, observer);
    if (controller_) return controller_->Unregister(code, observer);
    return result;
}

int BaseClientApplication::Set(int code, const char* value) {
    if (!controller_) return rc::NotAvailable;
    if (code != kConnectServer) return controller_->Set(code, value);

    // A null server becomes an empty string, so OpenConnection always gets a valid string.
    const char* server = value ? value : "";
    int result = controller_->CloseConnection();
    // A failed close ends the reconnect before anything opens, and no event is published.
    if (result != 0) return result;
    result = controller_->OpenConnection(server, 0);
    // The link is up but its first exchange went unanswered: the device has
    // already reported the server lost, and the controller closes the link.
    if (result == 0 && controller_->GetDevice() &&
        controller_->GetDevice()->GetLinkState() == CommDevice::kServerLost)
        return rc::NothingReceived;
    // Any other open failure reaches local observers as kLinkState carrying the kServerLost value,
    // and open's own code is returned.
    if (result != 0) {
        Event lost(kLinkState, static_cast<int>(kServerLost));
        UpdateObj::Update(&lost);
        return result;
    }
    Event connected(kConnected, server);
    // The buffer starts empty, so a failed Get leaves an empty model text in the event rather than
    // stale bytes.
    char model[32] = "";
    Get(kModelText, model, sizeof model);
    connected.AddExtra(kModelText, model);
    UpdateObj::Update(&connected);
    // The subscribers may have closed the link again (a lost server is
    // closed from a timer, never here), so the controller is asked afresh.
    if (controller_) controller_->StartPolling();
    return 0;
}

int BaseClientApplication::Get(int code, char* out, size_t size) {
    if (!controller_) return rc::NotAvailable;
    return controller_->Get(code, out, size);
}

int BaseClientApplication::Tick() {
    // Each Tick advances the timer manager by 1000; after Shutdown clears the global it does
    // nothing.
    if (gTimerManager) gTimerManager->Tick(1000);
    return 0;
}

int BaseClientApplication::Shutdown() {
    delete controller_;
    controller_ = nullptr;
    delete timerManager_;
    timerManager_ = nullptr;
    gTimerManager = nullptr;
    return 0;
}

int BaseClientApplication::Init(int argc, char** argv) {
    // A scheduler made earlier, as ClientApplication::Init does, is kept.
    if (!gProcessManager) gProcessManager = new ProcessManager(ProcessManager::OnePass);
    frontEnd_ = new FrontEnd(this, argc, argv);
    // This returns only when the kit's loop ends, and Init reports 0 whatever happened inside.
    frontEnd_->RunApplication();
    return 0;
}

int BaseClientApplication::Transact(TransactionGroup* group) {
    return controller_ ? controller_->Transact(group) : rc::NotAvailable;
}

int BaseClientApplication::SendGroup(TransactionGroup* group) {
    return controller_ ? controller_->SendGroup(group) : rc::NotAvailable;
}

std::unique_ptr<ServerList> BaseClientApplication::GetServerList() {
    return controller_ ? controller_->GetServerList() : nullptr;
}
