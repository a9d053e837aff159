// The client device, its alert loop and the controllers, in-process: poll
// group upkeep, link state, alert splitting, the sign-on, the deferred close
// of a lost server and the controller's own codes.
#include "comm/link/alertloop.h"
#include "comm/link/clientcontroller.h"
#include "comm/protocols/gcip.h"
#include "comm/request/message.h"
#include "comm/request/transact.h"
#include "foundation/clock.h"
#include "foundation/dispatch.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/timermgr.h"
#include "tests/comm/link_doubles.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace linktest;

// Walks poll list, first group, its message list and first message, returning that message's
// command text. It returns an empty string as soon as any link is missing, so callers can use find
// on the result without null checks.
std::string PollRequest(CommDevice* device) {
    List* polls = device->GetPollList();
    auto* group = polls ? static_cast<TransactionGroup*>(polls->First()) : nullptr;
    List* messages = group ? group->GetMessageList() : nullptr;
    auto* m = messages ? static_cast<Message*>(messages->First()) : nullptr;
    return m && m->GetCommand() ? m->GetCommand() : "";
}

// Counts the items of the first poll group. It gives 0 when there is no poll list, no group or no
// item list, so an emptied group reads the same as a missing one.
int PollItems(CommDevice* device) {
    List* polls = device->GetPollList();
    auto* group = polls ? static_cast<TransactionGroup*>(polls->First()) : nullptr;
    return group && group->GetItemList() ? group->GetItemList()->Count() : 0;
}

// Builds one transaction group of the given kind with an item per (code, value) pair and returns
// its GCIP text. Each item gets `attributes` attributes numbered from 100, so 2 gives attributes
// 100 and 101. Items are made with new and handed to the group through AddItem.
std::string Encode(int kind, std::vector<std::pair<int, std::string>> items, int attributes = 0) {
    GcipProtocol gcip;
    TransactionGroup group(kind);
    for (auto& i : items) {
        auto* item = new TransactionItem(kind, i.first, i.second.c_str());
        for (int a = 0; a < attributes; ++a) item->AddAttribute(100 + a, "attr");
        group.AddItem(item);
    }
    std::string text;
    gcip.Encode(&group, text);
    return text;
}

// Each test builds its devices with owner_, which keeps every (code, value) event it hears in
// events and calls onEvent when that is set.
class ClientDeviceTest : public ProductDirTest {
protected:
    FakeOwner owner_;
};

// All polled codes of one device live in a single poll group whose request names each code once,
// in the order first registered. 2001 is registered but never appears in the request.
TEST_F(ClientDeviceTest, PolledCodesShareOneGroupOneItemEachInRegistrationOrder) {
    TestDevice device(&owner_);
    UpdateObj a, b;
    device.Register(210, &a);
    device.Register(1, &a);
    device.Register(2, &a);
    device.Register(2001, &a); // no descriptor: subscribed only
    ASSERT_NE(device.GetPollList(), nullptr);
    EXPECT_EQ(device.GetPollList()->Count(), 1);
    // Items are written as code~0| back to back, so 210, 1, 2 give 210~0|1~0|2~0|.
    EXPECT_NE(PollRequest(&device).find("210~0|1~0|2~0|"), std::string::npos);
    EXPECT_EQ(PollRequest(&device).find("2001"), std::string::npos);
    EXPECT_NE(device.GetCurrentPollGroup(), nullptr);

    // A code registered twice is asked once.
    device.Register(210, &b);
    device.Register(1, &b);
    // Registering 210 and 1 again for b adds observers, not items, so the count stays at the three
    // codes registered for a.
    EXPECT_EQ(PollItems(&device), 3);

    // Still watched by b: nothing changes.
    device.Unregister(1, &a);
    EXPECT_EQ(PollItems(&device), 3);
    // The last observer goes: the item goes and the request stops naming it.
    device.Unregister(1, &b);
    EXPECT_EQ(PollItems(&device), 2);
    EXPECT_NE(PollRequest(&device).find("210~0|2~0|"), std::string::npos);
    EXPECT_EQ(PollRequest(&device).find("|1~0|"), std::string::npos);

    device.Unregister(210, &a);
    device.Unregister(210, &b);
    device.Unregister(2, &a);
    // Once every polled code has lost its last observer, the poll list is empty and there is no
    // current poll group.
    EXPECT_EQ(device.GetPollList()->Count(), 0);
    EXPECT_EQ(device.GetCurrentPollGroup(), nullptr);
    // A later registration starts polling again.
    device.Register(6, &a);
    EXPECT_NE(device.GetCurrentPollGroup(), nullptr);
    EXPECT_NE(PollRequest(&device).find("6~0|"), std::string::npos);
}

