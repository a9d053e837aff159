// A datagram socket for discovery: broadcast, send-to and receive-from.
// Stream::Write and Stream::Read stay the base's empty bodies.
#pragma once

#include "comm/transport/basesocket.h"

class UdpSocket : public BaseSocket {
public:
    // Mode SocketBindAny: any local address on the kind's port (a server);
    // mode SocketClient: any local address, a port the system chooses.
    UdpSocket(const NetAddr& peer, int mode, int kind);
    UdpSocket(const UdpSocket& other, int fd);

    int Initialize() override { return 0; }
    int Init(int mode) override;

    // Fills at most *count (room on entry) addresses and sets *count to the
    // number filled: the one broadcast address 255.255.255.255, port 0.
    virtual int GetBroadcastAddresses(struct sockaddr_in* addresses, int* count);
    // Sends *length bytes of data to every broadcast address on port.
    // 0; 84 when SimNetworkAttached is "NONETWORK" (any case) or no broadcast
    // address exists; 8 not a datagram socket; 10 a send failed.
    virtual int Broadcast(int port, const char* data, int* length);
    // One datagram to the address's dotted text. 0; 8 not a datagram socket;
    // 4 the address is not resolved; 10 the send failed.
    virtual int SendTo(AddressType* to, int port, const char* data, int* length);
    // Receives one datagram within timeoutMs into buffer (room *length,
    // including the NUL it adds). The sender's address goes to
    // AddressType::SetSourceAddress, its port to *port, the size to *length.
    // 0; 8 not a datagram socket; 12 time-out; 11 failed receive or wait, or
    // a datagram longer than the room (nothing stored; *port -1, *length 0);
    // 31 unusable descriptor; 4 null buffer or length.
    virtual int RecvFrom(AddressType* sender, int* port, char* buffer, int* length, int timeoutMs);
    // Turns SO_BROADCAST on; always 0 (failures are printed).
    virtual int EnableBroadcast();
};
