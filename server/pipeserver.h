// The stand-in server's pipe front end: the rendezvous through the library's
// FifoListener and one pipe client at a time. The pipes "d_fifo" and
// "a_fifo" are shared by every client, so the server could not tell two
// clients' requests apart: a client that completes the rendezvous replaces
// the one before it.
#pragma once

#include "comm/server/fifolistener.h"
#include "comm/transport/stream.h"

#include <functional>
#include <memory>
#include <string>

class PipeServer {
public:
    // Answers one request text (without its NUL): 0 and the reply, or
    // non-zero to send nothing.
    using Handler = std::function<int(const std::string& request, std::string* reply)>;

    explicit PipeServer(Handler handler);
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;
    ~PipeServer();

    // 0, or 7 when the listen pipes could not be opened.
    int GetStatus() const { return listener_.GetStatus(); }
    // Waits up to timeoutMs for an announcing client or a request and
    // serves what came: 0 when something was served, 62 when nothing came.
    int Poll(long timeoutMs);
    // Writes one message on the current client's alert channel: 0, 118
    // without a client, 10 when the write failed.
    int SendAlert(const char* text);
    bool HasClient() const { return data_ != nullptr; }

    static constexpr int kReadSize = 8192;

private:
    int ServeRequests();
    void DropClient();

    Handler handler_;
    FifoListener listener_;
    std::unique_ptr<Stream> data_;
    std::unique_ptr<Stream> alert_;
};
