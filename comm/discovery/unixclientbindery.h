// The client's discovery over UDP: a query broadcast every 5 s, answers
// collected into the entry list.
#pragma once

#include "comm/discovery/clientbindery.h"
#include "comm/transport/netaddr.h"
#include "comm/transport/udpsocket.h"

class UnixClientBindery : public ClientBindery {
public:
    UnixClientBindery();
    ~UnixClientBindery() override;

    // The short host name.
    int LocalHostName(char* buffer, size_t size) override;
    // 84 when SimNetworkAttached is "NONETWORK" or UseTCP is "NO" (any
    // case), or discovery was switched off; else 0.
    int CheckNetwork() override;
    std::unique_ptr<ServerList> GetServerList() override;
    // 84 at once (no socket, no task) when the network check fails. Else
    // opens the socket, runs the first cycle now and schedules one every 5 s:
    // the answer of scheduling. A second call does nothing and answers 0.
    int Start() override;
    int FindSalt(const char* hostText, std::string* salt) override;
    int FindAddress(const char* hostText, std::string* dotted) override;
    virtual void SetDisabled(int disabled) { disabled_ = disabled; }

    int IsDisabled() const { return disabled_; }
    UdpSocket* GetSocket() const { return socket_.get(); }
    const NetAddr& GetOwnAddress() const { return own_; }

private:
    NetAddr own_;
    std::unique_ptr<UdpSocket> socket_;
    int disabled_ = 0;
};