// Each case sends a 207 event with the given value and checks the link state and busy flag it
// leaves. The order matters: the final "302" shows that busy, set by "381" and "383", is cleared
// again.
TEST_F(ClientDeviceTest, LinkStateFollows207) {
    TestDevice device(&owner_);
    struct Case {
        const char* value;
        int state;
        int busy;
    } cases[] = {{"301", 4, 0}, {"302", 0, 0}, {"337", 4, 0}, {"381", 3, 1}, {"383", 4, 1}, {"302", 0, 0}};
    for (const Case& c : cases) {
        Event event(207, c.value);
        // The qualified call runs UpdateObj's Update non-virtually on the device.
        device.UpdateObj::Update(&event); // published to the device first
        EXPECT_EQ(device.GetLinkState(), c.state) << c.value;
        EXPECT_EQ(device.IsBusy(), c.busy) << c.value;
    }
}

// With the owner subscribed to 207, a read that gets no answer returns ReadFailed, marks the
// message DeviceBusy and publishes exactly one 207 "381". onEvent samples IsBusy at the moment the
// owner is told, and 1 there proves the device changed its own state before passing the loss on.
TEST_F(ClientDeviceTest, AFailedExchangePublishesOneServerLossTheDeviceHearsFirst) {
    TestDevice device(&owner_);
    device.Register(207, &owner_);
    int busyWhenOwnerHeard = -1;
    owner_.onEvent = [&](Event*) { busyWhenOwnerHeard = device.IsBusy(); };
    auto* channel = new ScriptStream; // open, but nobody answers
    channel->Open();
    device.UsePort(channel);

    // Any message with a command will do; the channel never answers it.
    Message m(999, 0);
    m.SetCommand("010|1|x|0|");
    EXPECT_EQ(device.ReceiveReply(&m), rc::ReadFailed);
    EXPECT_EQ(m.GetError(), rc::DeviceBusy);
    ASSERT_EQ(owner_.events.size(), 1u);
    EXPECT_EQ(owner_.events[0], std::make_pair(207, std::string("381")));
    EXPECT_EQ(busyWhenOwnerHeard, 1);
    EXPECT_EQ(device.GetLinkState(), CommDevice::kServerLost);

    // A channel marked closed fails without a report.
    TestDevice quiet(&owner_);
    quiet.Register(207, &owner_);
    // This stream is never opened, which is what makes it count as closed.
    auto* closed = new ScriptStream;
    quiet.UsePort(closed);
    owner_.events.clear();
    EXPECT_NE(quiet.ReceiveReply(&m), 0);
    EXPECT_TRUE(owner_.events.empty());

    // No channel at all: 10 and error 34.
    TestDevice bare(&owner_);
    EXPECT_EQ(bare.ReceiveReply(&m), rc::WriteFailed);
    EXPECT_EQ(m.GetError(), rc::DeviceBusy);
}

// An item sent with two attributes reaches its observers as one event whose extras list holds two
// entries. Undecodable text returns NotFound. Because the owner is also registered for 6101, the
// 5007 event is its second, at index 1.
TEST_F(ClientDeviceTest, AnAlertItemWithAttributesArrivesAsOneEventWithItsExtras) {
    TestDevice device(&owner_);
    device.Register(6101, &owner_);
    device.Register(5007, &owner_);
    // extras keeps the extras count of the last event seen: 0 when the event has none, -1 until
    // any event arrives.
    struct Extras : UpdateObj {
        int extras = -1;
        int Update(Event* e) override {
            extras = e->GetExtras() ? e->GetExtras()->Count() : 0;
            return 0;
        }
    } seen;
    device.Register(6101, &seen);
    EXPECT_EQ(device.DispatchReply(Encode(8, {{6101, "smith"}}, 2).c_str()), 0);
    EXPECT_EQ(seen.extras, 2);
    EXPECT_EQ(device.DispatchReply("garbage"), rc::NotFound);
    EXPECT_EQ(device.DispatchReply(Encode(0, {{5007, "line one"}}).c_str()), 0);
    ASSERT_EQ(owner_.events.size(), 2u);
    EXPECT_EQ(owner_.events[1], std::make_pair(5007, std::string("line one")));
}

