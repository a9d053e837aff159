// The stand-in server's TCP front end: data connections on the data port
// (NETSOCKETADDRESSDATA, 5454), each logging in before it is served, and
// alert connections on the alert port (NETSOCKETADDRESSALERT, 5455) that
// receive the alerts. One reply per request.
#pragma once

#include "comm/transport/tcpsocket.h"
#include "server/serverlogin.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/select.h>
#include <vector>

class TcpServer {
public:
    // Answers one request text: 0 and the reply, or non-zero to send
    // nothing.
    using Handler = std::function<int(const std::string& request, std::string* reply)>;

    // Listens on both ports; passwordHash is the crypt(3) hash every login
    // is checked against. Status 7 or 33 when a port could not be had.
    TcpServer(Handler handler, const std::string& passwordHash);
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;
    ~TcpServer();

    int GetStatus() const { return status_; }
    // Adds every descriptor to watch to the set.
    void AddFds(fd_set* set, int* highest) const;
    // Serves what the ready set says is readable.
    void Serve(const fd_set& ready);
    // Writes one message on every alert connection of a host that has a
    // logged-in data connection; answers how many were written.
    int SendAlert(const char* text);
    // Closes every client connection.
    void DropClients();
    int LoggedInCount() const;
    int AlertCount() const { return static_cast<int>(alerts_.size()); }

private:
    struct DataClient {
        std::unique_ptr<TcpSocket> socket;
        std::unique_ptr<ServerLogin> login;
        std::string peer;
    };
    struct AlertClient {
        std::unique_ptr<TcpSocket> socket;
        std::string peer;
    };

    std::unique_ptr<TcpSocket> Listen(int kind);
    std::unique_ptr<TcpSocket> AcceptFrom(TcpSocket* listener, std::string* peer);
    // false when the connection is to be dropped.
    bool ServeData(DataClient* client);
    bool HasLoggedIn(const std::string& peer) const;

    Handler handler_;
    std::string hash_;
    int status_ = 0;
    std::unique_ptr<TcpSocket> dataListen_;
    std::unique_ptr<TcpSocket> alertListen_;
    std::vector<std::unique_ptr<DataClient>> data_;
    std::vector<std::unique_ptr<AlertClient>> alerts_;
};
