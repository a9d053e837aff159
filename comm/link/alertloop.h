// The cooperative task that reads the alert channel of a client device: the
// scheduler runs it when the channel's descriptor is readable, and every
// message read is handed to the device, which publishes its items.
#pragma once

#include "comm/link/msgbuffer.h"
#include "foundation/ratedlog.h"
#include "foundation/threadable.h"

#include <memory>

class BaseClientCommDevice;
class Stream;

class AlertLoop : public Threadable {
public:
    enum { kReadRoom = 1024, kReadTimeoutMs = 5000, kReadsPerPass = 64 };

    // Takes the device's alert channel (owned from now on), opens it when it
    // is marked closed, fixes the framing (framed on TCP, NUL-separated on
    // pipes) and calls the device's start hook. Named "Alert Loop".
    explicit AlertLoop(BaseClientCommDevice* device);
    // Leaves the scheduler, closes and deletes the channel.
    ~AlertLoop() override;

    // Takes everything the channel holds now, in reads of at most 1024
    // bytes, and dispatches every whole message at once; a message still
    // incomplete waits in the channel's own buffer for the next pass,
    // without being waited for. A channel whose peer has gone, that fails,
    // or that delivers bytes out of step is a lost link: it leaves the
    // scheduler and the device reports the server lost. Tells the count of
    // dropped alerts first when it is due.
    int Run() override;
    // Adds length bytes of text to the channel's buffer and dispatches
    // every whole message in it, oldest first; a frame in step that does
    // not decode is dropped and logged (at a bounded rate). Answers the
    // number of messages dispatched, or -1 when the bytes are out of step
    // (the buffer is then emptied).
    int Dispatch(const char* text, int length);

    Stream* GetChannel() const { return channel_.get(); }
    int IsFramed() const { return framed_; }
    // Bytes of an incomplete message kept for the next pass.
    size_t PendingBytes() const { return buffer_.Pending(); }

private:
    // Stops watching the channel and reports the link lost (once).
    void LinkLost();

    BaseClientCommDevice* device_; // not owned
    std::unique_ptr<Stream> channel_;
    int framed_;
    MessageBuffer buffer_;
    RatedLog dropped_;
};
