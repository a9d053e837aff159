/*
 * Runs the client side of one server connection: OpenConnection builds a device through NewDevice,
 * tries its Open up to twice and hands it to the base class, which owns it. Register and
 * Unregister keep subscriptions here and mirror them below, sending discovery codes to the
 * discovery object and all other codes to the device, with this controller as the observer. A
 * 207/381 report schedules a zero-second timer aimed at this controller. When the timer delivers
 * that same event back to Update, the connection is closed and the event passed on. CancelLinkLoss
 * runs before any device is replaced, so a pending close never reaches a new connection.
 */
#include "comm/link/clientcontroller.h"

#include "comm/link/cliendev.h"
#include "comm/discovery/clientbindery.h"
#include "foundation/dispatch.h"
#include "foundation/errlogger.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/timer.h"
#include "foundation/timermgr.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writes text into out, truncated to size-1 characters and NUL-terminated by snprintf; a null text
// writes an empty string, and a null out or zero size writes nothing.
void CopyOut(const char* text, char* out, size_t size) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "%s", text ? text : "");
}

// These three codes go to the discovery object instead of the device.
bool IsDiscoveryCode(int code) {
    return code == ClientCommController::kServerFound || code == ClientCommController::kServerGone ||
           code == ClientCommController::kServerChanged;
}

// Only a 207 whose value is exactly the text "381" counts; a null event or a null value is not a
// loss.
bool IsServerLost(const Event* event) {
    return event && event->GetCode() == ClientCommController::kLinkState && event->GetValue() &&
           std::strcmp(event->GetValue(), "381") == 0;
}

} // namespace

ClientCommController::ClientCommController(UpdateObj* application) : application_(application) {}

ClientCommController::~ClientCommController() {
    // The pending timer is killed first, because it was set with this controller as its target.
    CancelLinkLoss();
    SetDevice(nullptr);
}

// Both the timer id and the sequence are reset, so Update treats the next loss report as a fresh
// one; the timer itself is only killed when a timer manager exists.
void ClientCommController::CancelLinkLoss() {
    if (linkTimer_ && gTimerManager) gTimerManager->KillTimer(linkTimer_);
    linkTimer_ = 0;
    linkSequence_ = 0;
}

// A discovery code is not passed down when no discovery object is set, and any other code is not
// passed down without a device; OpenConnection hands the watched codes to each new device later.
int ClientCommController::Register(int code, UpdateObj* observer) {
    UpdateObj::Register(code, observer);
    if (IsDiscoveryCode(code)) {
        if (discovery_) discovery_->Register(code, this);
    } else if (CommDevice* device = GetDevice()) {
        device->Register(code, this);
    }
    return 0;
}

int ClientCommController::Unregister(int code, UpdateObj* observer) {
    UpdateObj::Unregister(code, observer);
    // Stay subscribed below while anyone here still watches the code.
    if (GetDispatcher() && GetDispatcher()->SubscriberCount(code) > 0) return 0;
    if (IsDiscoveryCode(code)) {
        // The qualified call uses UpdateObj's Unregister on the discovery object, not any override
        // it has.
        if (discovery_) discovery_->UpdateObj::Unregister(code, this);
    } else if (CommDevice* device = GetDevice()) {
        device->Unregister(code, this);
    }
    return 0;
}

int ClientCommController::Get(int code, char* out, size_t size) {
    switch (code) {
    case kLocalHostName: {
        // Room for kHostNameMax characters plus the terminator; discovery's name is preferred,
        // else the short host name.
        char host[kHostNameMax + 1] = "";
        if (discovery_)
            discovery_->LocalHostName(host, sizeof host);
        else
            GetShortHostName(host, sizeof host);
        CopyOut(host, out, size);
        return 0;
    }
    case kNetworkUsable: {
        // The check's result is both written as "YES"/"NO" and returned, so a caller sees the
        // failure code too; without discovery it is rc::NoNetwork.
        int result = discovery_ ? discovery_->CheckNetwork() : rc::NoNetwork;
        CopyOut(result == 0 ? "YES" : "NO", out, size);
        return result;
    }
    case kLoginPassword:
        // Returns 0 even when no password was ever set, leaving out untouched; setting an empty
        // password still counts as set.
        if (hasPassword_) CopyOut(password_.c_str(), out, size);
        return 0;
    case kLoginWait:
        // The wait copied by the last OpenOnce, e.g. a refusal asking for 30 seconds gives "30".
        CopyOut(std::to_string(loginWait_).c_str(), out, size);
        return 0;
    default: {
        CommDevice* device = GetDevice();
        return device ? device->Get(code, out, size) : rc::NotAvailable;
    }
    }
}

int ClientCommController::Set(int code, const char* value) {
    switch (code) {
    case kServerName:
    case kServerNameToo:
        // Both codes write the same field; a null value clears it.
        serverName_ = value ? value : "";
        return 0;
    case kLoginPassword:
        password_.Assign(value ? value : "");
        hasPassword_ = true;
        return 0;
    default: {
        CommDevice* device = GetDevice();
        return device ? device->Set(code, value) : rc::NotAvailable;
    }
    }
}