// Without TCP framing, each message on the pipe is its text followed by a NUL. Dispatch returns
// how many messages it delivered, or -1 when the channel is out of step.
TEST_F(ClientDeviceTest, PipeAlertsAreSplitByEachLengthFieldAndBytesOutOfStepAreRefused) {
    TestDevice device(&owner_);
    device.Register(5007, &owner_);
    AlertLoop loop(&device); // pipe framing: the device was not opened on TCP
    ASSERT_EQ(loop.IsFramed(), 0);

    std::string first = Encode(0, {{5007, "first line of the log"}});
    std::string second = Encode(0, {{5007, "second"}});
    // Two complete NUL-terminated messages in one read deliver 2.
    std::string both = first + '\0' + second + '\0';
    EXPECT_EQ(loop.Dispatch(both.data(), static_cast<int>(both.size())), 2);
    ASSERT_EQ(owner_.events.size(), 2u);
    EXPECT_EQ(owner_.events[1].second, "second");

    // A message cut by the end of a read waits for its rest, however the
    // read was cut.
    for (size_t cut = 1; cut <= second.size(); ++cut) {
        owner_.events.clear();
        std::string head = first + '\0' + second.substr(0, cut);
        std::string tail = second.substr(cut) + '\0';
        EXPECT_EQ(loop.Dispatch(head.data(), static_cast<int>(head.size())), 1) << cut;
        EXPECT_GT(loop.PendingBytes(), 0u);
        EXPECT_EQ(loop.Dispatch(tail.data(), static_cast<int>(tail.size())), 1) << cut;
        ASSERT_EQ(owner_.events.size(), 2u) << cut;
        EXPECT_EQ(owner_.events[1].second, "second");
        EXPECT_EQ(loop.PendingBytes(), 0u);
    }

    // Bytes that are no message put the channel out of step (-1): what came
    // before them is delivered, nothing after them is taken.
    struct Case {
        std::string text;
        int delivered;
    } cases[] = {
        {first + '\0' + "abc|garbage" + '\0', 1},                // no number
        {first + '\0' + "999|1|x|0|" + '\0', 1},                 // a NUL inside what it claims
        {first + '\0' + "003" + '\0', 1},                        // below 4
        {first + '\0' + second.substr(0, 3) + second + '\0', 1}, // does not end at a NUL
        {std::string("010") + std::string(10, '\0'), 0},         // length over NULs
        {std::string(1, '\0') + first + '\0', 0},                // empty text first
    };
    // A new loop per case keeps one case's leftover bytes out of the next.
    for (const Case& c : cases) {
        AlertLoop fresh(&device);
        owner_.events.clear();
        EXPECT_EQ(fresh.Dispatch(c.text.data(), static_cast<int>(c.text.size())), -1);
        EXPECT_EQ(static_cast<int>(owner_.events.size()), c.delivered);
        EXPECT_EQ(fresh.PendingBytes(), 0u);
    }
}

// A frame in step whose text is no GCIP message is dropped; the alerts
// around it are delivered and the channel stays in step.
TEST_F(ClientDeviceTest, AlertsInStepThatDoNotDecodeAreDroppedAndTheNextIsDelivered) {
    TestDevice device(&owner_);
    device.Register(5007, &owner_);
    const std::string before = Encode(0, {{5007, "before"}});
    const std::string after = Encode(0, {{5007, "after"}});
    // Same length as after, but with its last character replaced by x.
    const std::string cut = after.substr(0, after.size() - 1) + "x";
    std::string nul = after;
    // A NUL in the middle of the text; only the TCP case uses it, since under pipes a NUL ends the
    // message.
    nul[nul.size() / 2] = '\0';
    struct Case {
        const char* name;
        int framed;
        std::string bad;
    } cases[] = {
        {"not gcip, tcp", 1, "012|zzzzzzzz"},
        {"not gcip, pipes", 0, "012|zzzzzzzz"},
        {"cut value, tcp", 1, cut},
        {"cut value, pipes", 0, cut},
        {"a nul inside, tcp", 1, nul},
        {"a header no group has, tcp", 1, "021|9|vantix|0|0|0|0|"},
        {"a header no group has, pipes", 0, "021|9|vantix|0|0|0|0|"},
    };
    for (const Case& c : cases) {
        // Frame sets the framing that the next AlertLoop built on this device will read.
        device.Frame(c.framed);
        AlertLoop loop(&device);
        owner_.events.clear();
        // Under pipes each message needs its terminating NUL; under TCP nothing is put between the
        // messages.
        const std::string end = c.framed ? "" : std::string(1, '\0');
        std::string text = before + end + c.bad + end + after + end;
        EXPECT_EQ(loop.Dispatch(text.data(), static_cast<int>(text.size())), 2) << c.name;
        ASSERT_EQ(owner_.events.size(), 2u) << c.name;
        EXPECT_EQ(owner_.events[0].second, "before") << c.name;
        EXPECT_EQ(owner_.events[1].second, "after") << c.name;
        EXPECT_EQ(loop.PendingBytes(), 0u) << c.name;
    }
}

