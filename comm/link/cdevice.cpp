#include "comm/link/cdevice.h"

#include "comm/request/message.h"
#include "comm/link/pollloop.h"
#include "comm/transport/port.h"
#include "comm/engine/protocol.h"
#include "comm/transport/stream.h"
#include "comm/request/transact.h"
#include "comm/link/turnoffscript.h"
#include "foundation/clock.h"
#include "foundation/configmgr.h"
#include "foundation/dispatch.h"
#include "foundation/errlogger.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/keytable.h"
#include "foundation/threadable.h"
#include "foundation/timermgr.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

constexpr int kSignallingTypeCode = 1;

// Sets of these codes turn the UPS off: they write the turn-off script
// instead of going to the peer.
bool IsTurnOffCode(int code) { return code == 403 || code == 404 || code == 407; }

bool SignallingIsSmart() {
    char value[64] = "";
    if (gConfigManager) {
        gConfigManager->Get(kSignallingTypeCode, value, sizeof value);
    } else if (const KeyTableRow* row = FindKeyRowByCode(kSignallingTypeCode)) {
        snprintf(value, sizeof value, "%s", row->defaultValue ? row->defaultValue : "");
    }
    return strcasecmp(value, "SMART") == 0;
}

// Closes a channel that is still open, then deletes it: a stream never
// closes its descriptor by itself.
void CloseAndDelete(std::unique_ptr<Port>& port) {
    if (auto* stream = dynamic_cast<Stream*>(port.get()))
        if (!stream->IsClosed()) stream->Close();
    port.reset();
}

class LockScope {
public:
    LockScope(CommDevice* device, bool take) : device_(take ? device : nullptr) {
        if (device_) device_->Lock();
    }
    ~LockScope() {
        if (device_) device_->Unlock();
    }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    CommDevice* device_;
};

} // namespace

CommDevice::CommDevice(UpdateObj* owner)
    : owner_(owner), lock_(std::make_unique<NullMutexLock>()), pending_(std::make_unique<ProtectedList>()) {}

CommDevice::~CommDevice() {
    if (owner_) owner_->UpdateObj::Unregister(kStopPolling, this);
    if (pending_) pending_->ClearAndDelete();
    pending_.reset();
    if (pollThread_) pollThread_->Stop();
    pollThread_.reset();
    retiredThread_.reset();
    current_ = nullptr;
    if (pollList_) pollList_->ClearAndDelete();
    pollList_.reset();
    doomedGroup_.reset();
    CloseAndDelete(port_);
    protocol_.reset();
    lock_.reset();
}

bool CommDevice::IsEqual(const Obj* other) const {
    const CommDevice* that = SameKind<CommDevice>(this, other);
    return that && that->owner_ == owner_ && that->protocol_ == protocol_ && that->port_ == port_;
}

void CommDevice::SetProtocol(Protocol* protocol) { protocol_.reset(protocol); }

void CommDevice::SetPort(Port* port) {
    if (port_.get() == port) return;
    CloseAndDelete(port_);
    port_.reset(port);
}

int CommDevice::Lock() { return lock_ ? lock_->Lock() : rc::Ok; }
int CommDevice::Unlock() { return lock_ ? lock_->Unlock() : rc::Ok; }

// Observers -----------------------------------------------------------------

int CommDevice::Update(Event* event) {
    DeleteRetiredTask();
    if (event && event->GetCode() == kStopPolling) StopPollTask();
    return rc::Ok;
}

int CommDevice::Register(int code, UpdateObj* observer) {
    UpdateObj::Register(code, observer);
    if (!protocol_) return rc::NoProtocol;
    // One poll group per code: a second observer of a code only subscribes,
    // so the code is asked once per cycle and its group goes with the last
    // observer.
    if (FindPollGroup(code)) return rc::Ok;
    auto group = std::make_unique<TransactionGroup>(txkind::Get);
    group->AddItem(new TransactionItem(txkind::Get, code, ""));
    if (protocol_->SubmitGroup(group.get()) != rc::Ok) return rc::Ok; // subscribed only
    AddPollGroup(group.release());
    return rc::Ok;
}

int CommDevice::Unregister(int code, UpdateObj* observer) {
    UpdateObj::Unregister(code, observer);
    if (GetDispatcher() && GetDispatcher()->SubscriberCount(code) > 0) return rc::Ok;
    if (!pollList_) return rc::Ok;
    if (TransactionGroup* group = FindPollGroup(code)) RemovePollGroup(group);
    return rc::Ok;
}

