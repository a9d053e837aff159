// The server side of a transport: watches one descriptor and turns what
// arrives on it into new client channels.
#pragma once

#include "comm/transport/netaddr.h"

#include <cstddef>

class List;
class UpdateObj;

class Listener {
public:
    Listener();
    explicit Listener(UpdateObj* owner);
    explicit Listener(const NetAddr& local);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    virtual ~Listener() = default;

    // Forwarded to the owner's UpdateObj::Get and ::Set; 4 without owner.
    virtual int Get(int code, char* out, size_t size);
    virtual int Set(int code, const char* value);
    virtual int SpareA() = 0;
    virtual int SpareB() = 0;
    // Accepts new clients: a List of new channels (the caller owns the list
    // and its channels), or null.
    virtual List* Accept() = 0;
    virtual int Kind() { return 4; }
    virtual int GetHostName(char* buffer, size_t size) = 0;
    virtual NetAddr GetAddress() { return local_; }
    // The descriptor to watch for new clients.
    virtual int GetFd() = 0;

    int SetOwner(UpdateObj* owner) {
        owner_ = owner;
        return 0;
    }
    // The local address becomes a copy, resolved again.
    int SetAddress(const NetAddr& address) {
        local_ = address;
        return 0;
    }

protected:
    UpdateObj* GetOwner() const { return owner_; }
    const NetAddr& GetRemote() const { return remote_; }

    UpdateObj* owner_ = nullptr;
    NetAddr local_;
    NetAddr remote_;
    int reserved_ = 0;
};
