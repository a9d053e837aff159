#include "server/tcpserver.h"

#include "comm/link/secret.h"
#include "foundation/errlogger.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <utility>

namespace {

constexpr int kBacklog = 16;
constexpr int kFrameRoom = TcpSocket::MaxFrame + 1;
// A client has this long to finish sending a frame it began.
constexpr int kFrameTimeoutMs = 2000;

void AddFd(int fd, fd_set* set, int* highest) {
    if (fd < 0 || fd >= FD_SETSIZE) return;
    FD_SET(fd, set);
    if (fd > *highest) *highest = fd;
}

bool IsReady(int fd, const fd_set& ready) { return fd >= 0 && fd < FD_SETSIZE && FD_ISSET(fd, &ready); }

} // namespace

TcpServer::TcpServer(Handler handler, const std::string& passwordHash)
    : handler_(std::move(handler)), hash_(passwordHash) {
    dataListen_ = Listen(SocketDataPort);
    alertListen_ = Listen(SocketAlertPort);
}

TcpServer::~TcpServer() {
    DropClients();
    SecretWipe(hash_);
}

std::unique_ptr<TcpSocket> TcpServer::Listen(int kind) {
    auto socket = std::make_unique<TcpSocket>(NetAddr(), SocketBindAny, kind);
    int result = socket->Open();
    if (result == 0) {
        // A restarted server must get its ports back while connections of
        // the one before still linger.
        int on = 1;
        ::setsockopt(socket->GetFd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        result = socket->Bind();
    }
    if (result == 0) result = socket->Listen(kBacklog);
    if (result != 0) {
        if (status_ == 0) status_ = result;
        socket->Close();
        return nullptr;
    }
    return socket;
}

std::unique_ptr<TcpSocket> TcpServer::AcceptFrom(TcpSocket* listener, std::string* peer) {
    int fd = listener->Accept(0);
    if (fd < 0) return nullptr;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &listener->GetAddressRecord().sin_addr, text, sizeof text);
    *peer = text;
    return std::make_unique<TcpSocket>(*listener, fd);
}

void TcpServer::AddFds(fd_set* set, int* highest) const {
    if (dataListen_) AddFd(dataListen_->GetFd(), set, highest);
    if (alertListen_) AddFd(alertListen_->GetFd(), set, highest);
    for (const auto& c : data_) AddFd(c->socket->GetFd(), set, highest);
    for (const auto& c : alerts_) AddFd(c->socket->GetFd(), set, highest);
}

bool TcpServer::HasLoggedIn(const std::string& peer) const {
    for (const auto& c : data_)
        if (c->peer == peer && c->login->GetStep() == ServerLogin::Step::Granted) return true;
    return false;
}

int TcpServer::LoggedInCount() const {
    int n = 0;
    for (const auto& c : data_)
        if (c->login->GetStep() == ServerLogin::Step::Granted) ++n;
    return n;
}

bool TcpServer::ServeData(DataClient* client) {
    char buffer[kFrameRoom + 1];
    int length = kFrameRoom;
    int result = client->socket->Read(buffer, &length, kFrameTimeoutMs);
    if (result != 0 || length <= 0) return false;
    if (length > kFrameRoom) length = kFrameRoom;
    buffer[length] = '\0';

    ServerLogin::Step step = client->login->GetStep();
    if (step != ServerLogin::Step::Granted) {
        std::string answer;
        step = client->login->Take(buffer, &answer);
        SecretWipe(buffer, sizeof buffer);
        if (!answer.empty() && client->socket->Write(answer.c_str()) != 0) return false;
        return step != ServerLogin::Step::Refused;
    }
    std::string reply;
    if (handler_ && handler_(buffer, &reply) == 0 && !reply.empty() && client->socket->Write(reply.c_str()) != 0)
        return false;
    return true;
}

void TcpServer::Serve(const fd_set& ready) {
    for (size_t i = 0; i < data_.size();) {
        DataClient* c = data_[i].get();
        if (IsReady(c->socket->GetFd(), ready) && !ServeData(c)) {
            c->socket->Close();
            data_.erase(data_.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
    for (size_t i = 0; i < alerts_.size();) {
        AlertClient* c = alerts_[i].get();
        if (IsReady(c->socket->GetFd(), ready)) {
            // Clients send nothing here: readable means gone (or noise).
            char scratch[kFrameRoom + 1];
            int length = kFrameRoom;
            if (c->socket->Read(scratch, &length, 0) != 0) {
                c->socket->Close();
                alerts_.erase(alerts_.begin() + static_cast<long>(i));
                continue;
            }
        }
        ++i;
    }
    if (dataListen_ && IsReady(dataListen_->GetFd(), ready)) {
        auto client = std::make_unique<DataClient>();
        client->socket = AcceptFrom(dataListen_.get(), &client->peer);
        if (client->socket) {
            client->login = std::make_unique<ServerLogin>(hash_);
            data_.push_back(std::move(client));
        }
    }
    if (alertListen_ && IsReady(alertListen_->GetFd(), ready)) {
        auto client = std::make_unique<AlertClient>();
        client->socket = AcceptFrom(alertListen_.get(), &client->peer);
        if (client->socket) alerts_.push_back(std::move(client));
    }
}

int TcpServer::SendAlert(const char* text) {
    int sent = 0;
    for (size_t i = 0; i < alerts_.size();) {
        AlertClient* c = alerts_[i].get();
        if (HasLoggedIn(c->peer)) {
            if (c->socket->Write(text) != 0) {
                c->socket->Close();
                alerts_.erase(alerts_.begin() + static_cast<long>(i));
                continue;
            }
            ++sent;
        }
        ++i;
    }
    return sent;
}

void TcpServer::DropClients() {
    for (auto& c : data_) c->socket->Close();
    for (auto& c : alerts_) c->socket->Close();
    data_.clear();
    alerts_.clear();
}
