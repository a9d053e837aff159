// The cooperative task that drives a device's polling: a cycle's groups go
// back to back, at most four steps per scheduler pass with a one-second
// pause after every fourth, and a cycle starts 4 s after the previous one.
#pragma once

#include "foundation/threadable.h"

class CommDevice;

class PollLoop : public Threadable {
public:
    explicit PollLoop(CommDevice* device); // not owned
    ~PollLoop() override;

    int Run() override;

    CommDevice* GetDevice() const { return device_; }

    // Runs since the last pause, shared by every poll task of the process.
    static int GetRunCounter();
    static void SetRunCounter(int value);

private:
    CommDevice* device_;
};
