// A monitoring server that answers from a script, for testing the client
// link as a hostile peer would: the script (a function run in a child
// process, so the client in the test process blocks on real reads) reads
// each request and writes whatever bytes it likes: duplicated, late,
// partial, over-long or missing replies and items, alerts in bursts or cut
// across reads, a dropped alert connection. Over TCP it answers discovery
// (from an address of its choosing) and runs the server side of the login;
// over the pipes it runs the rendezvous and answers the sign-on.
#pragma once

#include "comm/discovery/bindery.h"
#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"
#include "comm/server/fifolistener.h"
#include "comm/transport/fifopair.h"
#include "comm/transport/stream.h"
#include "foundation/clock.h"
#include "server/serverlogin.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace scripttest {

using Items = std::vector<std::pair<int, std::string>>;

// A GCIP text of the kind (0 unless given) with the id, items and header
// result given.
inline std::string Message(int id, const Items& items, int result = 0, int kind = txkind::Get) {
    GcipProtocol gcip;
    TransactionGroup group(kind);
    group.SetId(id);
    group.SetResult(result);
    for (const auto& i : items) group.AddItem(new TransactionItem(kind, i.first, i.second.c_str()));
    std::string text;
    gcip.Encode(&group, text);
    return text;
}

// The id of a request, or -1.
inline int IdOf(const std::string& text) {
    GcipProtocol gcip;
    std::unique_ptr<TransactionGroup> group(gcip.DecodeGroup(text.c_str()));
    return group ? group->GetId() : -1;
}

// The reply to a request: its id and the items given.
inline std::string Reply(const std::string& request, const Items& items, int result = 0) {
    return Message(IdOf(request), items, result);
}

// An alert: the items given, an id of no request.
inline std::string Alert(const Items& items) { return Message(0, items); }

// True when the request asks for the code.
inline bool Asks(const std::string& request, int code) {
    return request.find("|" + std::to_string(code) + "~") != std::string::npos;
}

struct Options {
    bool tcp = true;
    // TCP: the host text discovery answers with, the address the data and
    // alert ports listen on, the addresses discovery answers from (one
    // answer from each, in order) with their salts.
    std::string host = "scripthost";
    std::string listenOn = "127.0.0.1";
    std::vector<std::pair<std::string, std::string>> answerFrom; // address, salt
    std::string passwordHash;
    // TCP: how long the login's last answer is held back (0: at once).
    int holdProofMs = 0;
};

// The server side as a script sees it (in the child).
class ServerSide {
public:
    explicit ServerSide(const Options& options, int control) : options_(options), control_(control) {}
    ~ServerSide() {
        for (int fd : {dataListen_, alertListen_, discovery_, data_, alert_})
            if (fd >= 0) ::close(fd);
    }

