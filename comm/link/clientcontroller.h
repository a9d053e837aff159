// The client's controller: it opens and closes the connection to one
// monitoring server (a new ClientCommDevice per connection), keeps the
// server name and the password, answers a few client-local codes itself,
// routes the discovery codes to the discovery object, and turns a lost
// server into a clean close outside the device's own call chain.
#pragma once

#include "comm/link/commcontroller.h"
#include "comm/link/secret.h"
#include "comm/discovery/serverlist.h"

#include <memory>
#include <string>

class ClientBindery;
class TransactionGroup;

class ClientCommController : public CommController {
public:
    enum : int {
        kLocalHostName = 2001,
        kNetworkUsable = 7019,
        kLoginPassword = 7028,
        kLoginWait = 40004,
        kServerName = 2317,
        kServerNameToo = 7037,
        kServerFound = 7025,
        kServerGone = 7026,
        kServerChanged = 7027,
        kLinkState = 207,
        kServerLost = 381,
        kHostNameMax = 128,
    };

    // No device, no texts, no timer. The application is not owned.
    explicit ClientCommController(UpdateObj* application);
    // Kills a pending link-loss timer, deletes the device, wipes the
    // password.
    ~ClientCommController() override;

    // Nothing is opened at start-up: 0.
    int Initialize() override { return 0; }
    // 7025-7027 go to the discovery object, any other code to the device
    // (when there is one), with this controller as the observer. 0.
    int Register(int code, UpdateObj* observer) override;
    int Unregister(int code, UpdateObj* observer) override;
    // 2001 the local host name, 7019 "YES"/"NO" (network usable), 7028 the
    // password (the buffer is left as it is when none was set), 40004 the
    // seconds the server asked the last open to wait ("0" when it did not);
    // any other code the device's, 46 without one.
    int Get(int code, char* out, size_t size) override;
    // 2317 and 7037 the server name, 7028 the password; any other code to
    // the device, 46 without one.
    int Set(int code, const char* value) override;
    // Passes events on to the subscribers; a lost server (207 with 381) is
    // passed on only after the connection was closed from a zero-second
    // timer.
    int Update(Event* event) override;
    // The salt the named server advertised in discovery.
    int GetServerSalt(std::string* salt) override;
    // The address discovery saw the named server answer from.
    int GetServerAddress(std::string* dotted) override;

    // A snapshot of the servers found, or null.
    virtual std::unique_ptr<ServerList> GetServerList();
    // Connects to the server: 0 or the open's result (kept as the status
    // word). An open answering 41 is tried once more with a fresh device.
    // Every code watched here is registered with the new device.
    virtual int OpenConnection(const char* serverName, int mode);
    // Deletes the device and forgets the server name. 0.
    virtual int CloseConnection();
    // The device's SendGroup / Transact; 46 without a device.
    virtual int SendGroup(TransactionGroup* group);
    virtual int Transact(TransactionGroup* group);
    virtual int GetResult() const { return GetStatus(); }

    // The device's Idle (polling starts); 46 without a device.
    int StartPolling();
    const char* GetServerName() const { return serverName_.c_str(); }
    ClientBindery* GetDiscovery() const { return discovery_; }
    UpdateObj* GetApplication() const { return application_; }
    // The id of the pending link-loss timer, 0 when none.
    int GetLinkLossTimer() const { return linkTimer_; }

protected:
    // The discovery object (not owned here).
    void SetDiscovery(ClientBindery* discovery) { discovery_ = discovery; }
    // Makes the device of one connection attempt.
    virtual CommDevice* NewDevice(const char* serverName, int mode);

private:
    int OpenOnce(const char* serverName, int mode);
    void CancelLinkLoss();

    UpdateObj* application_;
    std::string serverName_;
    SecretText password_;
    bool hasPassword_ = false;
    ClientBindery* discovery_ = nullptr;
    int linkTimer_ = 0;
    int linkSequence_ = 0;
    long loginWait_ = 0;
};
