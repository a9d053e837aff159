// The answering side of discovery; a server derives from it. Values asked
// through Get and Set are those of the listener's owner.
#pragma once

#include "comm/discovery/bindery.h"
#include "comm/server/listener.h"

class ServerBindery : public Bindery {
public:
    ServerBindery() = default;
    explicit ServerBindery(Listener* listener) : listener_(listener) {}

    // Forwarded to the listener; 4 without one.
    int Get(int code, char* out, size_t size) override;
    int Set(int code, const char* value) override;

    Listener* GetListener() const { return listener_; }

private:
    Listener* listener_ = nullptr; // not owned
};
