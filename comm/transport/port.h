// Base of every transport: an observable object with the address it serves.
#pragma once

#include "comm/transport/netaddr.h"
#include "foundation/updateobj.h"

class Port : public UpdateObj {
public:
    Port() = default;
    // Keeps a copy of the address, resolved again.
    explicit Port(const NetAddr& address) : address_(address) {}

    int ClassId() const override { return classid::Port; }
    // Ports are equal when their addresses are the same.
    bool IsEqual(const Obj* other) const override;

    virtual int Initialize() = 0;

    NetAddr& GetAddress() { return address_; }
    const NetAddr& GetAddress() const { return address_; }
    AddressType* GetAddressType() const { return address_.GetAddressType(); }

private:
    NetAddr address_;
};
