/*
 * Holds the socket state shared by the TCP and UDP transports: the configured port of an address
 * kind, the IPv4 address record, opening and closing of the descriptor, binding, and
 * deadline-bounded waits. A derived kind calls SetUp from its constructor, and its Init fills the
 * address record through SetAddressRecord. Open then creates the descriptor, and Bind or the
 * derived operations use addr_. Waits turn a time-out into an absolute deadline, so a retry after
 * EINTR never waits longer than the time left.
 */
#include "comm/transport/basesocket.h"

#include "foundation/clock.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/globals.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Maps an address kind to its configuration code and to the port text used when there is no
// configuration manager.
struct PortKey {
    int kind;
    int code;
    const char* fallback; // when no configuration manager exists
};

const PortKey kPortKeys[] = {
    {SocketDataPort, 177, "5454"},
    {SocketAlertPort, 178, "5455"},
    {SocketBinderyPort, 179, "5456"},
};

// A port number from its text; anything that is not one gives 0.
int PortFromText(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // end equal to the start catches an empty or non-numeric text, and errno catches overflow of
    // long. A trailing non-digit is accepted, so "80x" gives 80; the range kept is 0 to 65535.
    if (end == text.c_str() || errno != 0 || value < 0 || value > 65535) return 0;
    return static_cast<int>(value);
}

} // namespace

BaseSocket::BaseSocket(const NetAddr& peer, int mode, int kind) : Stream(peer), family_(AF_INET) {
    (void)mode; // stored by Init
    std::memset(&addr_, 0, sizeof addr_);
    // The port is read once here; an unknown kind or unreadable text leaves port 0.
    port_ = PortFromText(GetPortSetting(kind));
}

BaseSocket::BaseSocket(const BaseSocket& other, int fd)
    : Stream(other.GetAddress()), family_(other.family_), addr_(other.addr_), mode_(other.mode_), fd_(fd),
      port_(other.port_), type_(other.type_), protocol_(other.protocol_) {
    // The new socket counts as open only when it was given a descriptor.
    if (fd >= 0) SetClosed(0);
}

BaseSocket::~BaseSocket() {
    if (fd_ >= 0) ::close(fd_);
}

std::string BaseSocket::GetPortSetting(int kind) {
    for (const PortKey& key : kPortKeys) {
        if (key.kind != kind) continue;
        if (!gConfigManager) return key.fallback;
        char value[32] = {};
        // A value Get leaves unfilled stays empty, which PortFromText turns into 0.
        gConfigManager->Get(key.code, value, sizeof value);
        return value;
    }
    Log("Invalid Socket address: ", 0);
    return "";
}

void BaseSocket::Log(const char* text, int withErrno) { LogErrorText(text, __FILE__, __LINE__, withErrno); }

void BaseSocket::ClearAddressRecord() {
    std::memset(&addr_, 0, sizeof addr_);
    addr_.sin_family = static_cast<sa_family_t>(family_);
}

void BaseSocket::SetUp(int type, int protocol, int mode) {
    type_ = type;
    protocol_ = protocol;
    if (Init(mode) != 0) LogErrorText("qorsocket initialization failure: ", __FILE__, __LINE__, 0);
}

void BaseSocket::SetAddressRecord(int mode, struct in_addr client, int clientPort) {
    mode_ = mode;
    ClearAddressRecord();
    if (mode == SocketBindAny) {
        // The any-address and the port go into network byte order. A mode other than these two
        // leaves the record cleared except for its family.
        addr_.sin_addr.s_addr = htonl(INADDR_ANY);
        addr_.sin_port = htons(static_cast<uint16_t>(port_));
    } else if (mode == SocketClient) {
        addr_.sin_addr = client;
        addr_.sin_port = htons(static_cast<uint16_t>(clientPort));
    }
}

// FD_SET on a descriptor at or above FD_SETSIZE would write past the fd_set, so such descriptors
// are never waited on.
bool BaseSocket::FdUsable(int fd) { return fd >= 0 && fd < FD_SETSIZE; }

int BaseSocket::Open() {
    if (!IsClosed()) return 0;
    int fd = ::socket(family_, type_, protocol_);
    if (fd < 0) {
        Log("Can't open socket: ", 1);
        return rc::OpenFailed;
    }
    fd_ = fd;
    SetClosed(0);
    return 0;
}

int BaseSocket::Close() {
    int fd = fd_;
    fd_ = -1;
    SetClosed(1);
    if (fd < 0) return 0;
    // Linux releases the descriptor even when close() reports an error, so
    // it is forgotten either way.
    return ::close(fd) == 0 ? 0 : rc::CloseFailed;
}

int BaseSocket::Write(const char*) { return 0; }

int BaseSocket::Read(char* buffer, int* length, int) {
    if (length) *length = 0;
    if (buffer) buffer[0] = '\0';
    return 0;
}

int BaseSocket::Bind() {
    if (::bind(fd_, reinterpret_cast<const struct sockaddr*>(&addr_), sizeof addr_) != 0) {
        Log("bind error:", 1);
        return rc::BadReply;
    }
    return 0;
}

// A deadline of now makes the select a poll with a zero time-out.
int BaseSocket::IsReadable() { return WaitUntil(false, ClockNowMs()) == Ready ? 1 : 0; }

long long BaseSocket::DeadlineAfter(int timeoutMs) { return ClockNowMs() + (timeoutMs > 0 ? timeoutMs : 0); }

int BaseSocket::WaitUntil(bool forWrite, long long deadlineMs) {
    if (!FdUsable(fd_)) return FdUnusable;
    for (;;) {
        // The time left is recomputed on each pass, so a retry waits only for the remainder. It is
        // clamped to 0 once the deadline has passed and to LONG_MAX because ClockSelect takes a
        // long.
        long long left = deadlineMs - ClockNowMs();
        if (left < 0) left = 0;
        if (left > LONG_MAX) left = LONG_MAX;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd_, &set);
        int n = ClockSelect(fd_ + 1, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr,
                            static_cast<long>(left));
        if (n > 0) return Ready;
        if (n == 0) return TimedOut;
        // Only an interruption by a signal is retried; any other error ends the wait.
        if (errno != EINTR) return WaitFailed;
    }
}
