/*
 * Carries length-prefixed messages over a TCP socket that uses the base socket's descriptor and
 * wait helpers. Init fills the address record, and Connect or Accept sets up the link; Write and
 * Read then move text. Each transfer takes one deadline from DeadlineAfter and passes it to every
 * WaitUntil call, so a run of partial sends or receives shares a single time budget. Read takes
 * the 3-digit prefix first and then the rest of the frame through ReceiveExactly, while
 * ReadAvailable ignores framing.
 */
#include "comm/transport/tcpsocket.h"

#include "foundation/clock.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

TcpSocket::TcpSocket(const NetAddr& peer, int mode, int kind) : BaseSocket(peer, mode, kind) {
    SetUp(SOCK_STREAM, IPPROTO_TCP, mode);
}

// The accepted descriptor is taken as it is; no SetUp runs for it.
TcpSocket::TcpSocket(const TcpSocket& listener, int fd) : BaseSocket(listener, fd) {}

int TcpSocket::Init(int mode) {
    // The client side is the peer on the configured port; an unresolved
    // peer gets no usable address, so Connect refuses it.
    struct in_addr peer;
    // Only a client whose address text parses as dotted IPv4 gets a real address; every other case
    // stores INADDR_NONE, which Connect refuses.
    if (mode != SocketClient || inet_pton(AF_INET, GetAddressType()->GetDottedText(), &peer) != 1)
        peer.s_addr = htonl(INADDR_NONE);
    SetAddressRecord(mode, peer, port_);
    return 0;
}

int TcpSocket::Connect(int timeoutMs) {
    // A missing descriptor or an INADDR_NONE address is refused before any system call.
    if (fd_ < 0 || addr_.sin_addr.s_addr == htonl(INADDR_NONE)) return rc::BadReply;
    const struct sockaddr* to = reinterpret_cast<const struct sockaddr*>(&addr_);
    // Without a time-out this is a blocking connect that lasts as long as the system allows.
    if (timeoutMs <= 0) return ::connect(fd_, to, sizeof addr_) == 0 ? 0 : rc::BadReply;

    // Bounded: a host that never answers must not freeze the client.
    if (!FdUsable(fd_)) return rc::SetMismatch;
    int flags = ::fcntl(fd_, F_GETFL);
    // The old flags are kept so they can be restored after the attempt.
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) return rc::BadReply;
    // result collects the outcome, so the flags are restored on every path after the attempt.
    int result = 0;
    if (::connect(fd_, to, sizeof addr_) != 0) {
        // EINPROGRESS is the only failure of a non-blocking connect that is not an error; the
        // outcome is known once the socket turns writable.
        if (errno != EINPROGRESS) {
            result = rc::BadReply;
        } else if (WaitUntil(true, DeadlineAfter(timeoutMs)) != Ready) {
            result = rc::BadReply;
        } else {
            int error = 0;
            socklen_t size = sizeof error;
            // SO_ERROR gives the result of the pending connect, so a socket that is writable but
            // has an error set still counts as failed.
            if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) result = rc::BadReply;
        }
    }
    ::fcntl(fd_, F_SETFL, flags);
    return result;
}

int TcpSocket::Listen(int backlog) { return ::listen(fd_, backlog) == 0 ? 0 : rc::BadReply; }

