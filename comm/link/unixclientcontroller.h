// The controller the client application creates: a ClientCommController
// with discovery over UDP, started when the controller is made.
#pragma once

#include "comm/link/clientcontroller.h"

#include <memory>

class UnixClientBindery;

class UnixClientCommController : public ClientCommController {
public:
    // Creates the discovery object and starts it at once (its first cycle
    // runs here).
    explicit UnixClientCommController(UpdateObj* application);
    // Deletes the discovery object, then the rest.
    ~UnixClientCommController() override;

    int OpenConnection(const char* serverName, int mode) override;
    virtual int Spare() { return 0; }

private:
    std::unique_ptr<UnixClientBindery> bindery_;
};
