/*
 * Wraps ClientCommController so that the bindery it owns is registered with the base before it
 * starts and unregistered before it is deleted.
 */
#include "comm/link/unixclientcontroller.h"

#include "comm/discovery/unixclientbindery.h"

UnixClientCommController::UnixClientCommController(UpdateObj* application)
    : ClientCommController(application), bindery_(std::make_unique<UnixClientBindery>()) {
    SetDiscovery(bindery_.get());
    bindery_->Start();
}

UnixClientCommController::~UnixClientCommController() {
    // This is cleared first so the base holds no pointer to the bindery while the bindery is
    // destroyed.
    SetDiscovery(nullptr);
    bindery_.reset();
}

int UnixClientCommController::OpenConnection(const char* serverName, int mode) {
    return ClientCommController::OpenConnection(serverName, mode);
}