int TcpSocket::Accept(int timeoutMs) {
    // A pending connection shows as readability on the listening socket.
    if (WaitUntil(false, DeadlineAfter(timeoutMs)) != Ready) return -1;
    struct sockaddr_in peer;
    socklen_t size = sizeof peer;
    int fd;
    do {
        fd = ::accept(fd_, reinterpret_cast<struct sockaddr*>(&peer), &size);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // The accepted peer replaces the address record, so a listener's record names its most recent
    // client.
    addr_ = peer;
    return fd;
}

int TcpSocket::Write(const char* text) {
    if (!text) return rc::NullArgument;
    // One deadline covers the whole text, so a message sent in several short writes still gets 500
    // ms in all.
    long long deadline = DeadlineAfter(WriteTimeoutMs);
    size_t size = std::strlen(text);
    size_t sent = 0;
    for (;;) {
        int wait = WaitUntil(true, deadline);
        if (wait == FdUnusable) return rc::SetMismatch;
        if (wait == TimedOut) return rc::Timeout;
        if (wait == WaitFailed) return rc::NullArgument;
        // Checked after the wait, so an empty text still waits for writability before it returns
        // NothingReceived.
        if (size == 0) return rc::NothingReceived;
        // MSG_NOSIGNAL: a peer that has gone away gives an error, not SIGPIPE.
        ssize_t n = ::send(fd_, text + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            // A blocked or interrupted send goes back to the wait, which ends at the deadline.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return rc::WriteFailed;
        }
        if (n == 0) return rc::NothingReceived;
        sent += static_cast<size_t>(n);
        // Partial sends move the offset on: after 10 bytes of 25 are sent, 15 remain for the next
        // pass.
        if (sent == size) return 0;
    }
}

int TcpSocket::ReceiveExactly(char* buffer, int* got, int count, long long deadline, int closedResult,
                              int failedResult) {
    // Bytes are appended at *got, and *got is updated after each recv, so the caller sees how much
    // came even on failure.
    int end = *got + count;
    while (*got < end) {
        int wait = WaitUntil(false, deadline);
        if (wait == FdUnusable) return rc::SetMismatch;
        if (wait == TimedOut) return rc::Timeout;
        if (wait == WaitFailed) return rc::NullArgument;
        // Asks only for what remains of count, so no byte of the next frame is taken.
        ssize_t n = ::recv(fd_, buffer + *got, static_cast<size_t>(end - *got), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return failedResult;
        }
        if (n == 0) return closedResult;
        *got += static_cast<int>(n);
        // The caller must leave room for a NUL after end bytes; the text is terminated after each
        // piece.
        buffer[*got] = '\0';
    }
    return 0;
}

int TcpSocket::Read(char* buffer, int* length, int timeoutMs) {
    if (!buffer || !length) return rc::NullArgument;
    int room = *length;
    *length = 0;
    if (room > 0) buffer[0] = '\0';
    if (!FdUsable(fd_)) return rc::SetMismatch;
    // The length prefix and its terminator must fit before anything is taken.
    if (room < 4) return rc::ReadFailed;
    long long deadline = DeadlineAfter(timeoutMs);

    int got = 0;
    // While the prefix is read, a closed peer and a failed recv both answer NothingReceived.
    int result = ReceiveExactly(buffer, &got, 3, deadline, rc::NothingReceived, rc::NothingReceived);
    *length = got;
    if (result != 0) return result;

    bool digits = std::isdigit(static_cast<unsigned char>(buffer[0])) &&
                  std::isdigit(static_cast<unsigned char>(buffer[1])) &&
                  std::isdigit(static_cast<unsigned char>(buffer[2]));
    // A prefix that is not numeric leaves its 3 bytes in buffer, with *length 3 and result 0.
    if (!digits) return 0;
    // The length includes the prefix: "042" gives 42, so 39 more bytes follow.
    int frame = (buffer[0] - '0') * 100 + (buffer[1] - '0') * 10 + (buffer[2] - '0');
    // A frame below 4 has no body, so the prefix alone is returned.
    if (frame < 4) return 0;

    // The frame must fit together with its NUL: room 64 takes frames of up to 63 bytes.
    if (frame > room - 1) {
        // Too long for the caller: take the rest of the frame off the line so
        // the next read starts at a frame boundary, and store nothing.
        char scratch[MaxFrame + 1];
        int drained = 0;
        result = ReceiveExactly(scratch, &drained, frame - 3, deadline, rc::NothingReceived, rc::ReadFailed);
        buffer[0] = '\0';
        *length = 0;
        // Even a successful drain answers ReadFailed, because nothing was stored.
        return result != 0 ? result : rc::ReadFailed;
    }
    // Continues after the 3 prefix bytes, so buffer ends up holding the whole frame, prefix
    // included.
    result = ReceiveExactly(buffer, &got, frame - 3, deadline, rc::NothingReceived, rc::ReadFailed);
    *length = got;
    return result;
}

int TcpSocket::ReadAvailable(char* buffer, int* length) {
    if (!buffer || !length) return rc::NullArgument;
    int room = *length;
    *length = 0;
    if (!FdUsable(fd_)) return rc::SetMismatch;
    // A buffer with no room reads nothing and succeeds.
    if (room <= 0) return 0;
    for (;;) {
        // A single non-blocking recv; no NUL is added, so the bytes are not a text.
        ssize_t n = ::recv(fd_, buffer, static_cast<size_t>(room), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            return rc::ReadFailed;
        }
        // A recv of 0 means the peer closed the connection.
        if (n == 0) return rc::NothingReceived;
        *length = static_cast<int>(n);
        return 0;
    }
}
