// The stand-in server's TCP front end: data connections on the data port
// (NETSOCKETADDRESSDATA, 5454), each logging in before it is served, and
// alert connections on the alert port (NETSOCKETADDRESSALERT, 5455) that
// receive the alerts. One reply per request.
//
// One client never holds up another: the server's loop waits only in poll(),
// every connection is read without blocking, a frame that has begun is kept
// until the rest of it arrives, and replies that the peer does not take at
// once wait in the connection's own output. Each connection has a few
// frames answered per turn; what it sent beyond them waits for the next. Connections that do not log in
// in time are closed; beyond the cap of a host a new connection is closed as
// soon as it is accepted, and beyond the total cap the oldest connection not
// logged in makes way for it (or, when all have logged in, it is closed). A
// host's wrong proofs make it wait: a proof it sends before its wait is over
// is refused at once, unchecked, with the seconds left.
#pragma once

#include "comm/transport/tcpsocket.h"
#include "server/frontend.h"
#include "server/loginthrottle.h"
#include "server/serverlogin.h"

#include <functional>
#include <memory>
#include <poll.h>
#include <set>
#include <string>
#include <vector>

class TcpServer : public FrontEnd {
public:
    // Answers one request text from the peer at the sender address: 0 and
    // the reply, or non-zero to send nothing.
    using Handler =
        std::function<int(const std::string& request, std::string* reply, const std::string& sender)>;

    struct Limits {
        int maxConnections = 512; // data and alert connections together
        int maxPerHost = 32;
        long loginDeadlineMs = 10000; // a connection not logged in by then is closed
        long firstDelayMs = 1000;     // after a host's first wrong proof
        long longestDelayMs = 30000;
        // Replies a peer has not taken: beyond this its requests wait and it
        // is read no further; alerts beyond it close the connection.
        size_t maxPendingOutput = 65536;
    };

    // Listens on both ports; passwordHash is the crypt(3) hash every login
    // is checked against; nonces gives the login nonces (default: the
    // system's random source). Status 7 or 33 when a port could not be had.
    TcpServer(Handler handler, const std::string& passwordHash);
    TcpServer(Handler handler, const std::string& passwordHash, const Limits& limits,
              ServerLogin::NonceSource nonces = ServerLogin::NonceSource());
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;
    ~TcpServer() override;

    int GetStatus() const override { return status_; }
    // Why a port could not be had, for whoever starts the server; empty
    // when both were.
    const std::string& Failure() const override { return failure_; }
    // Appends the descriptors to watch; Serve takes the same entries back
    // (the caller may append others after them).
    void AddPollFds(std::vector<struct pollfd>* fds) override;
    // Serves what poll() reported for the entries AddPollFds added (entries
    // points at the first of them), then closes what is overdue and tells
    // the failed logins' count when due.
    void Serve(const struct pollfd* entries) override;
    // Milliseconds until timed work is due (a login deadline, the failed
    // logins' count); -1 when none.
    long MsUntilDue() const override;
    // Writes one message on every alert connection of a host that has a
    // logged-in data connection; answers how many took it.
    int SendAlert(const char* text);
    // Closes every client connection.
    void DropClients();
    int LoggedInCount() const;
    int AlertCount() const;
    int ConnectionCount() const { return static_cast<int>(connections_.size()); }
    const LoginThrottle& Throttle() const { return throttle_; }

private:
    struct Connection;

    std::unique_ptr<TcpSocket> Listen(int kind);
    void AcceptAll(TcpSocket* listener, bool alert);
    // Reads what is there (nothing while a whole frame waits its turn) and
    // answers the frames of this turn's share: false when the connection is
    // to be closed.
    bool Receive(Connection* c);
    // A whole frame waits that may be answered now (output not full).
    bool CanAnswer(const Connection& c) const;
    bool AnswerFrames(Connection* c);
    bool AnswerFrame(Connection* c, std::string& frame);
    bool Send(Connection* c, const std::string& text);
    bool Flush(Connection* c);
    bool HasLoggedIn(const std::string& peer) const;
    std::set<std::string> LoggedInHosts() const;
    int CountFrom(const std::string& peer) const;
    // Room for one more connection: true, or false when every connection
    // has logged in.
    bool MakeRoom();
    void CloseAt(size_t index);
    void Sweep();
    // No descriptor left for a waiting connection: true when an idle
    // connection was closed to make one; else the waiting connection is
    // accepted on the spare descriptor and closed at once, and false.
    bool RefuseWithoutDescriptors(int listenFd);
    // Closes the oldest connection that has not logged in: false when
    // there is none.
    bool EvictIdle();
    void TakeSpares();
    void ReleaseSpares();

    Handler handler_;
    std::string hash_;
    Limits limits_;
    ServerLogin::NonceSource nonces_;
    LoginThrottle throttle_;
    int status_ = 0;
    std::string failure_;
    // Descriptors kept in reserve for the moment none are left.
    static constexpr size_t kSpareFds = 4;
    std::vector<int> spares_;
    long long toldOutOfDescriptorsAt_ = -1;
    std::unique_ptr<TcpSocket> dataListen_;
    std::unique_ptr<TcpSocket> alertListen_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<int> polled_; // descriptors in the order AddPollFds gave them
};
