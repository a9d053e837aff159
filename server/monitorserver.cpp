#include "server/monitorserver.h"

#include "foundation/clock.h"
#include "foundation/configmgr.h"
#include "foundation/globals.h"
#include "server/discoveryserver.h"
#include "server/frontend.h"
#include "server/pipeserver.h"
#include "server/requesttrace.h"
#include "server/serverlogin.h"
#include "server/serverscript.h"
#include "server/tcpserver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <vector>
#include <unistd.h>

namespace {

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (fd >= 0 && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Script commands that change what the client sees: each pushes the status.
bool ChangesStatus(const std::string& command) {
    return command == "state" || command == "link" || command == "flags" || command == "set";
}

} // namespace

std::string MonitorServer::ReadPasswordHash() {
    if (!gConfigManager) return std::string();
    char hash[256] = "";
    int result = gConfigManager->GetByKey("Server", "PasswordHash", hash, sizeof hash);
    if (result != rc::Ok && result != rc::FromDefault) return std::string();
    std::string text = hash;
    SecretWipe(hash, sizeof hash);
    return text;
}

MonitorServer::MonitorServer(const Options& options) : options_(options) {
    if (!options_.traceFile.empty()) trace_ = std::make_unique<RequestTrace>(options_.traceFile);
    // Front ends that know who sent a request say so (TCP: the peer's
    // address; pipes: "uid N"); one that does not is logged as a client.
    auto handler = [this](const std::string& request, std::string* reply,
                          const std::string& sender = std::string()) { return Answer(request, reply, sender); };
    if (options_.tcp) {
        tcp_ = std::make_unique<TcpServer>(handler, options_.passwordHash);
        if (tcp_->GetStatus() != 0) {
            // Whoever started the server hears which port and why, not
            // only a number: the log is the last place they look.
            std::fprintf(stderr, "pelorin-server: cannot serve TCP clients: %s\n", tcp_->Failure().c_str());
            status_ = tcp_->GetStatus();
        }
    }
    if (options_.pipes) {
        pipes_ = std::make_unique<PipeServer>(handler);
        if (pipes_->GetStatus() != 0) {
            // The reason is said here too: the log may be what cannot be
            // written. The other front ends serve on; only a server that has
            // nothing else to offer fails.
            std::fprintf(stderr, "pelorin-server: no pipe clients served: %s\n",
                         pipes_->Failure().c_str());
            if (!options_.tcp && !options_.discovery && status_ == 0) status_ = pipes_->GetStatus();
            pipes_.reset();
        }
    }
    if (options_.discovery) {
        std::string salt = ServerLogin::SaltOf(options_.passwordHash);
        discovery_ = std::make_unique<DiscoveryServer>([this, salt](DiscoveryServer::Facts* facts) {
            std::string value;
            facts->model = UpsModel::kModelName;
            facts->linkState = core_.Model().Get(207, "", value) == 0 ? std::atoi(value.c_str()) : 302;
            facts->statusFlags = core_.Model().GetFlags();
            facts->salt = salt;
        });
        if (discovery_->GetStatus() != 0 && status_ == 0) status_ = discovery_->GetStatus();
    }
}

MonitorServer::~MonitorServer() = default;

int MonitorServer::Answer(const std::string& request, std::string* reply, const std::string& sender) {
    if (crashNext_) {
        // The request is taken and never answered: the server dies here.
        std::_Exit(3);
    }
    if (trace_) trace_->Record(request);
    if (muted_) return rc::NothingReceived;
    std::string text;
    core_.Handle(request.c_str(), text, sender);
    if (text.empty()) return rc::NotFound;
    if (replyMode_ == "garbage")
        text = "012|garbage!";
    else if (replyMode_ == "cut")
        text = text.substr(0, text.size() / 2);
    else if (replyMode_ == "long")
        text += std::string(40, 'X');
    *reply = text;
    return 0;
}

std::string MonitorServer::ItemAlert(int code, const char* value) {
    TransactionGroup group(txkind::Get);
    group.SetCommunity(GcipProtocol::kDefaultCommunity);
    group.AddItem(new TransactionItem(txkind::Get, code, value));
    std::string text;
    if (core_.Protocol().Encode(&group, text) != 0) return std::string();
    return text;
}

std::string MonitorServer::StatusAlert() {
    TransactionGroup group(txkind::Get);
    group.SetCommunity(GcipProtocol::kDefaultCommunity);
    group.AddItem(new TransactionItem(txkind::Get, 207, ""));
    group.AddItem(new TransactionItem(txkind::Get, 210, ""));
    core_.Answer(&group);
    std::string text;
    if (core_.Protocol().Encode(&group, text) != 0) return std::string();
    return text;
}

void MonitorServer::PushEventsIfChanged() {
    UpsModel& model = core_.Model();
    model.Advance();
    if (model.EventLogVersion() == eventsPushed_) return;
    eventsPushed_ = model.EventLogVersion();
    std::string value;
    if (model.Get(UpsModel::LastEventsText, "", value) == 0)
        PushAlert(ItemAlert(UpsModel::LastEventsText, value.c_str()));
}

int MonitorServer::PushAlert(const std::string& text) {
    if (text.empty()) return 0;
    int sent = 0;
    if (tcp_) sent += tcp_->SendAlert(text.c_str());
    if (pipes_ && pipes_->HasClient()) {
        int piped = 0;
        pipes_->SendAlert(text.c_str(), &piped);
        sent += piped;
    }
    return sent;
}

int MonitorServer::Control(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    std::string command = line.substr(0, line.find(' '));
    std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : std::string();
    if (command == "quit") return 1;
    if (command == "mute") {
        muted_ = true;
        return 0;
    }
    if (command == "unmute") {
        muted_ = false;
        return 0;
    }
    if (command == "crash") {
        crashNext_ = true;
        return 0;
    }
    if (command == "reply") {
        if (rest != "garbage" && rest != "cut" && rest != "long" && rest != "normal") return rc::InvalidValue;
        replyMode_ = rest;
        return 0;
    }
    if (command == "rawalert") return PushAlert(rest) > 0 ? 0 : rc::NoDataChannel;
    if (command == "drop") {
        if (tcp_) tcp_->DropClients();
        return 0;
    }
    if (command == "alert") {
        if (rest.empty()) return PushAlert(StatusAlert()) > 0 ? 0 : rc::NoDataChannel;
        size_t blank = rest.find(' ');
        std::string code = rest.substr(0, blank);
        std::string value = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
        if (code.empty() || code.find_first_not_of("0123456789") != std::string::npos || code.size() > 9)
            return rc::InvalidValue;
        std::string text = ItemAlert(std::atoi(code.c_str()), value.c_str());
        if (text.empty()) return rc::InvalidValue;
        return PushAlert(text) > 0 ? 0 : rc::NoDataChannel;
    }
    int result = ServerScript::Run(core_.Model(), line.c_str());
    if (result == 0 && ChangesStatus(command)) PushAlert(StatusAlert());
    PushEventsIfChanged();
    return result;
}

void MonitorServer::ReadControl(int controlFd) {
    char buffer[512];
    ssize_t got = ::read(controlFd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) {
        quit_ = true;
        return;
    }
    controlBuffer_.append(buffer, static_cast<size_t>(got));
    size_t end;
    while ((end = controlBuffer_.find('\n')) != std::string::npos) {
        std::string line = controlBuffer_.substr(0, end);
        controlBuffer_.erase(0, end + 1);
        int result = Control(line);
        if (result == 1) {
            quit_ = true;
            result = 0;
        }
        WriteAll(replyFd_, result == 0 ? std::string("ok\n") : "error " + std::to_string(result) + "\n");
    }
}

void MonitorServer::ServeOnce(long timeoutMs, int controlFd) {
    // One poll() over every descriptor of every front end: the loop waits
    // nowhere else, and descriptors of any number are watched.
    std::vector<struct pollfd> fds;
    fds.push_back(pollfd{controlFd, POLLIN, 0});
    int discoveryFd = discovery_ && discovery_->GetSocket() ? discovery_->GetSocket()->GetFd() : -1;
    fds.push_back(pollfd{discoveryFd, POLLIN, 0});
    std::vector<FrontEnd*> ends;
    if (tcp_) ends.push_back(tcp_.get());
    if (pipes_) ends.push_back(pipes_.get());
    std::vector<size_t> firstEntry;
    for (FrontEnd* end : ends) {
        firstEntry.push_back(fds.size());
        end->AddPollFds(&fds);
    }
    long wait = timeoutMs;
    for (FrontEnd* end : ends) {
        long due = end->MsUntilDue();
        if (due >= 0 && (wait < 0 || due < wait)) wait = due;
    }
    // The logs' counts are told when due, not with the next line a peer
    // causes, which may never come.
    long long now = ClockNowMs();
    for (long long at : {core_.LogDueAt(), discovery_ ? discovery_->LogDueAt() : -1LL}) {
        long due = at < 0 ? -1 : at <= now ? 0 : static_cast<long>(at - now);
        if (due >= 0 && (wait < 0 || due < wait)) wait = due;
    }
    int n = ClockPoll(fds.data(), fds.size(), wait);
    bool ready = n > 0;
    for (size_t i = 0; i < ends.size(); ++i) ends[i]->Serve(ready ? fds.data() + firstEntry[i] : nullptr);
    if (ready && discoveryFd >= 0 && fds[1].revents) discovery_->ServeReady();
    core_.TellDue();
    if (discovery_) discovery_->TellDue();
    // What the requests logged, and what the UPS logged by itself (a test
    // that ended), goes out after the replies.
    PushEventsIfChanged();
    // Control lines last: what they change (a dropped client, an alert)
    // comes after the front ends have taken what this turn brought.
    if (ready && controlFd >= 0 && fds[0].revents) ReadControl(controlFd);
}

int MonitorServer::Run(int controlFd, int replyFd) {
    replyFd_ = replyFd;
    while (!quit_) ServeOnce(200, controlFd);
    return 0;
}
