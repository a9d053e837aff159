// Pipe clients by hand against a PipeServer in the test's own process, its
// loop turned by the test on the test clock.
#pragma once

#include "server/pipeserver.h"
#include "tests/comm/pipe_fixture.h"
#include "tests/support/fake_clock.h"

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The client end of the rendezvous by hand, in the test's own process, so
// the server's loop can be turned between its steps: its pipes, the
// announcement, the server's pipes opened once greeted, and the answers.
class HandClient {
public:
    HandClient(const std::string& tmp, long pid)
        : tmp_(tmp), dataPath_(tmp + "/d_client." + std::to_string(pid)),
          alertPath_(tmp + "/a_client." + std::to_string(pid)) {
        if (::mkfifo(dataPath_.c_str(), 0600) == 0)
            reply_ = ::open(dataPath_.c_str(), O_RDWR | O_NONBLOCK);
        if (::mkfifo(alertPath_.c_str(), 0600) == 0)
            alerts_ = ::open(alertPath_.c_str(), O_RDWR | O_NONBLOCK);
    }
    ~HandClient() {
        for (int fd : {reply_, alerts_, request_, alertAnswer_})
            if (fd >= 0) ::close(fd);
    }
    HandClient(const HandClient&) = delete;
    HandClient& operator=(const HandClient&) = delete;

    // Opens "d_fifo" and "a_fifo" as they stand now, as a client does once
    // greeted.
    void OpenRequestPipe() {
        for (int fd : {request_, alertAnswer_})
            if (fd >= 0) ::close(fd);
        request_ = ::open((tmp_ + "/d_fifo").c_str(), O_WRONLY | O_NONBLOCK);
        alertAnswer_ = ::open((tmp_ + "/a_fifo").c_str(), O_WRONLY | O_NONBLOCK);
    }
    bool Announce() {
        return WriteTo(tmp_ + "/pub_dlisten", dataPath_) &&
               WriteTo(tmp_ + "/pub_alisten", alertPath_);
    }
    // Opens the server's pipes (unless it keeps the ones it holds) and
    // answers on them.
    bool AnswerGreeting(bool open = true) {
        if (open) OpenRequestPipe();
        return Send("CLIENT_CONNECTED") && SendText(alertAnswer_, "CLIENT_CONNECTED");
    }
    bool Send(const std::string& text) { return SendText(request_, text); }
    // The texts its reply or alert pipe holds now.
    std::vector<std::string> Replies() { return Texts(reply_); }
    std::vector<std::string> Alerts() { return Texts(alerts_); }
    // Its process ends: the system closes its pipes.
    void Vanish() {
        for (int* fd : {&reply_, &alerts_, &request_, &alertAnswer_}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }
    // Gives its pipes to another user, as that user's client would make
    // them (the test runs as root).
    bool GiveTo(uid_t uid) {
        return ::chown(dataPath_.c_str(), uid, static_cast<gid_t>(-1)) == 0 &&
               ::chown(alertPath_.c_str(), uid, static_cast<gid_t>(-1)) == 0;
    }
    void UseRequestFdOf(const HandClient& other) {
        if (request_ >= 0) ::close(request_);
        request_ = ::dup(other.request_);
    }

private:
    static bool SendText(int fd, const std::string& text) {
        return fd >= 0 &&
               ::write(fd, text.c_str(), text.size() + 1) == static_cast<ssize_t>(text.size() + 1);
    }
    static bool WriteTo(const std::string& path, const std::string& text) {
        int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        bool ok = SendText(fd, text);
        if (fd >= 0) ::close(fd);
        return ok;
    }
    static std::vector<std::string> Texts(int fd) {
        std::string all;
        char chunk[4096];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0)
            all.append(chunk, static_cast<size_t>(n));
        std::vector<std::string> texts;
        size_t start = 0, nul;
        while ((nul = all.find('\0', start)) != std::string::npos) {
            texts.push_back(all.substr(start, nul - start));
            start = nul + 1;
        }
        return texts;
    }

    std::string tmp_, dataPath_, alertPath_;
    int reply_ = -1, alerts_ = -1, request_ = -1, alertAnswer_ = -1;
};

using Texts = std::vector<std::string>;

// Many pipe clients on one server, its loop turned by the test.
class PipeClientsServerTest : public PipeDirTest {
protected:
    void MakeServer(size_t maxClients = PipeServer::kMaxClients) {
        server_ = std::make_unique<PipeServer>(
            [this](const std::string& request, std::string* reply, const std::string&) {
                ++answered_;
                *reply = "re:" + request;
                return 0;
            },
            maxClients);
        ASSERT_EQ(server_->GetStatus(), 0);
    }
    void Turn(int times = 3) {
        for (int i = 0; i < times; ++i)
            server_->Poll(5);
    }
    // The pause a client makes after announcing, when the server greets it.
    void Pause() {
        Turn();
        fake_.clock.AdvanceMs(PipeServer::kClientPauseMs);
        Turn();
    }
    // Announces, takes the greeting, answers it: true once attached.
    bool Attach(HandClient& c) {
        size_t before = server_->ClientCount();
        if (!c.Announce()) return false;
        Pause();
        if (c.Replies() != Texts{"SERVER_CONNECTED"} || c.Alerts() != Texts{"SERVER_CONNECTED"})
            return false;
        if (!c.AnswerGreeting()) return false;
        Turn();
        return server_->ClientCount() == before + 1;
    }

    ScopedFakeClock fake_;
    std::unique_ptr<PipeServer> server_;
    int answered_ = 0;
};
