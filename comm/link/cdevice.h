// The device layer between the observers of the process and one peer: it
// owns a protocol and a channel, polls the codes its observers registered
// and publishes every polled value as an Event. Subclasses supply the
// channel (ReceiveReply) and the protocol (CreateProtocol).
#pragma once

#include "foundation/lock.h"
#include "foundation/sortlist.h"
#include "foundation/updateobj.h"

#include <cstddef>
#include <ctime>
#include <memory>

class Event;
class List;
class Message;
class PollLoop;
class Port;
class Protocol;
class Thread;
class TransactionGroup;

class CommDevice : public UpdateObj {
public:
    // Codes the device itself acts on.
    enum : int {
        kLinkStateCode = 207,  // link state item of the server
        kLinkConnected = 302,  // its value while the link is up
        kSmartModeCode = 401,  // set without busy check or lock
        kStopPolling = 7041,   // event that ends polling
    };
    // Link states (set by subclasses from the link-state item).
    enum : int { kLinkNormal = 0, kServerLost = 3, kUpsLinkLost = 4 };
    static constexpr int kDefaultPollInterval = 4;

    // The owner (not owned) is the controller that created the device.
    explicit CommDevice(UpdateObj* owner);
    CommDevice(const CommDevice&) = delete;
    CommDevice& operator=(const CommDevice&) = delete;
    // Leaves the owner's 7041 subscription, drops queued events, stops the
    // poll task, deletes the poll groups, closes and deletes the channel,
    // deletes the protocol.
    ~CommDevice() override;

    int ClassId() const override { return classid::CommDevice; }
    // Same owner, protocol and port.
    bool IsEqual(const Obj* other) const override;

    // 7041 stops and deletes the poll task; other events are ignored. 0.
    int Update(Event* event) override;
    // Subscribes, then polls the code when the protocol accepts it: 52
    // without protocol, else 0.
    int Register(int code, UpdateObj* observer) override;
    // Unsubscribes; the code's poll group goes once nobody watches it. 0.
    int Unregister(int code, UpdateObj* observer) override;
    // One kind-1 exchange of the code: 34 busy, 52 no protocol, the first
    // failure, else the reply's result and then the item's error.
    int Set(int code, const char* value) override;
    // One kind-0 exchange of the code; on success (or 6) the value goes to
    // out, at most size bytes with its terminator. 34 leaves out untouched,
    // and so does a reply that does not hold the code (5).
    int Get(int code, char* out, size_t size) override;

    virtual int Initialize() = 0;
    // Creates and stores the protocol.
    virtual int CreateProtocol() = 0;
    // Sends the message's command on the channel and stores the answer as
    // its reply, or sets its error.
    virtual int ReceiveReply(Message* message) = 0;
    // Initializes the port (0 without one; 7 is logged), keeps the result as
    // the status word and subscribes to the owner's 7041.
    virtual int Open();
    // Exchanges the caller's group; its items receive the answers. 34 busy,
    // 52 no protocol, the first failure, else the group's result.
    virtual int Transact(TransactionGroup* group);
    virtual int SendGroup(TransactionGroup* group);
    // Starts polling when no poll task exists, lets the timer manager tick
    // and signals the poll task.
    virtual int Idle();
    // One poll step: 0, or 52 when the pending queue is missing.
    virtual int Poll();

    // Exchanges the messages in order while all succeed; code is the item
    // code of a Set (403, 404 and 407 write the turn-off script instead of
    // going to the peer), -1 otherwise.
    int RunMessages(List* messages, int code);
    // Publishes and deletes every queued event, oldest first.
    int DrainPending();
    // Creates, starts and schedules the poll task (now, interval 0).
    int StartPolling();
    int Lock();
    int Unlock();
    // Writes the turn-off script that runs cutpower with the message's
    // command: 0 with reply "OK"; 7 or 10 when it could not be written, 112
    // when a value may not go into a script; the message's error says so.
    int WriteTurnOffScript(Message* message);

    int IsBusy() const { return busy_; }
    Port* GetPort() const { return port_.get(); }
    Protocol* GetProtocol() const { return protocol_.get(); }
    UpdateObj* GetOwner() const { return owner_; }
    int GetLinkState() const { return linkState_; }
    int GetPollInterval() const { return pollInterval_; }
    // Seconds from the start of one poll cycle to the next (0 or less:
    // kDefaultPollInterval); a test shortens it rather than wait.
    void SetPollInterval(int seconds) {
        pollInterval_ = seconds > 0 ? seconds : kDefaultPollInterval;
    }
    // The group of the next poll step; null while polling is stopped.
    TransactionGroup* GetCurrentPollGroup() const { return current_; }
    List* GetPollList() const { return pollList_.get(); }
    List* GetPendingQueue() const { return pending_.get(); }
    int HasPollTask() const { return pollThread_ != nullptr; }

    // Cycle state read and reset by the poll task.
    time_t GetCycleStart() const { return cycleStart_; }
    int IsWaiting() const { return waiting_; }
    int IsWrapped() const { return wrapped_; }
    void EndCycle();

protected:
    // For subclasses: the device owns what it is given.
    void SetProtocol(Protocol* protocol);
    void SetPort(Port* port);
    void SetLinkState(int state) { linkState_ = state; }
    void SetBusy(int busy) { busy_ = busy; }
    void SetCurrentPollGroup(TransactionGroup* group) { current_ = group; }
    // Appends a group (the device owns it) to the poll list, made when
    // missing; it becomes current when polling had no group.
    void AddPollGroup(TransactionGroup* group);
    // Takes the group out of the poll list and deletes it; polling starts
    // over from the first group.
    void RemovePollGroup(TransactionGroup* group);
    // The first poll group whose first item has the code, or null.
    TransactionGroup* FindPollGroup(int code) const;
    // Signals the poll task: 0 without one.
    int SignalPollTask();
    // Called before a group's request goes out again (every poll step and
    // every exchange): a device that matches replies to requests gives it a
    // fresh identity here. 0, or a failure that stops the exchange.
    virtual int RenewRequest(TransactionGroup* group);

private:
    friend class PollLoop;
    // Runs a group's messages under the lock with the group current.
    int Exchange(TransactionGroup* group, int code, bool locked);
    // The exchange and publication of one poll group.
    void PollStep(TransactionGroup* group);
    bool IsPollGroup(const TransactionGroup* group) const;
    // The group after this one, or null after the last.
    TransactionGroup* NextPollGroup(const TransactionGroup* group) const;
    void StopPollTask();
    void DeleteRetiredTask();
    void PollRunStarted(const PollLoop* task);
    void PollRunEnded();
    bool IsPollTask(const PollLoop* task) const;

    UpdateObj* owner_;
    std::unique_ptr<Protocol> protocol_;
    std::unique_ptr<Port> port_;
    std::unique_ptr<MutexLock> lock_;
    std::unique_ptr<ProtectedList> pollList_;
    std::unique_ptr<ProtectedList> pending_;
    TransactionGroup* current_ = nullptr;
    time_t cycleStart_ = 0;
    int waiting_ = 0;
    int wrapped_ = 0;
    int linkState_ = kLinkNormal;
    int pollInterval_ = kDefaultPollInterval;
    int busy_ = 0;
    std::unique_ptr<Thread> pollThread_;
    // A poll task stopped inside its own run waits here until it returned.
    std::unique_ptr<Thread> retiredThread_;
    const PollLoop* runningTask_ = nullptr;
    // The group of the running poll step, and that group once it was
    // unregistered during the step (deleted when the step ends).
    TransactionGroup* stepGroup_ = nullptr;
    std::unique_ptr<TransactionGroup> doomedGroup_;
};
