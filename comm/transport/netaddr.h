// A host name and the address it resolved to when it was given.
#pragma once

#include "comm/transport/addresstype.h"

#include <memory>

class BaseNetAddr : public Obj {
public:
    BaseNetAddr() : type_(std::make_unique<AddressType>()) {}

    virtual AddressType* GetAddressType() const { return type_.get(); }
    virtual int GetAddressKind() = 0;

protected:
    // A fresh, unresolved address type in place of the old one.
    void ResetAddressType() { type_ = std::make_unique<AddressType>(); }

private:
    std::unique_ptr<AddressType> type_;
};

class NetAddr : public BaseNetAddr {
public:
    enum { HostSize = 128 }; // a host name of at most 127 characters

    NetAddr();
    // Resolves the host at once; a failed resolution leaves it unresolved.
    explicit NetAddr(const char* host);
    // Copies the host text and resolves it again.
    NetAddr(const NetAddr& other);
    NetAddr& operator=(const NetAddr& other);

    int GetAddressKind() override { return 0; }
    // Takes and resolves the host (a name that does not resolve leaves the
    // address empty); always 0, whatever the resolution gave.
    virtual int SetHost(const char* host);
    // 1 when both dotted texts are equal (two unresolved addresses are).
    virtual int IsSame(const NetAddr& other) const;
    // strcmp of the two dotted texts.
    virtual int Compare(const NetAddr& other) const;

    const char* GetHost() const { return host_; }

private:
    void TakeHost(const char* host);

    char host_[HostSize];
};
