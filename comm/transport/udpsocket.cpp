/*
 * Sends and receives datagrams on a UDP socket that uses the base socket's descriptor and waits.
 * Broadcast sends one datagram to each address that GetBroadcastAddresses lists, which here is
 * only 255.255.255.255. SendTo parses a dotted address and sends to it. RecvFrom waits within a
 * deadline and refuses datagrams that do not fit. EnableBroadcast turns on SO_BROADCAST, which
 * sending to a broadcast address needs, and a configuration value can switch Broadcast off.
 */
#include "comm/transport/udpsocket.h"

#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/globals.h"
#include "foundation/utils.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

namespace {

// Configuration entry whose value NONETWORK switches Broadcast off.
const int kSimNetworkAttached = 401;
// Room that Broadcast offers to GetBroadcastAddresses.
const int kMaxBroadcastAddresses = 16;

bool NetworkSwitchedOff() {
    // Without a configuration manager, the network counts as present.
    if (!gConfigManager) return false;
    char value[32] = {};
    gConfigManager->Get(kSimNetworkAttached, value, sizeof value);
    // Compared without regard to case; any other value leaves the network on.
    return strcmpi(value, "NONETWORK") == 0;
}

} // namespace

UdpSocket::UdpSocket(const NetAddr& peer, int mode, int kind) : BaseSocket(peer, mode, kind) {
    SetUp(SOCK_DGRAM, IPPROTO_UDP, mode);
}

// Wraps an existing descriptor; no SetUp runs for it.
UdpSocket::UdpSocket(const UdpSocket& other, int fd) : BaseSocket(other, fd) {}

int UdpSocket::Init(int mode) {
    // The client side: any local address, a port the system chooses.
    struct in_addr any;
    any.s_addr = htonl(INADDR_ANY);
    SetAddressRecord(mode, any, 0);
    return 0;
}

int UdpSocket::GetBroadcastAddresses(struct sockaddr_in* addresses, int* count) {
    if (!addresses || !count) return rc::NullArgument;
    // A list with no room answers NoNetwork with *count 0.
    if (*count < 1) {
        *count = 0;
        return rc::NoNetwork;
    }
    std::memset(&addresses[0], 0, sizeof addresses[0]);
    addresses[0].sin_family = AF_INET;
    // The port stays 0 here; Broadcast fills it in before each send.
    addresses[0].sin_port = 0;
    addresses[0].sin_addr.s_addr = htonl(INADDR_BROADCAST);
    *count = 1;
    return 0;
}

int UdpSocket::Broadcast(int port, const char* data, int* length) {
    // The switch is checked before anything else, even the socket kind.
    if (NetworkSwitchedOff()) return rc::NoNetwork;
    if (type_ != SOCK_DGRAM) {
        LogErrorText("attempt to Broadcast on non-UDP socket", __FILE__, __LINE__, 1);
        return rc::WrongSocketKind;
    }
    if (!data || !length || *length < 0) return rc::NullArgument;
    struct sockaddr_in addresses[kMaxBroadcastAddresses];
    int count = kMaxBroadcastAddresses;
    // count gives the room on entry and the number of entries filled on return.
    if (GetBroadcastAddresses(addresses, &count) != 0 || count < 1) return rc::NoNetwork;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        // The port goes into network byte order; a value outside 0 to 65535 is cut down by the
        // cast to uint16_t.
        addresses[i].sin_port = htons(static_cast<uint16_t>(port));
        ssize_t n = ::sendto(fd_, data, static_cast<size_t>(*length), MSG_NOSIGNAL,
                             reinterpret_cast<const struct sockaddr*>(&addresses[i]), sizeof addresses[i]);
        // A failed send does not stop the loop: the other addresses are still tried, but one
        // failure makes the whole result WriteFailed.
        if (n < 0) result = rc::WriteFailed;
    }
    return result;
}

