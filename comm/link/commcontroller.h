// A controller that forwards to one device it owns.
#pragma once

#include "comm/link/controller.h"

#include <memory>

class CommDevice;

class CommController : public Controller {
public:
    // Takes the device (may be null).
    explicit CommController(CommDevice* device = nullptr);
    ~CommController() override; // deletes the device

    // Subscribes the observer here, then this controller with the device.
    // 0.
    int Register(int code, UpdateObj* observer) override;
    // Unsubscribes the observer here, then leaves the device once nobody
    // here watches the code any more. 0.
    int Unregister(int code, UpdateObj* observer) override;
    // The device's Get and Set; 46 without a device.
    int Get(int code, char* out, size_t size) override;
    int Set(int code, const char* value) override;
    // Opens the device: its result becomes the status word. 46 without one.
    int Initialize() override;

    CommDevice* GetDevice() const { return device_.get(); }

protected:
    // Replaces (and deletes) the device.
    void SetDevice(CommDevice* device);
    // Hands the device over without deleting it.
    CommDevice* ReleaseDevice() { return device_.release(); }

private:
    std::unique_ptr<CommDevice> device_;
};