// Poll groups ---------------------------------------------------------------

void CommDevice::AddPollGroup(TransactionGroup* group) {
    if (!group) return;
    if (!pollList_) pollList_ = std::make_unique<ProtectedList>();
    pollList_->Append(group);
    if (!current_) current_ = static_cast<TransactionGroup*>(pollList_->First());
}

void CommDevice::RemovePollGroup(TransactionGroup* group) {
    if (!pollList_ || !group) return;
    Node* node = nullptr;
    for (Node* n = pollList_->GetHead(); n; n = n->GetNext())
        if (n->GetData() == group) node = n;
    if (!node) return;
    pollList_->RemoveNode(node);
    // The group of a running poll step lives until the step is done with
    // its message and items.
    if (group == stepGroup_)
        doomedGroup_.reset(group);
    else
        delete group;
    current_ = static_cast<TransactionGroup*>(pollList_->First());
}

TransactionGroup* CommDevice::FindPollGroup(int code) const {
    if (!pollList_) return nullptr;
    for (Node* n = pollList_->GetHead(); n; n = n->GetNext()) {
        auto* group = static_cast<TransactionGroup*>(n->GetData());
        List* items = group ? group->GetItemList() : nullptr;
        auto* first = items ? static_cast<TransactionItem*>(items->First()) : nullptr;
        if (first && first->GetCode() == code) return group;
    }
    return nullptr;
}

bool CommDevice::IsPollGroup(const TransactionGroup* group) const {
    if (!pollList_ || !group) return false;
    for (Node* n = pollList_->GetHead(); n; n = n->GetNext())
        if (n->GetData() == group) return true;
    return false;
}

TransactionGroup* CommDevice::NextPollGroup(const TransactionGroup* group) const {
    if (!pollList_) return nullptr;
    for (Node* n = pollList_->GetHead(); n; n = n->GetNext())
        if (n->GetData() == group) return n->GetNext() ? static_cast<TransactionGroup*>(n->GetNext()->GetData()) : nullptr;
    return nullptr;
}

// Requests ------------------------------------------------------------------

int CommDevice::RenewRequest(TransactionGroup*) { return rc::Ok; }

int CommDevice::Exchange(TransactionGroup* group, int code, bool locked) {
    if (!protocol_) return rc::NoProtocol;
    int result = protocol_->BuildRequests(group);
    if (result == rc::Ok) result = RenewRequest(group);
    if (result != rc::Ok) return result;
    LockScope lock(this, locked);
    CurrentGroupScope current(protocol_.get(), group);
    return RunMessages(group->GetMessageList(), code);
}

int CommDevice::Get(int code, char* out, size_t size) {
    if (busy_) return rc::DeviceBusy;
    if (!protocol_) return rc::NoProtocol;
    TransactionGroup group(txkind::Get);
    // No value is sent (as with ""), and an item still without one after
    // the exchange was not answered.
    auto* asked = new TransactionItem(txkind::Get, code, nullptr);
    group.AddItem(asked);
    int result = Exchange(&group, -1, true);
    if (result == rc::Ok) result = group.GetResult();
    if (result == rc::Ok || result == rc::EventsRaised) {
        TransactionItem* item = group.FindItem(code);
        if (!item || !item->GetValue()) return rc::NotFound;
        if (out && size > 0) snprintf(out, size, "%s", item->GetValue());
    }
    return result;
}

int CommDevice::Set(int code, const char* value) {
    // Smart mode is what brings a lost UPS link back, so it passes a busy
    // device.
    const bool smartMode = code == kSmartModeCode;
    if (!smartMode && busy_) return rc::DeviceBusy;
    if (!protocol_) return rc::NoProtocol;
    TransactionGroup group(txkind::Set);
    auto* item = new TransactionItem(txkind::Set, code, value);
    group.AddItem(item);
    int result = Exchange(&group, code, !smartMode);
    if (result == rc::Ok) result = group.GetResult();
    if (result == rc::Ok) result = item->GetError();
    return result;
}

int CommDevice::Transact(TransactionGroup* group) {
    if (!group) return rc::NullArgument;
    if (busy_) return rc::DeviceBusy;
    int result = Exchange(group, -1, true);
    return result != rc::Ok ? result : group->GetResult();
}

