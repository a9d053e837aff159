#include "comm/link/pollloop.h"

#include "comm/link/cdevice.h"
#include "foundation/clock.h"

namespace {
// Counts the steps run back to back in one scheduler pass.
int runCounter = 1;
constexpr int kStepsPerPass = 4;
} // namespace

PollLoop::PollLoop(CommDevice* device) : device_(device) { SetName("Qor UPS Polling"); }

PollLoop::~PollLoop() = default;

int PollLoop::GetRunCounter() { return runCounter; }
void PollLoop::SetRunCounter(int value) { runCounter = value; }

int PollLoop::Run() {
    if (!device_) return rc::NullArgument;
    if (device_->IsBusy()) {
        SetWakeTime(ClockNow() + 1);
        return rc::Ok;
    }
    // The device may be told to stop polling while this step runs; it then
    // keeps this task alive until the step has returned.
    device_->PollRunStarted(this);
    device_->Poll();
    if (!device_->IsPollTask(this)) {
        // Stopped during the step: a wake time now would schedule it again.
        device_->PollRunEnded();
        return rc::Ok;
    }
    if (device_->IsWrapped()) {
        SetWakeTime(device_->GetCycleStart() + device_->GetPollInterval());
        device_->EndCycle();
    } else if (runCounter == kStepsPerPass) {
        SetWakeTime(ClockNow() + 1);
        runCounter = 1;
    } else {
        ++runCounter;
    }
    device_->PollRunEnded();
    return rc::Ok;
}
