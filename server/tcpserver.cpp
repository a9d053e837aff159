#include "server/tcpserver.h"

#include "comm/link/secret.h"
#include "foundation/clock.h"
#include "foundation/errlogger.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// Room for a burst of connects: a full queue drops their SYNs, and each then
// waits a second for its retry.
constexpr int kBacklog = 1024;
// A connection keeps at most two frames of input: one being answered, one
// begun behind it.
constexpr size_t kInputRoom = 2 * (TcpSocket::MaxFrame + 1);
// Accepts per listener and turn, so a flood of connects cannot hold the
// loop.
constexpr int kAcceptsPerTurn = 64;
// Frames answered per connection and turn: a peer that sends requests as
// fast as it can is served in turn with every other, and what it sent
// beyond its share waits in its input for the next turns.
constexpr int kFramesPerTurn = 4;

} // namespace

struct TcpServer::Connection {
    int fd = -1;
    bool alert = false;
    std::string peer;
    long long opened = 0;
    std::string in;                     // input not yet answered: at most a frame and a begun one
    std::string out;                    // output the peer has not taken yet
    int share = 0;                      // frames it may still have answered this turn
    std::unique_ptr<ServerLogin> login; // data connections only

    ~Connection() {
        SecretWipe(in);
        if (fd >= 0) ::close(fd);
    }
    bool LoggedIn() const { return login && login->GetStep() == ServerLogin::Step::Granted; }
    // A whole frame (or a header no client sends) waits in the input.
    bool FrameWaits() const {
        if (in.size() < 3) return false;
        for (int i = 0; i < 3; ++i)
            if (!std::isdigit(static_cast<unsigned char>(in[static_cast<size_t>(i)]))) return true;
        return in.size() >= static_cast<size_t>((in[0] - '0') * 100 + (in[1] - '0') * 10 + (in[2] - '0'));
    }
};

TcpServer::TcpServer(Handler handler, const std::string& passwordHash)
    : TcpServer(std::move(handler), passwordHash, Limits()) {}

TcpServer::TcpServer(Handler handler, const std::string& passwordHash, const Limits& limits,
                     ServerLogin::NonceSource nonces)
    : handler_(std::move(handler)), hash_(passwordHash), limits_(limits),
      nonces_(std::move(nonces)), throttle_(limits.firstDelayMs, limits.longestDelayMs) {
    dataListen_ = Listen(SocketDataPort);
    alertListen_ = Listen(SocketAlertPort);
    TakeSpares();
}

TcpServer::~TcpServer() {
    DropClients();
    if (dataListen_) dataListen_->Close();
    if (alertListen_) alertListen_->Close();
    ReleaseSpares();
    SecretWipe(hash_);
}

std::unique_ptr<TcpSocket> TcpServer::Listen(int kind) {
    auto socket = std::make_unique<TcpSocket>(NetAddr(), SocketBindAny, kind);
    int error = 0;
    int result = socket->Open();
    if (result != 0) error = errno;
    if (result == 0) {
        // A restarted server must get its ports back while connections of
        // the one before still linger.
        int on = 1;
        ::setsockopt(socket->GetFd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        result = socket->Bind();
        if (result != 0) error = errno;
    }
    if (result == 0) {
        result = socket->Listen(kBacklog);
        if (result != 0) error = errno;
    }
    if (result == 0) {
        int flags = ::fcntl(socket->GetFd(), F_GETFL);
        if (flags < 0 || ::fcntl(socket->GetFd(), F_SETFL, flags | O_NONBLOCK) != 0) {
            error = errno;
            result = rc::OpenFailed;
        }
        ::fcntl(socket->GetFd(), F_SETFD, FD_CLOEXEC);
    }
    if (result != 0) {
        if (failure_.empty()) {
            failure_ = "TCP port " + std::to_string(socket->GetPort());
            failure_ += error == EADDRINUSE ? std::string(" is in use by another program")
                                            : ": " + std::string(std::strerror(error));
        }
        if (status_ == 0) status_ = result;
        socket->Close();
        return nullptr;
    }
    return socket;
}

bool TcpServer::EvictIdle() {
    std::set<std::string> hosts = LoggedInHosts();
    size_t oldest = connections_.size();
    for (size_t i = 0; i < connections_.size(); ++i) {
        const Connection* c = connections_[i].get();
        bool idle = c->alert ? !hosts.count(c->peer) : !c->LoggedIn();
        if (idle && (oldest == connections_.size() || c->opened < connections_[oldest]->opened))
            oldest = i;
    }
    if (oldest == connections_.size()) return false;
    CloseAt(oldest);
    return true;
}

bool TcpServer::MakeRoom() {
    if (static_cast<int>(connections_.size()) < limits_.maxConnections) return true;
    // Full: the oldest connection that has not logged in makes way, so a
    // flood of idle connections cannot keep a real client out.
    return EvictIdle();
}

void TcpServer::TakeSpares() {
    while (spares_.size() < kSpareFds) {
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        spares_.push_back(fd);
    }
}

void TcpServer::ReleaseSpares() {
    for (int fd : spares_)
        ::close(fd);
    spares_.clear();
}

bool TcpServer::RefuseWithoutDescriptors(int listenFd) {
    // The spare descriptors go first: the log needs one to open its file.
    ReleaseSpares();
    // Said once a minute at most: a flood must not fill the log.
    long long now = ClockNowMs();
    if (toldOutOfDescriptorsAt_ < 0 || now - toldOutOfDescriptorsAt_ >= 60000) {
        LogErrorText("Server: out of descriptors", __FILE__, __LINE__, 0);
        toldOutOfDescriptorsAt_ = now;
    }
    // An idle connection gives its descriptor to the one waiting. None:
    // the waiting connection is taken and closed at once, rather than left
    // to make the listener ready forever.
    bool made = EvictIdle();
    if (!made) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    TakeSpares();
    return made;
}

void TcpServer::AcceptAll(TcpSocket* listener, bool alert) {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
        struct sockaddr_in from;
        socklen_t size = sizeof from;
        int fd = ::accept4(listener->GetFd(), reinterpret_cast<struct sockaddr*>(&from), &size,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && RefuseWithoutDescriptors(listener->GetFd()))
                continue;
            return;
        }
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        std::string peer = text;
        if (CountFrom(peer) >= limits_.maxPerHost || !MakeRoom()) {
            ::close(fd);
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->alert = alert;
        c->peer = peer;
        c->opened = ClockNowMs();
        if (!alert) c->login = std::make_unique<ServerLogin>(hash_, nonces_);
        connections_.push_back(std::move(c));
    }
}

