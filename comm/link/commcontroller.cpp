/*
 * Forwards everything to one owned device: Register and Unregister mirror subscriptions to the
 * device with the controller as the observer, Get and Set pass through, and Initialize opens the
 * device and keeps its result as the status word.
 */
#include "comm/link/commcontroller.h"

#include "comm/link/cdevice.h"
#include "foundation/dispatch.h"

CommController::CommController(CommDevice* device) : device_(device) {}

CommController::~CommController() { device_.reset(); }

void CommController::SetDevice(CommDevice* device) {
    // Passing the current pointer again returns early; without this check reset would delete the
    // device it is meant to keep.
    if (device_.get() == device) return;
    device_.reset(device);
}

int CommController::Register(int code, UpdateObj* observer) {
    UpdateObj::Register(code, observer);
    if (device_) device_->Register(code, this);
    return 0;
}

int CommController::Unregister(int code, UpdateObj* observer) {
    UpdateObj::Unregister(code, observer);
    // The controller stays the device's observer while anyone here still
    // watches the code, or those observers would stop hearing of it.
    bool watched = GetDispatcher() && GetDispatcher()->SubscriberCount(code) > 0;
    if (device_ && !watched) device_->Unregister(code, this);
    return 0;
}

int CommController::Get(int code, char* out, size_t size) {
    return device_ ? device_->Get(code, out, size) : rc::NotAvailable;
}

int CommController::Set(int code, const char* value) {
    return device_ ? device_->Set(code, value) : rc::NotAvailable;
}

int CommController::Initialize() {
    int result = device_ ? device_->Open() : rc::NotAvailable;
    SetStatus(result);
    return result;
}