int UdpSocket::SendTo(AddressType* to, int port, const char* data, int* length) {
    if (type_ != SOCK_DGRAM) return rc::WrongSocketKind;
    if (!to || !data || !length || *length < 0) return rc::NullArgument;
    // An unresolved address must not turn into 255.255.255.255 as it would
    // through inet_addr("").
    struct sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    // inet_pton accepts only dotted IPv4 text, so anything else is refused with NullArgument
    // before a send.
    if (inet_pton(AF_INET, to->GetDottedText(), &addr.sin_addr) != 1) return rc::NullArgument;
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ssize_t n = ::sendto(fd_, data, static_cast<size_t>(*length), MSG_NOSIGNAL,
                         reinterpret_cast<const struct sockaddr*>(&addr), sizeof addr);
    // A datagram goes out whole or not at all, so any non-negative count is success.
    return n < 0 ? rc::WriteFailed : 0;
}

int UdpSocket::RecvFrom(AddressType* sender, int* port, char* buffer, int* length, int timeoutMs) {
    if (type_ != SOCK_DGRAM) return rc::WrongSocketKind;
    if (!buffer || !length || *length < 1) return rc::NullArgument;
    // room includes the NUL, so at most room - 1 bytes of a datagram are accepted.
    int room = *length;
    buffer[0] = '\0';
    // failed clears both *port and *length; the time-out and wait-failure paths below clear only
    // *length.
    auto failed = [&](int result) {
        if (port) *port = -1;
        *length = 0;
        return result;
    };
    // A single deadline: an EAGAIN after a readable wait loops back to wait for whatever time is
    // left.
    long long deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        int wait = WaitUntil(false, deadline);
        if (wait == FdUnusable) {
            LogErrorText("QorSocket: fd not set before read: ", __FILE__, __LINE__, 1);
            *length = 0;
            return rc::SetMismatch;
        }
        if (wait == TimedOut) {
            *length = 0;
            return rc::Timeout;
        }
        if (wait == WaitFailed) {
            LogErrorText("select (recvfrom) fail ", __FILE__, __LINE__, 1);
            *length = 0;
            return rc::ReadFailed;
        }
        struct sockaddr_in from;
        socklen_t fromSize = sizeof from;
        std::memset(&from, 0, sizeof from);
        // MSG_TRUNC answers the datagram's real size, so one that did not
        // fit is seen and refused rather than passed on cut short.
        ssize_t n = ::recvfrom(fd_, buffer, static_cast<size_t>(room - 1), MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<struct sockaddr*>(&from), &fromSize);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return failed(rc::ReadFailed);
        }
        // With MSG_TRUNC, n is the datagram's full size: with room 64, a 100-byte datagram gives n
        // 100 and is refused, and its bytes are gone from the socket.
        if (n > room - 1) {
            buffer[0] = '\0';
            return failed(rc::ReadFailed);
        }
        buffer[n] = '\0';
        if (sender) {
            char text[INET_ADDRSTRLEN];
            // The sender is set only when its address converts; the family passed on is the one
            // the received address carries.
            if (inet_ntop(AF_INET, &from.sin_addr, text, sizeof text)) sender->SetSourceAddress(text, from.sin_family);
        }
        if (port) *port = ntohs(from.sin_port);
        *length = static_cast<int>(n);
        return 0;
    }
}

int UdpSocket::EnableBroadcast() {
    int on = 0;
    socklen_t size = sizeof on;
    // When the option is already on, nothing more is done; a failed first query still goes on to
    // set it.
    if (::getsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, &size) != 0) {
        std::perror("getsockopt SO_BROADCAST error");
    } else if (on) {
        return 0;
    }
    on = 1;
    if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) std::perror("setsockopt SO_BROADCAST error");
    on = 0;
    size = sizeof on;
    // The option is read back to confirm it; failures are only reported on stderr, and the method
    // answers 0 on every path.
    if (::getsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, &size) != 0)
        std::perror("getsockopt SO_BROADCAST error");
    else if (!on)
        std::fprintf(stderr, "Can't set SO_BROADCAST\n");
    return 0;
}