// The loop takes the device's framing when it is built. Frame(0) afterwards does not affect it,
// and an unterminated message is still delivered as a framed one.
TEST_F(ClientDeviceTest, TheFramingIsFixedWhenTheChannelOpens) {
    TestDevice device(&owner_);
    device.Register(5007, &owner_);
    device.Frame(1);
    AlertLoop framed(&device);
    device.Frame(0); // a later change reaches no loop made before it
    EXPECT_EQ(framed.IsFramed(), 1);
    std::string text = Encode(0, {{5007, "framed"}});
    EXPECT_EQ(framed.Dispatch(text.c_str(), static_cast<int>(text.size())), 1);
    ASSERT_EQ(owner_.events.size(), 1u);
    EXPECT_EQ(owner_.events[0].second, "framed");
}

// For both device modes the sign-on writes one request carrying items 2006, 2007 and 2008, where
// the 2007 value depends on the mode. It then takes exactly one answer, leaving nothing pending.
TEST_F(ClientDeviceTest, TheLocalSignOnSendsItsThreeItemsAndReadsOneAnswer) {
    for (int mode : {0, 1}) {
        TestDevice device(&owner_, mode);
        auto* channel = new ScriptStream;
        channel->Open();
        // The peer answers each write with the same text, so the answer read back is the request
        // itself.
        channel->peer = [](const std::string& text) { return text; };
        device.UsePort(channel);
        EXPECT_EQ(device.LocalSignOn(), 0);
        ASSERT_EQ(channel->written.size(), 1u);
        std::string expect = std::string("2006~clienthost|2007~") + (mode == 1 ? "Lanman" : "GetSetAlert") + "|2008~N/A|";
        EXPECT_NE(channel->written[0].find(expect), std::string::npos);
        EXPECT_NE(channel->written[0].find("|vantix|"), std::string::npos);
        EXPECT_TRUE(channel->pending.empty());
    }
    TestDevice silent(&owner_);
    auto* channel = new ScriptStream;
    channel->Open();
    silent.UsePort(channel);
    // An open channel with no peer returns the read's NothingReceived; a device with no channel
    // returns NoDataChannel before writing.
    EXPECT_EQ(silent.LocalSignOn(), rc::NothingReceived); // the read's result
    TestDevice bare(&owner_);
    EXPECT_EQ(bare.LocalSignOn(), rc::NoDataChannel);
}

// Controllers -----------------------------------------------------------------

// A device whose open answers what the test says and whose Get can raise
// link-state events in the middle of its "exchange".
class FakeDevice : public CommDevice {
public:
    // Each construction bumps the caller's counter through made, and Open returns whatever result
    // the controller handed this device.
    FakeDevice(UpdateObj* owner, int openResult, int* made) : CommDevice(owner), openResult_(openResult) { ++*made; }
    int Initialize() override { return 0; }
    int CreateProtocol() override { return 0; }
    int ReceiveReply(Message*) override { return 0; }
    int Open() override { return openResult_; }
    // Records every code before doing the real registration, so tests can see which codes the
    // controller passed down.
    int Register(int code, UpdateObj* observer) override {
        registered.push_back(code);
        return UpdateObj::Register(code, observer);
    }
    // Publishes lossesPerGet 207 "381" events to itself before answering, modelling losses that
    // arrive during an exchange. It then writes "v" plus the code, bounded by size.
    int Get(int code, char* out, size_t size) override {
        for (int i = 0; i < lossesPerGet; ++i) {
            Event lost(207, "381");
            UpdateObj::Update(&lost);
        }
        std::snprintf(out, size, "v%d", code);
        return 0;
    }
    std::vector<int> registered;
    int lossesPerGet = 0;

private:
    int openResult_;
};

