// The whole stand-in monitoring server: the simulated UPS behind any of its
// front ends (TCP with the login, the pipe rendezvous, discovery on UDP),
// alerts pushed on the alert channels, and control lines that script the
// UPS while it serves. Every change of the event log is pushed as the last
// events (5007). Besides the lines of ServerScript (whose state, link,
// flags and set commands also push the status):
//   mute / unmute   stop / resume answering requests (they are read, never
//                   answered)
//   crash           end the process at the next request, before answering
//   alert           push the status (207 and 210) on the alert channels
//   alert <c> <v>   push one item
//   drop            close every client connection
//   reply <how>     how later replies go out, for tests of a hostile
//                   server: garbage (a frame that is no GCIP), cut (the
//                   first half of the reply), long (the reply with bytes
//                   beyond the length it claims), normal
//   rawalert <text> push the text as it is on the alert channels
//   quit            end Run
#pragma once

#include "server/servercore.h"

#include <memory>
#include <string>

class DiscoveryServer;
class RequestTrace;
class PipeServer;
class TcpServer;

class MonitorServer {
public:
    struct Options {
        bool tcp = true;
        bool pipes = false;
        bool discovery = true;
        // The crypt(3) hash logins are checked against; its salt is what
        // discovery advertises.
        std::string passwordHash;
        // Every decoded request is recorded in this file (none: not kept).
        std::string traceFile;
    };

    explicit MonitorServer(const Options& options);
    MonitorServer(const MonitorServer&) = delete;
    MonitorServer& operator=(const MonitorServer&) = delete;
    ~MonitorServer();

    // 0, or the failure of a front end that could not start.
    int GetStatus() const { return status_; }
    // Serves until "quit" arrives on controlFd or it reaches end of file
    // (-1: no control input). Every control line is answered on replyFd
    // with "ok" or "error <code>". Returns 0.
    int Run(int controlFd, int replyFd);
    // One control line: 0, 1 for "quit", or a failure code.
    int Control(const std::string& line);
    // One turn of serving: waits up to timeoutMs for anything to do.
    void ServeOnce(long timeoutMs, int controlFd);
    // Pushes a message on every alert channel; answers how many took it.
    int PushAlert(const std::string& text);
    // The status alert: items 207 and 210 answered by the model.
    std::string StatusAlert();
    // Pushes the last events (5007) when the event log changed since they
    // were last pushed: a line the server logged, by itself or for anyone,
    // or an erase.
    void PushEventsIfChanged();

    ServerCore& Core() { return core_; }

    // Settings of the server's own "pelorin.ini": section Server, key
    // PasswordHash.
    static std::string ReadPasswordHash();

private:
    // sender: as ServerCore::Handle takes it.
    int Answer(const std::string& request, std::string* reply, const std::string& sender);
    std::string ItemAlert(int code, const char* value);
    // Reads and carries out the control lines that arrived.
    void ReadControl(int controlFd);

    Options options_;
    ServerCore core_;
    std::unique_ptr<TcpServer> tcp_;
    std::unique_ptr<PipeServer> pipes_;
    std::unique_ptr<DiscoveryServer> discovery_;
    std::unique_ptr<RequestTrace> trace_;
    int status_ = 0;
    bool muted_ = false;
    bool crashNext_ = false;
    std::string replyMode_ = "normal";
    std::string controlBuffer_;
    bool quit_ = false;
    int replyFd_ = -1;
    unsigned long eventsPushed_ = 0;
};
