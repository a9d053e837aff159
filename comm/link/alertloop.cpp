#include "comm/link/alertloop.h"

#include "comm/link/cliendev.h"
#include "comm/transport/stream.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The 3-digit length at the head of a message, or -1.
int LengthField(const char* text) {
    for (int i = 0; i < 3; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    return (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
}

} // namespace

AlertLoop::AlertLoop(BaseClientCommDevice* device) : device_(device), framed_(device ? device->AlertsFramed() : 0) {
    if (device_) channel_ = device_->ReleaseAlertChannel();
    if (channel_ && channel_->IsClosed()) channel_->Open();
    if (device_) device_->StartHook();
    SetName("Alert Loop");
}

AlertLoop::~AlertLoop() {
    if (channel_) {
        // Out of the select() set before the descriptor goes.
        if (gProcessManager && gProcessManager->FindFile(this, channel_->GetFd()))
            gProcessManager->RemoveFile(this, channel_->GetFd());
        if (!channel_->IsClosed()) channel_->Close();
        channel_.reset();
    }
}

int AlertLoop::Run() {
    if (!channel_ || !device_) return 0;
    char buffer[kReadRoom + 1];
    std::memset(buffer, 0, sizeof buffer);
    int length = kReadRoom;
    int result = channel_->Read(buffer, &length, kReadTimeoutMs);
    if (result != 0 || length <= 0) {
        // A TCP peer that closed stays readable for ever; watching it would
        // run this task on every pass for nothing.
        if (framed_ && result == rc::NothingReceived && gProcessManager &&
            gProcessManager->FindFile(this, channel_->GetFd()))
            gProcessManager->RemoveFile(this, channel_->GetFd());
        return 0;
    }
    if (length > kReadRoom) length = kReadRoom;
    buffer[length] = '\0';
    Dispatch(buffer, length);
    return 0;
}

int AlertLoop::Dispatch(const char* text, int length) {
    if (!text || length <= 0 || !device_) return 0;
    if (framed_) {
        // One read of a framed channel is exactly one message.
        std::string message(text, strnlen(text, static_cast<size_t>(length)));
        device_->DispatchReply(message.c_str());
        return 1;
    }
    int count = 0;
    int pos = 0;
    while (pos < length && text[pos] != '\0') {
        int rest = length - pos;
        if (rest < 4) break;
        int n = LengthField(text + pos);
        // Each message is its length's bytes and a NUL, all inside the read,
        // and its first NUL is the one that ends it.
        if (n < 4 || n + 1 > rest || text[pos + n] != '\0' || std::memchr(text + pos, '\0', static_cast<size_t>(n)))
            break;
        std::string message(text + pos, static_cast<size_t>(n));
        device_->DispatchReply(message.c_str());
        ++count;
        pos += n + 1;
    }
    return count;
}