// NewDevice hands out results in order, one per device made, and gives 0 once the list is used up.
// last always points at the newest device. The constructor points discovery at bindery and the
// destructor clears it again.
class TestController : public ClientCommController {
public:
    TestController() : ClientCommController(nullptr) { SetDiscovery(&bindery); }
    ~TestController() override { SetDiscovery(nullptr); }
    // The device is made with the controller as its owner.
    CommDevice* NewDevice(const char*, int) override {
        int result = results.empty() ? 0 : results.front();
        if (!results.empty()) results.erase(results.begin());
        last = new FakeDevice(this, result, &made);
        return last;
    }
    std::vector<int> results;
    int made = 0;
    FakeDevice* last = nullptr;
    FakeBindery bindery;
};

// SetUp installs pm_ as the global process manager before creating the timer manager, and TearDown
// undoes this in reverse order.
class ControllerTest : public ProductDirTest {
protected:
    void SetUp() override {
        gProcessManager = &pm_;
        timers_ = std::make_unique<UnixTimerManager>(nullptr);
    }
    void TearDown() override {
        timers_.reset();
        gProcessManager = nullptr;
    }
    // Runs one pass of the process manager every 20 ms until done() holds, and returns false if
    // timeoutMs passes first. With a done that is always false, it simply runs timers for a fixed
    // time.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
        long long end = ClockNowMs() + timeoutMs;
        while (!done()) {
            if (ClockNowMs() >= end) return false;
            pm_.Run();
            ClockSleepMs(20);
        }
        return true;
    }

    ProcessManager pm_{ProcessManager::OnePass};
    std::unique_ptr<UnixTimerManager> timers_;
};

// RetryOpen gets one retry with a fresh device. Two RetryOpen results give up after two devices,
// with no device kept and RetryOpen left as the result. RetryOpen then 0 succeeds on the second
// device. Any other failure makes only one device.
TEST_F(ControllerTest, RetryOpenMakesTwoDevicesAnyOtherFailureOne) {
    TestController c;
    c.results = {rc::RetryOpen, rc::RetryOpen};
    EXPECT_EQ(c.OpenConnection("upshost", 0), rc::RetryOpen);
    EXPECT_EQ(c.made, 2);
    EXPECT_EQ(c.GetDevice(), nullptr);
    EXPECT_EQ(c.GetResult(), rc::RetryOpen);

    TestController d;
    d.results = {rc::RetryOpen, 0};
    EXPECT_EQ(d.OpenConnection("upshost", 0), 0);
    EXPECT_EQ(d.made, 2);
    EXPECT_NE(d.GetDevice(), nullptr);

    TestController e;
    e.results = {rc::ConnectFailed};
    EXPECT_EQ(e.OpenConnection("upshost", 0), rc::ConnectFailed);
    EXPECT_EQ(e.made, 1);
    EXPECT_EQ(e.GetResult(), rc::ConnectFailed);
}

// With no device, Get, Set, SendGroup, Transact and StartPolling all return NotAvailable, and Get
// leaves the buffer untouched.
TEST_F(ControllerTest, WithoutADeviceRequestsGive46AndRegistrationsStayHere) {
    TestController c;
    UpdateObj window;
    char out[16] = "unchanged";
    EXPECT_EQ(c.Get(210, out, sizeof out), rc::NotAvailable);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(c.Set(8001, "1"), rc::NotAvailable);
    TransactionGroup group(0);
    EXPECT_EQ(c.SendGroup(&group), rc::NotAvailable);
    EXPECT_EQ(c.Transact(&group), rc::NotAvailable);
    EXPECT_EQ(c.StartPolling(), rc::NotAvailable);

    // Registered before connecting: the new device polls it for the
    // controller, and hears the controller for 207.
    EXPECT_EQ(c.Register(210, &window), 0);
    // 7026 is handed to the discovery dispatcher rather than kept for a device.
    EXPECT_EQ(c.Register(7026, &window), 0); // goes to discovery
    EXPECT_EQ(c.bindery.GetDispatcher()->SubscriberCount(7026), 1);
    ASSERT_EQ(c.OpenConnection("upshost", 0), 0);
    const auto& r = c.last->registered;
    // On open the controller passes 210 on to the new device and also registers itself for 207, so
    // link events reach it.
    EXPECT_NE(std::find(r.begin(), r.end(), 210), r.end());
    EXPECT_NE(std::find(r.begin(), r.end(), 207), r.end());
    EXPECT_EQ(c.GetDevice()->GetDispatcher()->SubscriberCount(210), 1);
}

