// The cooperative task that reads the alert channel of a client device: the
// scheduler runs it when the channel's descriptor is readable, and every
// message read is handed to the device, which publishes its items.
#pragma once

#include "foundation/threadable.h"

#include <memory>

class BaseClientCommDevice;
class Stream;

class AlertLoop : public Threadable {
public:
    enum { kReadRoom = 1024, kReadTimeoutMs = 5000 };

    // Takes the device's alert channel (owned from now on), opens it when it
    // is marked closed, fixes the framing (framed on TCP, NUL-separated on
    // pipes) and calls the device's start hook. Named "Alert Loop".
    explicit AlertLoop(BaseClientCommDevice* device);
    // Leaves the scheduler, closes and deletes the channel.
    ~AlertLoop() override;

    // One read of at most 1024 bytes within 5000 ms, dispatched when
    // something came. A framed channel whose peer has gone stops being
    // watched, so a dead descriptor never runs the task pass after pass.
    int Run() override;
    // Framed: the whole text is one message. NUL-separated: the text (length
    // bytes) is split by the 3-digit length at the head of each message plus
    // its NUL; a length field that is no number, is below 4, does not end at
    // a NUL or runs past the text ends the split. Answers the number of
    // messages dispatched.
    int Dispatch(const char* text, int length);

    Stream* GetChannel() const { return channel_.get(); }
    int IsFramed() const { return framed_; }

private:
    BaseClientCommDevice* device_; // not owned
    std::unique_ptr<Stream> channel_;
    int framed_;
};
