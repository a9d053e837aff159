#include "comm/link/alertloop.h"

#include "comm/link/cliendev.h"
#include "comm/transport/stream.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"

#include <string>

AlertLoop::AlertLoop(BaseClientCommDevice* device)
    : device_(device), framed_(device ? device->AlertsFramed() : 0), buffer_(framed_ == 0) {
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

void AlertLoop::LinkLost() {
    // A closed or broken descriptor stays readable for ever; watching it
    // would run this task on every pass for nothing.
    if (gProcessManager && channel_ && gProcessManager->FindFile(this, channel_->GetFd()))
        gProcessManager->RemoveFile(this, channel_->GetFd());
    buffer_.Clear();
    if (device_ && device_->GetLinkState() != CommDevice::kServerLost) device_->ReportServerLost();
}

int AlertLoop::Run() {
    // A count of dropped alerts whose period is over is told on this pass,
    // not with the next drop.
    dropped_.TellDue();
    if (!channel_ || !device_) return 0;
    char chunk[kReadRoom];
    // Everything that is there now, so a burst is taken in one pass; the
    // bound keeps a flood from holding the process.
    for (int reads = 0; reads < kReadsPerPass; ++reads) {
        int length = kReadRoom;
        int result = channel_->ReadAvailable(chunk, &length);
        if (result != 0) {
            LinkLost();
            return 0;
        }
        if (length <= 0) break;
        if (length > kReadRoom) length = kReadRoom;
        if (Dispatch(chunk, length) < 0) {
            LinkLost();
            return 0;
        }
        // A subscriber may have ended the connection on the way.
        if (!channel_ || device_->GetLinkState() == CommDevice::kServerLost) break;
    }
    return 0;
}

int AlertLoop::Dispatch(const char* text, int length) {
    if (!text || length <= 0 || !device_) return 0;
    if (!buffer_.Append(text, static_cast<size_t>(length))) {
        buffer_.Clear();
        return -1;
    }
    int count = 0;
    std::string message;
    for (;;) {
        MessageBuffer::Take take = buffer_.Next(&message);
        if (take == MessageBuffer::Partial) return count;
        if (take == MessageBuffer::Malformed) {
            buffer_.Clear();
            return -1;
        }
        // A frame in step that does not decode is dropped: the stream after
        // it is sound, and the link with it.
        if (take == MessageBuffer::Unreadable || device_->DispatchReply(message.c_str()) != 0) {
            dropped_.Note("alert", "Alert dropped: not a GCIP message");
            continue;
        }
        ++count;
    }
}