// Reading the password before any Set returns 0 and writes nothing. Once set, the read is cut to
// the caller's size, so size 4 holds three characters and the terminator.
TEST_F(ControllerTest, ThePasswordReadBeforeAnySetLeavesTheBufferAndLocalCodesAreAnswered) {
    TestController c;
    char out[32] = "as it was";
    EXPECT_EQ(c.Get(ClientCommController::kLoginPassword, out, sizeof out), 0);
    EXPECT_STREQ(out, "as it was");
    EXPECT_EQ(c.Set(ClientCommController::kLoginPassword, "s3cret"), 0);
    EXPECT_EQ(c.Get(ClientCommController::kLoginPassword, out, 4), 0);
    EXPECT_STREQ(out, "s3c"); // bounded by the caller's size

    EXPECT_EQ(c.Get(ClientCommController::kLocalHostName, out, sizeof out), 0);
    EXPECT_STREQ(out, "thishost");
    EXPECT_EQ(c.Get(ClientCommController::kNetworkUsable, out, sizeof out), 0);
    EXPECT_STREQ(out, "YES");
    // When the network check reports NoNetwork, that code is returned and "NO" is written.
    c.bindery.network = rc::NoNetwork;
    EXPECT_EQ(c.Get(ClientCommController::kNetworkUsable, out, sizeof out), rc::NoNetwork);
    EXPECT_STREQ(out, "NO");

    std::string salt;
    // The salt can only be fetched after a server name has been set.
    EXPECT_NE(c.GetServerSalt(&salt), 0); // no server name yet
    c.Set(ClientCommController::kServerNameToo, "upshost");
    EXPECT_EQ(c.GetServerSalt(&salt), 0);
    EXPECT_EQ(salt, "$5$somesalt$");
}

TEST_F(ControllerTest, TwoServerLossesInOneExchangeCloseOnceAfterTheExchange) {
    TestController c;
    Recorder watcher;
    c.Register(207, &watcher);
    ASSERT_EQ(c.OpenConnection("upshost", 0), 0);
    FakeDevice* device = c.last;
    device->lossesPerGet = 2;
    char out[16];
    EXPECT_EQ(c.Get(1, out, sizeof out), 0);
    // Nothing closed or passed on inside the exchange.
    EXPECT_EQ(c.GetDevice(), device);
    EXPECT_EQ(watcher.Count(207), 0);
    EXPECT_NE(c.GetLinkLossTimer(), 0);

    ASSERT_TRUE(RunUntil([&] { return c.GetDevice() == nullptr; }, 3000));
    RunUntil([] { return false; }, 1500);
    EXPECT_EQ(watcher.Count(207, "381"), 1);
    EXPECT_EQ(c.GetLinkLossTimer(), 0);
}

// A loss on the first connection starts the close timer, and a new connection opens before that
// timer fires. After 2.5 s of running, the newer device is still the controller's device.
TEST_F(ControllerTest, APendingCloseNeverClosesTheNextConnection) {
    TestController c;
    ASSERT_EQ(c.OpenConnection("upshost", 0), 0);
    c.last->lossesPerGet = 1;
    char out[16];
    c.Get(1, out, sizeof out);
    ASSERT_NE(c.GetLinkLossTimer(), 0);
    ASSERT_EQ(c.OpenConnection("upshost", 0), 0);
    FakeDevice* fresh = c.last;
    RunUntil([] { return false; }, 2500);
    EXPECT_EQ(c.GetDevice(), fresh);
}

// With two observers on 210, removing one leaves the device subscription in place. A 210 event
// published on the device then reaches only the observer that stayed.
TEST_F(ControllerTest, AnObserverLeavingKeepsTheOthersSubscribedBelow) {
    TestController c;
    ASSERT_EQ(c.OpenConnection("upshost", 0), 0);
    Recorder one, two;
    c.Register(210, &one);
    c.Register(210, &two);
    c.Unregister(210, &one);
    Event value(210, "8");
    c.GetDevice()->UpdateObj::Update(&value);
    EXPECT_EQ(two.Count(210, "8"), 1);
    EXPECT_EQ(one.Count(210), 0);
}

} // namespace
