// The application object of the client: it sits between the GUI (the
// FrontEnd and its windows and dialogs) and the server link (the client
// controller). Registrations, Gets, Sets and groups of the GUI go through it
// to the controller; the one thing it does itself is Set of 2001, which
// closes the link and opens it to another server.
#pragma once

#include "foundation/mainapp.h"

#include <memory>

class ClientCommController;
class FrontEnd;
class ServerList;
class TransactionGroup;

class BaseClientApplication : public MainApplication {
public:
    enum : int {
        kConnectServer = 2001,
        kModelText = 4,
        kLinkState = 207,
        kServerLost = 381,
        kConnected = 7008,
    };

    BaseClientApplication() = default;
    // Deletes the FrontEnd (and with it the main window); the controller is
    // Shutdown's to delete.
    ~BaseClientApplication() override;

    // Registers the observer here and with the controller; 0 always
    // (without a controller nothing is registered).
    int Register(int code, UpdateObj* observer) override;
    int Unregister(int code, UpdateObj* observer) override;
    // 2001: reconnect (see the source); any other code the controller's. 46
    // without a controller.
    int Set(int code, const char* value) override;
    int Get(int code, char* out, size_t size) override;

    int Initialize() override { return 0; }
    int Tick() override;
    // Deletes the controller, then the timer manager.
    int Shutdown() override;
    int SpareA() override { return 0; }
    int SpareB() override { return 0; }

    // Creates the FrontEnd and runs the kit inside it; 0 when the kit's loop
    // comes back.
    virtual int Init(int argc, char** argv);
    virtual int Transact(TransactionGroup* group);
    virtual int SendGroup(TransactionGroup* group);
    // The servers found so far, or null.
    virtual std::unique_ptr<ServerList> GetServerList();

    ClientCommController* GetController() const { return controller_; }
    FrontEnd* GetFrontEnd() const { return frontEnd_; }

protected:
    ClientCommController* controller_ = nullptr;   // owned
    FrontEnd* frontEnd_ = nullptr;                 // owned
};
