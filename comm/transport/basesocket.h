// The part common to the TCP and UDP transports over IPv4 BSD sockets.
// Every wait is a select() through the clock seam, bounded by what is left
// of the operation's time-out.
#pragma once

#include "comm/transport/stream.h"

#include <netinet/in.h>
#include <string>

// Which side the socket's address record describes.
enum SocketMode : int {
    SocketBindAny = 0, // local side: any address, the configured port
    SocketClient = 1,  // client side
};

// Address kinds: each names the configured port of one channel.
enum SocketAddressKind : int {
    SocketDataPort = 0,     // NETSOCKETADDRESSDATA, 5454
    SocketAlertPort = 1,    // NETSOCKETADDRESSALERT, 5455
    SocketBinderyPort = 3,  // NETSOCKETADDRESSBINDERY, 5456
};

class BaseSocket : public Stream {
public:
    // A closed socket towards (or for) the given address; the port is the
    // configured one of the address kind (0 for an unknown kind).
    BaseSocket(const NetAddr& peer, int mode, int kind);
    // Wraps a descriptor (an accepted connection) with the other socket's
    // address, family, type, protocol, mode and port; open when fd >= 0.
    BaseSocket(const BaseSocket& other, int fd);
    // Closes a descriptor still held, so none is leaked.
    ~BaseSocket() override;

    BaseSocket(const BaseSocket&) = delete;
    BaseSocket& operator=(const BaseSocket&) = delete;

    // Creates the socket (neither binds nor connects); 0 at once when already
    // open; 7 when no socket can be had.
    int Open() override;
    // Closes and forgets the descriptor, so a later reuse of the number by
    // someone else is never closed by mistake. 0, or 87 when close() failed;
    // closing a closed socket answers 0.
    int Close() override;
    int GetFd() override { return fd_; }
    int SpareA() override { return 0; }
    // Datagram sockets carry data only through their own operations.
    int Write(const char* text) override;
    int Read(char* buffer, int* length, int timeoutMs) override;

    // 1 when input is waiting now, else 0.
    virtual int IsReadable();
    // Binds to the address record; 0, or 33 (logged "bind error:").
    virtual int Bind();
    virtual int Init(int mode) = 0;

    // The configured port text of an address kind; "" for any other kind
    // (logged "Invalid Socket address: ").
    static std::string GetPortSetting(int kind);

    int GetPort() const { return port_; }
    int GetMode() const { return mode_; }
    int GetType() const { return type_; }
    int GetProtocol() const { return protocol_; }
    int GetFamily() const { return family_; }
    // The local address for Bind, the peer for Connect and after Accept.
    const struct sockaddr_in& GetAddressRecord() const { return addr_; }

    // A descriptor that select() can watch: 0 to FD_SETSIZE - 1.
    static bool FdUsable(int fd);

protected:
    enum WaitResult { Ready = 1, TimedOut = 0, WaitFailed = -1, FdUnusable = -2 };
    // Waits for the descriptor to become readable (or writable) until the
    // clock reaches deadlineMs.
    int WaitUntil(bool forWrite, long long deadlineMs);
    // Deadline of a wait of timeoutMs from now (a negative time-out is none).
    static long long DeadlineAfter(int timeoutMs);

    // Clears the address record and sets its family.
    void ClearAddressRecord();
    // For the constructors of the kinds of socket: sets the type and
    // protocol, then Init (a failure is logged).
    void SetUp(int type, int protocol, int mode);
    // Init's common part: the mode, then a fresh address record for it:
    // any local address on the configured port (SocketBindAny), or the
    // client side's address and port (SocketClient).
    void SetAddressRecord(int mode, struct in_addr client, int clientPort);
    static void Log(const char* text, int withErrno);

    int family_;
    struct sockaddr_in addr_;
    int mode_ = SocketBindAny;
    int fd_ = -1;
    int port_ = 0;
    int type_ = -1;
    int protocol_ = -1;
};