    // Sets up listeners; false on failure.
    bool Start() {
        if (!options_.tcp) {
            listener_ = std::make_unique<FifoListener>();
            return listener_->GetStatus() == 0;
        }
        dataListen_ = ListenTcp(5454);
        alertListen_ = ListenTcp(5455);
        discovery_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        ::setsockopt(discovery_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(discovery_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(5456);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(discovery_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return false;
        return dataListen_ >= 0 && alertListen_ >= 0;
    }

    // Waits for a client: TCP accepts both connections and runs the login,
    // pipes run the rendezvous and answer the sign-on. False on failure.
    bool Accept(int timeoutMs = 20000) {
        long long end = ClockNowMs() + timeoutMs;
        if (!options_.tcp) {
            while (ClockNowMs() < end) {
                if (!Pump(listener_->GetFd(), static_cast<int>(end - ClockNowMs()))) continue;
                std::unique_ptr<List> channels(listener_->Accept());
                if (!channels || channels->Count() != 2) continue;
                pipeData_.reset(static_cast<Stream*>(channels->First()));
                pipeAlert_.reset(static_cast<Stream*>(channels->Last()));
                channels->Clear();
                std::string signOn = Request(static_cast<int>(end - ClockNowMs()));
                return !signOn.empty() && SendData(Reply(signOn, {{2006, "scripted"}}));
            }
            return false;
        }
        if (data_ >= 0) ::close(data_);
        if (alert_ >= 0) ::close(alert_);
        data_ = alert_ = -1;
        while ((data_ < 0 || alert_ < 0) && ClockNowMs() < end) {
            int wait = static_cast<int>(end - ClockNowMs());
            if (data_ < 0 && Pump(dataListen_, 20)) data_ = ::accept(dataListen_, nullptr, nullptr);
            if (alert_ < 0 && Pump(alertListen_, 20)) alert_ = ::accept(alertListen_, nullptr, nullptr);
            (void)wait;
        }
        if (data_ < 0 || alert_ < 0) return false;
        ServerLogin login(options_.passwordHash);
        while (ClockNowMs() < end) {
            std::string packet = Request(static_cast<int>(end - ClockNowMs()));
            if (packet.empty()) return false;
            std::string answer;
            bool proof = login.GetStep() == ServerLogin::Step::AwaitProof;
            ServerLogin::Step step = login.Take(packet.c_str(), &answer);
            if (proof && options_.holdProofMs > 0) Serve(options_.holdProofMs);
            if (!answer.empty()) SendRaw(data_, answer);
            if (step == ServerLogin::Step::Granted) return true;
            if (step == ServerLogin::Step::Refused) return false;
        }
        return false;
    }

    // The next whole request of the data channel ("" when none came).
    std::string Request(int timeoutMs = 15000) {
        long long end = ClockNowMs() + timeoutMs;
        for (;;) {
            std::string whole;
            if (TakeWhole(&whole)) return whole;
            long long left = end - ClockNowMs();
            if (left <= 0) return std::string();
            int fd = options_.tcp ? data_ : (pipeData_ ? pipeData_->GetFd() : -1);
            if (!Pump(fd, static_cast<int>(left))) continue;
            char chunk[4096];
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n == 0 && options_.tcp) return std::string();
            if (n > 0) pending_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Whole messages on the data or alert channel (a NUL is added on the
    // pipes); raw bytes as they stand.
    bool SendData(const std::string& message) { return SendRaw(DataFd(), Framed(message)); }
    bool SendAlert(const std::string& message) { return SendRaw(AlertFd(), Framed(message)); }
    bool SendDataRaw(const std::string& bytes) { return SendRaw(DataFd(), bytes); }
    bool SendAlertRaw(const std::string& bytes) { return SendRaw(AlertFd(), bytes); }
    std::string Framed(const std::string& message) const {
        return options_.tcp ? message : message + std::string(1, '\0');
    }
    // Closes the alert connection (TCP).
    void CloseAlert() {
        if (alert_ >= 0) ::close(alert_);
        alert_ = -1;
    }
    // Waits for the test's go-ahead, answering discovery meanwhile.
    bool WaitGo(int timeoutMs = 30000) {
        long long end = ClockNowMs() + timeoutMs;
        while (ClockNowMs() < end) {
            if (!Pump(control_, static_cast<int>(end - ClockNowMs()))) continue;
            char c;
            return ::read(control_, &c, 1) == 1;
        }
        return false;
    }
    // Answers discovery for a while.
    void Serve(int ms) { Pump(-1, ms); }

private:
    int DataFd() const { return options_.tcp ? data_ : (pipeData_ ? pipeWrite(pipeData_.get()) : -1); }
    int AlertFd() const { return options_.tcp ? alert_ : (pipeAlert_ ? pipeWrite(pipeAlert_.get()) : -1); }
    static int pipeWrite(Stream* pair) {
        auto* p = dynamic_cast<FifoPair*>(pair);
        return p && p->GetWriteFifo() ? p->GetWriteFifo()->GetFd() : -1;
    }

    static bool SendRaw(int fd, const std::string& bytes) {
        size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return fd >= 0;
    }

    int ListenTcp(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, options_.listenOn.c_str(), &at.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 8) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // A whole message off the front of what the data channel delivered.
    bool TakeWhole(std::string* out) {
        if (pending_.size() < 3) return false;
        int n = std::atoi(pending_.substr(0, 3).c_str());
        size_t whole = static_cast<size_t>(n) + (options_.tcp ? 0 : 1);
        if (n < 4 || pending_.size() < whole) return false;
        *out = pending_.substr(0, static_cast<size_t>(n));
        pending_.erase(0, whole);
        return true;
    }

    // Waits until fd is readable (true) or the time is up (false),
    // answering every discovery query that comes meanwhile.
    bool Pump(int fd, int timeoutMs) {
        long long end = ClockNowMs() + (timeoutMs > 0 ? timeoutMs : 0);
        for (;;) {
            pollfd fds[2];
            int count = 0;
            if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
            if (discovery_ >= 0) fds[count++] = {discovery_, POLLIN, 0};
            long long left = end - ClockNowMs();
            if (left < 0) left = 0;
            int ready = ::poll(fds, static_cast<nfds_t>(count), static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            bool wanted = false;
            for (int i = 0; i < count; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                if (fds[i].fd == discovery_) AnswerDiscovery();
                else wanted = true;
            }
            if (wanted) return true;
        }
    }

    void AnswerDiscovery() {
        char query[256];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        ssize_t n = ::recvfrom(discovery_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n <= 0) return;
        auto answers = options_.answerFrom;
        if (answers.empty()) answers.push_back({"127.0.0.1", ServerLogin::SaltOf(options_.passwordHash)});
        for (const auto& a : answers) {
            GcipProtocol gcip;
            TransactionGroup group(txkind::Change);
            auto* item = new TransactionItem(txkind::Change, bindery::Answer, options_.host.c_str());
            item->AddAttribute(bindery::LinkState, "302");
            item->AddAttribute(bindery::StatusFlags, "0");
            item->AddAttribute(bindery::PasswordSalt, a.second.c_str());
            group.AddItem(item);
            std::string text;
            if (gcip.Encode(&group, text) != 0) continue;
            int out = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            inet_pton(AF_INET, a.first.c_str(), &at.sin_addr);
            if (::bind(out, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0)
                ::sendto(out, text.c_str(), text.size() + 1, 0, reinterpret_cast<sockaddr*>(&from), size);
            ::close(out);
        }
    }

    Options options_;
    int control_;
    int dataListen_ = -1;
    int alertListen_ = -1;
    int discovery_ = -1;
    int data_ = -1;
    int alert_ = -1;
    std::unique_ptr<FifoListener> listener_;
    std::unique_ptr<Stream> pipeData_;
    std::unique_ptr<Stream> pipeAlert_;
    std::string pending_;
};

// The scripted server as a child process of the test.
class ScriptServer {
public:
    using Script = std::function<void(ServerSide&)>;

    ScriptServer(const Options& options, Script script) {
        int control[2], ready[2];
        if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) return;
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(control[1]);
            ::close(ready[0]);
            int status = 1;
            {
                ServerSide side(options, control[0]);
                bool started = side.Start();
                char flag = started ? 'r' : 'f';
                (void)!::write(ready[1], &flag, 1);
                if (started && side.Accept()) {
                    script(side);
                    status = 0;
                }
                // Keep the connections until the test ends this process.
                side.WaitGo(60000);
            }
            ::_exit(status);
        }
        ::close(control[0]);
        ::close(ready[1]);
        control_ = control[1];
        pollfd p{ready[0], POLLIN, 0};
        char flag = 0;
        if (::poll(&p, 1, 10000) == 1 && ::read(ready[0], &flag, 1) == 1) ready_ = flag == 'r';
        ::close(ready[0]);
    }
    ~ScriptServer() {
        if (control_ >= 0) ::close(control_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    bool Ready() const { return ready_; }
    // Lets the script past its next WaitGo.
    void Go() {
        char c = 'g';
        if (control_ >= 0) (void)!::write(control_, &c, 1);
    }

private:
    pid_t pid_ = -1;
    int control_ = -1;
    bool ready_ = false;
};

} // namespace scripttest