int ClientCommController::Update(Event* event) {
    if (!IsServerLost(event)) return UpdateObj::Update(event);
    if (!linkTimer_) {
        // Raised inside the device's own exchange: the close must wait until
        // that exchange has returned, so it comes from a timer.
        if (!gTimerManager) {
            LogErrorText("Server lost without a timer manager: connection left open", __FILE__, __LINE__, 0);
            return 0;
        }
        // The timer will hand this event back to this controller after zero seconds. Its sequence
        // is recorded, from the timer's own copy when it is an EventTimer, else from the event, so
        // the delivery can be told from repeated reports.
        linkTimer_ = gTimerManager->SetTimer(0, event, this);
        auto* timer = dynamic_cast<EventTimer*>(gTimerManager->FindTimer(linkTimer_));
        linkSequence_ = timer ? timer->GetEventSequence() : event->GetSequence();
        return 0;
    }
    // Another report of the same loss while the close is pending is dropped.
    if (event->GetSequence() != linkSequence_) return 0;
    // The ids are cleared before CloseConnection, so its CancelLinkLoss does not kill the timer
    // that is delivering this event.
    linkTimer_ = 0;
    linkSequence_ = 0;
    CloseConnection();
    return UpdateObj::Update(event);
}

int ClientCommController::GetServerSalt(std::string* salt) {
    if (!salt) return rc::NullArgument;
    // The output is cleared first, so on every failure it is left empty.
    salt->clear();
    if (serverName_.empty()) return rc::NotFound;
    if (!discovery_) return rc::NotAvailable;
    return discovery_->FindSalt(serverName_.c_str(), salt);
}

int ClientCommController::GetServerAddress(std::string* dotted) {
    if (!dotted) return rc::NullArgument;
    dotted->clear();
    if (serverName_.empty()) return rc::NotFound;
    if (!discovery_) return rc::NotAvailable;
    return discovery_->FindAddress(serverName_.c_str(), dotted);
}

std::unique_ptr<ServerList> ClientCommController::GetServerList() {
    return discovery_ ? discovery_->GetServerList() : nullptr;
}

CommDevice* ClientCommController::NewDevice(const char* serverName, int mode) {
    return new ClientCommDevice(this, serverName, mode);
}

int ClientCommController::OpenOnce(const char* serverName, int mode) {
    // The unique_ptr owns the device until a successful Open hands it to the base; a failed
    // attempt deletes it. The login wait is copied either way, so Get(kLoginWait) can report a
    // refusal.
    std::unique_ptr<CommDevice> device(NewDevice(serverName, mode));
    if (!device) return rc::NotAvailable;
    int result = device->Open();
    if (auto* client = dynamic_cast<BaseClientCommDevice*>(device.get())) loginWait_ = client->GetLoginWait();
    if (result == 0) SetDevice(device.release());
    return result;
}

int ClientCommController::OpenConnection(const char* serverName, int mode) {
    // A close still pending belongs to the connection being replaced; it
    // must never close the new one.
    CancelLinkLoss();
    std::string name = serverName ? serverName : "";
    serverName_ = name;
    // The old device is deleted and the wait reset before the attempt, so a failed open leaves no
    // device behind.
    SetDevice(nullptr);
    loginWait_ = 0;

    int result = OpenOnce(name.c_str(), mode);
    // Only one retry, with a fresh device; a second rc::RetryOpen is returned as it is.
    if (result == rc::RetryOpen) result = OpenOnce(name.c_str(), mode);

    if (result == 0) {
        CommDevice* device = GetDevice();
        // Everything watched here is polled again by the new device.
        if (Dispatcher* dispatcher = GetDispatcher()) dispatcher->ForEachCode(device, this);
        // 207 is registered explicitly so this controller hears of a link loss even when nothing
        // above watches the code.
        device->Register(kLinkState, this);
        // A server lost during the open's link probe was reported before
        // this controller listened: its close is scheduled now.
        if (device->GetLinkState() == CommDevice::kServerLost) {
            Event lost(kLinkState, static_cast<int>(kServerLost));
            // The event goes through Update like a device report, so it schedules the timer
            // instead of closing inside OpenConnection.
            Update(&lost);
        }
    }
    // The result, failure included, becomes the status word that GetResult returns.
    SetStatus(result);
    return result;
}

int ClientCommController::CloseConnection() {
    CancelLinkLoss();
    SetDevice(nullptr);
    serverName_.clear();
    return 0;
}

int ClientCommController::SendGroup(TransactionGroup* group) {
    CommDevice* device = GetDevice();
    return device ? device->SendGroup(group) : rc::NotAvailable;
}

int ClientCommController::Transact(TransactionGroup* group) {
    CommDevice* device = GetDevice();
    return device ? device->Transact(group) : rc::NotAvailable;
}

int ClientCommController::StartPolling() {
    CommDevice* device = GetDevice();
    return device ? device->Idle() : rc::NotAvailable;
}
