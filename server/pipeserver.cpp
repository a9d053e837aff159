#include "server/pipeserver.h"

#include "foundation/clock.h"
#include "foundation/errlogger.h"
#include "foundation/list.h"

#include <cerrno>
#include <cstring>
#include <sys/select.h>
#include <utility>

PipeServer::PipeServer(Handler handler) : handler_(std::move(handler)) {}

PipeServer::~PipeServer() = default;

void PipeServer::DropClient() {
    data_.reset();
    alert_.reset();
}

int PipeServer::Poll(long timeoutMs) {
    int listenFd = listener_.GetFd();
    int dataFd = data_ ? data_->GetFd() : -1;
    fd_set readable;
    FD_ZERO(&readable);
    int highest = -1;
    for (int fd : {listenFd, dataFd}) {
        if (fd < 0 || fd >= FD_SETSIZE) continue;
        FD_SET(fd, &readable);
        if (fd > highest) highest = fd;
    }
    if (highest < 0) return rc::ReadFailed;
    int ready = ClockSelect(highest + 1, &readable, nullptr, nullptr, timeoutMs);
    if (ready < 0) return errno == EINTR ? rc::NothingReceived : rc::ReadFailed;
    if (ready == 0) return rc::NothingReceived;
    if (dataFd >= 0 && FD_ISSET(dataFd, &readable)) ServeRequests();
    if (listenFd >= 0 && FD_ISSET(listenFd, &readable)) {
        std::unique_ptr<List> channels(listener_.Accept());
        if (channels && channels->Count() == 2) {
            DropClient();
            data_.reset(static_cast<Stream*>(channels->First()));
            alert_.reset(static_cast<Stream*>(channels->Last()));
            channels->Clear();
        } else if (channels) {
            channels->ClearAndDelete();
        }
    }
    return 0;
}

int PipeServer::ServeRequests() {
    // A read may hold several requests, each ended by its NUL; a request
    // cut at the end of the buffer is dropped rather than answered wrong.
    std::unique_ptr<char[]> buffer(new char[kReadSize]);
    int length = kReadSize;
    int result = data_->Read(buffer.get(), &length, 0);
    if (result != 0) return result;
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (buffer[i] != '\0') continue;
        std::string request(buffer.get() + start, static_cast<size_t>(i - start));
        start = i + 1;
        if (request.empty()) continue;
        std::string reply;
        if (handler_ && handler_(request, &reply) == 0 && data_->Write(reply.c_str()) != 0)
            LogErrorText("Server: unable to answer a pipe client", __FILE__, __LINE__, 0);
    }
    return 0;
}

int PipeServer::SendAlert(const char* text) {
    if (!alert_) return rc::NoDataChannel;
    return alert_->Write(text);
}