int CommDevice::SendGroup(TransactionGroup* group) { return CommDevice::Transact(group); }

int CommDevice::RunMessages(List* messages, int code) {
    if (linkState_ == kServerLost) return kServerLost;
    if (!messages) return rc::Ok;
    int result = rc::Ok;
    // A reply accepted with events (6) is an answer like any other: the run
    // goes on to the group's next message and ends with 6 when nothing
    // failed, so a later item is never left unasked.
    bool raised = false;
    for (Node* n = messages->GetHead(); n && result == rc::Ok; n = n->GetNext()) {
        auto* m = static_cast<Message*>(n->GetData());
        if (!m) continue;
        if (IsTurnOffCode(code)) {
            // The UPS is turned off by cutpower from the script at the end
            // of the host's shutdown, never by the request itself.
            if (SignallingIsSmart()) WriteTurnOffScript(m);
        } else {
            ReceiveReply(m);
        }
        if (m->GetError() != rc::Ok) {
            result = m->GetError();
            break;
        }
        if (!m->GetReply()) continue;
        List added;
        int processed = protocol_ ? protocol_->ProcessReply(m, pending_.get(), &added) : rc::NoProtocol;
        // A reply the protocol could not take fails the exchange, whether it
        // says so in the message or only in its result.
        if (m->GetError() == rc::Ok && processed != rc::Ok && processed != rc::EventsRaised) m->SetError(processed);
        if (m->GetError() == rc::EventsRaised) raised = true;
        if (m->GetError() != rc::Ok && m->GetError() != rc::EventsRaised)
            result = m->GetError();
        else if (added.Count() > 0)
            result = RunMessages(&added, -1);
        if (result == rc::EventsRaised) {
            raised = true;
            result = rc::Ok;
        }
        added.ClearAndDelete();
    }
    return result == rc::Ok && raised ? static_cast<int>(rc::EventsRaised) : result;
}

int CommDevice::WriteTurnOffScript(Message* message) {
    if (!message) return rc::NullArgument;
    int result = WriteTurnOffScriptFile(ReadTurnOffScriptSettings(), message->GetCommand());
    if (result != rc::Ok) {
        message->SetError(result);
        return result;
    }
    message->SetReply("OK");
    return rc::Ok;
}

int CommDevice::Open() {
    int result = port_ ? port_->Initialize() : rc::Ok;
    if (result == rc::OpenFailed) LogErrorText("Port open failed", __FILE__, __LINE__, 0);
    SetStatus(result);
    if (owner_) owner_->UpdateObj::Register(kStopPolling, this);
    return result;
}

// Polling -------------------------------------------------------------------

int CommDevice::StartPolling() {
    DeleteRetiredTask();
    StopPollTask();
    // A cycle cut short by a stop must not time the first cycle of the new
    // task.
    EndCycle();
    auto thread = std::make_unique<Thread>(new PollLoop(this));
    int result = thread->Start();
    thread->GetTask()->SetInterval(0);
    thread->GetTask()->SetWakeTime(ClockNow());
    pollThread_ = std::move(thread);
    return result;
}

int CommDevice::Idle() {
    DeleteRetiredTask();
    if (!pollThread_) StartPolling();
    if (gTimerManager) gTimerManager->Tick(500);
    return SignalPollTask();
}

int CommDevice::SignalPollTask() { return pollThread_ ? pollThread_->Signal() : rc::Ok; }

void CommDevice::StopPollTask() {
    if (!pollThread_) return;
    pollThread_->Stop();
    if (pollThread_->GetTask() == runningTask_) {
        // Stopped from inside its own step: it is deleted once it returned.
        retiredThread_ = std::move(pollThread_);
    } else {
        pollThread_.reset();
    }
}

void CommDevice::DeleteRetiredTask() {
    if (retiredThread_ && retiredThread_->GetTask() != runningTask_) retiredThread_.reset();
}

bool CommDevice::IsPollTask(const PollLoop* task) const { return pollThread_ && pollThread_->GetTask() == task; }

void CommDevice::EndCycle() {
    cycleStart_ = 0;
    wrapped_ = 0;
    waiting_ = 0;
}

