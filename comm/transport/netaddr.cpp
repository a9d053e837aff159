#include "comm/transport/netaddr.h"

#include <cstring>

NetAddr::NetAddr() { host_[0] = '\0'; }

NetAddr::NetAddr(const char* host) { TakeHost(host); }

NetAddr::NetAddr(const NetAddr& other) : BaseNetAddr() { TakeHost(other.host_); }

NetAddr& NetAddr::operator=(const NetAddr& other) {
    if (this != &other) {
        char host[HostSize];
        std::memcpy(host, other.host_, sizeof host);
        ResetAddressType();
        TakeHost(host);
    }
    return *this;
}

void NetAddr::TakeHost(const char* host) {
    host_[0] = '\0';
    // A name too long for the field is not cut down to some other name: the
    // address stays empty and unresolved.
    if (!host || std::strlen(host) >= sizeof host_) return;
    std::memcpy(host_, host, std::strlen(host) + 1);
    GetAddressType()->Resolve(host_);
}

int NetAddr::SetHost(const char* host) {
    // A new host never keeps the old host's address when it fails to resolve.
    char copy[HostSize];
    bool fits = host && std::strlen(host) < sizeof copy;
    if (fits) std::memcpy(copy, host, std::strlen(host) + 1);
    ResetAddressType();
    TakeHost(fits ? copy : nullptr);
    return 0;
}

int NetAddr::IsSame(const NetAddr& other) const { return Compare(other) == 0 ? 1 : 0; }

int NetAddr::Compare(const NetAddr& other) const {
    return std::strcmp(GetAddressType()->GetDottedText(), other.GetAddressType()->GetDottedText());
}