void TcpServer::AddPollFds(std::vector<struct pollfd>* fds) {
    polled_.clear();
    auto add = [&](int fd, short events) {
        fds->push_back(pollfd{fd, events, 0});
        polled_.push_back(fd);
    };
    add(dataListen_ ? dataListen_->GetFd() : -1, POLLIN);
    add(alertListen_ ? alertListen_->GetFd() : -1, POLLIN);
    for (const auto& c : connections_) {
        short events = 0;
        // A peer with output pending is read no more until it takes it.
        if (c->out.size() < limits_.maxPendingOutput) events |= POLLIN;
        if (!c->out.empty()) events |= POLLOUT;
        add(c->fd, events);
    }
}

bool TcpServer::Send(Connection* c, const std::string& text) {
    if (text.empty()) return true;
    c->out += text;
    if (!Flush(c)) return false;
    // Requests wait while the output is full, so only alerts to a peer that
    // takes nothing go beyond one more message.
    return c->out.size() <= limits_.maxPendingOutput + TcpSocket::MaxFrame + 1;
}

bool TcpServer::Flush(Connection* c) {
    while (!c->out.empty()) {
        ssize_t n = ::send(c->fd, c->out.data(), c->out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        c->out.erase(0, static_cast<size_t>(n));
    }
    return true;
}

bool TcpServer::CanAnswer(const Connection& c) const {
    return !c.alert && c.out.size() < limits_.maxPendingOutput && c.FrameWaits();
}

bool TcpServer::Receive(Connection* c) {
    // Nothing more is read while a whole frame waits for its turn: what was
    // sent before a peer's end of input is answered before it is seen.
    if (c->in.size() >= kInputRoom || CanAnswer(*c)) return AnswerFrames(c);
    char buffer[kInputRoom];
    size_t room = kInputRoom - c->in.size();
    ssize_t n;
    do {
        n = ::recv(c->fd, buffer, room, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (c->alert) return true; // clients send nothing here: noise is dropped
    c->in.append(buffer, static_cast<size_t>(n));
    SecretWipe(buffer, static_cast<size_t>(n));
    return AnswerFrames(c);
}

bool TcpServer::AnswerFrames(Connection* c) {
    // A peer that does not take its replies gets no more answers until it
    // does: its requests wait in its input, and it is read no further.
    while (c->out.size() < limits_.maxPendingOutput && c->in.size() >= 3 && c->share > 0) {
        const std::string& in = c->in;
        if (!std::isdigit(static_cast<unsigned char>(in[0])) ||
            !std::isdigit(static_cast<unsigned char>(in[1])) ||
            !std::isdigit(static_cast<unsigned char>(in[2])))
            return false; // no client of ours sends this
        size_t frame =
            static_cast<size_t>((in[0] - '0') * 100 + (in[1] - '0') * 10 + (in[2] - '0'));
        if (frame < 4) return false;
        if (in.size() < frame) return true; // the rest comes later
        std::string text = c->in.substr(0, frame);
        SecretWipe(&c->in[0], frame);
        c->in.erase(0, frame);
        --c->share;
        bool keep = AnswerFrame(c, text);
        SecretWipe(text);
        if (!keep) return false;
    }
    return true;
}

bool TcpServer::AnswerFrame(Connection* c, std::string& frame) {
    if (!c->LoggedIn()) {
        bool proof = c->login->GetStep() == ServerLogin::Step::AwaitProof;
        std::string answer;
        long long wait = proof ? throttle_.WaitMs(c->peer) : 0;
        // While its host must wait, a proof is refused at once with the
        // wait named (the user is told to wait, within the client's reply
        // time) and never checked, so guessing gains nothing.
        if (wait > 0) {
            c->login->Defer(wait, &answer);
            Send(c, answer);
            return false;
        }
        ServerLogin::Step step = c->login->Take(frame.c_str(), &answer);
        if (proof) {
            if (step == ServerLogin::Step::Granted)
                throttle_.Succeeded(c->peer);
            else
                throttle_.Failed(c->peer);
        }
        if (!Send(c, answer)) return false;
        return step != ServerLogin::Step::Refused;
    }
    std::string reply;
    if (handler_ && handler_(frame, &reply, c->peer) == 0 && !reply.empty()) return Send(c, reply);
    return true;
}

void TcpServer::CloseAt(size_t index) {
    connections_.erase(connections_.begin() + static_cast<long>(index));
}

void TcpServer::Serve(const struct pollfd* entries) {
    for (auto& c : connections_)
        c->share = kFramesPerTurn;
    // The connections are as they were when AddPollFds ran: entry 2 + i is
    // connection i. New ones are accepted only after.
    size_t count = entries && !polled_.empty() ? polled_.size() - 2 : 0;
    std::vector<bool> drop(connections_.size(), false);
    for (size_t i = 0; i < connections_.size(); ++i) {
        Connection* c = connections_[i].get();
        short revents = i < count && entries[2 + i].fd == c->fd ? entries[2 + i].revents : 0;
        if ((revents & POLLOUT) && !Flush(c)) drop[i] = true;
        if (!drop[i] && (revents & (POLLIN | POLLHUP | POLLERR)) && !Receive(c)) drop[i] = true;
        if (!drop[i] && (revents & (POLLERR | POLLNVAL))) drop[i] = true;
        // Frames that waited (for their turn, or for output to be taken)
        // get what is left of the share.
        if (!drop[i] && c->FrameWaits() && !AnswerFrames(c)) drop[i] = true;
    }
    for (size_t i = drop.size(); i-- > 0;)
        if (drop[i]) CloseAt(i);
    if (entries && !polled_.empty()) {
        if (dataListen_ && entries[0].fd == dataListen_->GetFd() && (entries[0].revents & POLLIN))
            AcceptAll(dataListen_.get(), false);
        if (alertListen_ && entries[1].fd == alertListen_->GetFd() && (entries[1].revents & POLLIN))
            AcceptAll(alertListen_.get(), true);
    }
    polled_.clear();
    Sweep();
    throttle_.TellDue();
}

std::set<std::string> TcpServer::LoggedInHosts() const {
    std::set<std::string> hosts;
    for (const auto& c : connections_)
        if (!c->alert && c->LoggedIn()) hosts.insert(c->peer);
    return hosts;
}

void TcpServer::Sweep() {
    long long now = ClockNowMs();
    std::set<std::string> hosts = LoggedInHosts();
    for (size_t i = connections_.size(); i-- > 0;) {
        Connection* c = connections_[i].get();
        bool keep = true;
        // A data connection must log in in time; an alert connection
        // belongs to a logged-in data connection of its host.
        bool overdue = now - c->opened >= limits_.loginDeadlineMs;
        if (keep && overdue && (c->alert ? !hosts.count(c->peer) : !c->LoggedIn())) keep = false;
        if (!keep) CloseAt(i);
    }
}

long TcpServer::MsUntilDue() const {
    long long now = ClockNowMs();
    long long due = -1;
    std::set<std::string> hosts = LoggedInHosts();
    auto consider = [&](long long at) {
        if (due < 0 || at < due) due = at;
    };
    if (throttle_.LogDueAt() >= 0) consider(throttle_.LogDueAt());
    for (const auto& c : connections_) {
        // Frames left for the next turn are due at once.
        if (CanAnswer(*c)) consider(now);
        if (c->alert ? !hosts.count(c->peer) : !c->LoggedIn())
            consider(c->opened + limits_.loginDeadlineMs);
    }
    if (due < 0) return -1;
    return due <= now ? 0 : static_cast<long>(due - now);
}

bool TcpServer::HasLoggedIn(const std::string& peer) const {
    for (const auto& c : connections_)
        if (!c->alert && c->peer == peer && c->LoggedIn()) return true;
    return false;
}

int TcpServer::CountFrom(const std::string& peer) const {
    int n = 0;
    for (const auto& c : connections_)
        if (c->peer == peer) ++n;
    return n;
}

int TcpServer::LoggedInCount() const {
    int n = 0;
    for (const auto& c : connections_)
        if (!c->alert && c->LoggedIn()) ++n;
    return n;
}

int TcpServer::AlertCount() const {
    int n = 0;
    for (const auto& c : connections_)
        if (c->alert) ++n;
    return n;
}

int TcpServer::SendAlert(const char* text) {
    if (!text || !*text) return 0;
    int sent = 0;
    for (size_t i = connections_.size(); i-- > 0;) {
        Connection* c = connections_[i].get();
        if (!c->alert || !HasLoggedIn(c->peer)) continue;
        if (!Send(c, text)) {
            CloseAt(i);
            continue;
        }
        ++sent;
    }
    return sent;
}

void TcpServer::DropClients() {
    connections_.clear();
}