int CommDevice::Poll() {
    int result = rc::Ok;
    if (!waiting_ && current_) {
        if (cycleStart_ == 0) cycleStart_ = ClockNow();
        {
            LockScope lock(this, true);
            if (linkState_ == kUpsLinkLost) {
                char value[16] = "";
                if (Get(kLinkStateCode, value, sizeof value) == rc::Ok && strcmp(value, "302") == 0)
                    linkState_ = kLinkNormal;
            }
            if (linkState_ == kServerLost || linkState_ == kUpsLinkLost) {
                // The next probe waits for the next cycle, counted from now.
                waiting_ = 1;
                cycleStart_ = ClockNow();
            }
            else if (current_)
                PollStep(current_);
        }
        if (!pending_) return rc::NoProtocol;
        if (pending_->Count() > 0) result = DrainPending();
    }
    if (gTimerManager) gTimerManager->Tick(0);
    if (waiting_ && ClockNow() - cycleStart_ > pollInterval_) waiting_ = 0;
    return result;
}

void CommDevice::PollStep(TransactionGroup* group) {
    List* messages = group->GetMessageList();
    Message* m = messages ? static_cast<Message*>(messages->First()) : nullptr;
    stepGroup_ = group;

    std::vector<std::pair<int, std::string>> values;
    bool stop = false;
    if (m && RenewRequest(group) != rc::Ok) m = nullptr;
    if (m) {
        ReceiveReply(m);
        if (m->GetError() == rc::DeviceBusy) {
            stop = true;
        } else if (m->GetReply() && protocol_ && IsPollGroup(group)) {
            // Each item loses its value until the reply gives it one, so
            // only what this reply holds is published; afterwards every
            // item gets its request value back, so the request reads the
            // same at every poll.
            struct Kept {
                TransactionItem* item;
                bool had;
                std::string value;
            };
            std::vector<Kept> before;
            for (TransactionItem* item = group->FirstItem(); item; item = group->NextItem()) {
                before.push_back({item, item->GetValue() != nullptr, item->GetValue() ? item->GetValue() : ""});
                item->SetValue(nullptr);
            }
            CurrentGroupScope current(protocol_.get(), group);
            List added;
            int processed = protocol_->ProcessReply(m, pending_.get(), &added);
            bool failed = m->GetError() != rc::Ok || (processed != rc::Ok && processed != rc::EventsRaised);
            if (!failed && added.Count() > 0) RunMessages(&added, -1);
            added.ClearAndDelete();
            // A reply that failed publishes nothing, and neither does a
            // refusal (a result in its header): its items may hold the
            // request echoed (someone else's, too) or nothing at all.
            if (!failed && group->GetResult() == rc::Ok) {
                for (TransactionItem* item = group->FirstItem(); item; item = group->NextItem())
                    if (item->GetError() == rc::Ok && item->GetValue())
                        values.emplace_back(item->GetCode(), item->GetValue());
            }
            for (const Kept& k : before) k.item->SetValue(k.had ? k.value.c_str() : nullptr);
        }
        m->SetError(rc::Ok);
        m->ClearReply();
    }

    // Move on before anything is published: a subscriber may register or
    // unregister codes while it receives its value.
    if (stop) {
        // The cycle ends here; a later start begins a fresh one.
        current_ = nullptr;
        EndCycle();
    } else if (IsPollGroup(group)) {
        if (TransactionGroup* next = NextPollGroup(group)) {
            current_ = next;
        } else {
            current_ = static_cast<TransactionGroup*>(pollList_->First());
            waiting_ = 1;
            wrapped_ = 1;
        }
    }

    for (const auto& v : values) {
        Event event(v.first, v.second.c_str());
        UpdateObj::Update(&event);
    }
    stepGroup_ = nullptr;
    doomedGroup_.reset();
}

int CommDevice::DrainPending() {
    if (!pending_) return rc::NoProtocol;
    // Each event leaves the queue before it is published, so a subscriber
    // may queue more on the way.
    while (Node* head = pending_->GetHead()) {
        auto* event = static_cast<Event*>(head->GetData());
        pending_->RemoveNode(head);
        if (event) UpdateObj::Update(event);
        delete event;
    }
    return rc::Ok;
}

void CommDevice::PollRunStarted(const PollLoop* task) { runningTask_ = task; }
void CommDevice::PollRunEnded() { runningTask_ = nullptr; }
