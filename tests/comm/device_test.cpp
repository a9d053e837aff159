// The polling device against a scripted peer, on the fake clock and a
// one-pass scheduler as the client drives it.
#include "comm/link/pollloop.h"
#include "foundation/dispatch.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/timermgr.h"
#include "tests/comm/device_fakes.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Sent = std::vector<std::string>;
using Got = std::vector<std::pair<int, std::string>>;

// After Open, a stop-polling event sent to owner reaches the device. EchoValues answers a get for
// code n with v followed by n, which the expectations below rely on.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        gProcessManager = &pm;
        PollLoop::SetRunCounter(1);
        peer = std::make_shared<PeerScript>();
        peer->answer = EchoValues;
        device = std::make_unique<TestDevice>(&owner, peer);
        start = ClockNow();
    }
    void TearDown() override { device.reset(); }

    // One scheduler pass at start + seconds.
    void PassAt(long seconds) {
        fake.clock.Set(start + seconds);
        pm.Run();
    }
    // The requests the peer received from index from onward; from must not exceed the number sent.
    Sent SentSince(size_t from) const { return Sent(peer->sent.begin() + from, peer->sent.end()); }

    ScopedFakeClock fake;
    ProcessManager pm{ProcessManager::OnePass};
    std::shared_ptr<PeerScript> peer;
    UpdateObj owner;
    Recorder watcher;
    std::unique_ptr<TestDevice> device;
    time_t start = 0;
};

// Requests ------------------------------------------------------------------

TEST_F(DeviceTest, GetReturnsTheValueBoundedByTheCallersRoom) {
    char out[32];
    ASSERT_EQ(device->Get(5, out, sizeof out), 0);
    EXPECT_STREQ(out, "v5");
    EXPECT_EQ(peer->sent, Sent({"G 5"}));

    // The reply carries sixteen characters, but a 6-byte buffer takes only the first five and the
    // terminator, giving "01234".
    peer->answer = [](const std::string&) { return std::string("5=0123456789abcdef;"); };
    auto small = std::make_unique<char[]>(6); // exact heap size, so ASan sees any overrun
    ASSERT_EQ(device->Get(5, small.get(), 6), 0);
    EXPECT_STREQ(small.get(), "01234");
    EXPECT_EQ(device->Get(5, nullptr, 0), 0); // nothing to write into, still exchanged
}

TEST_F(DeviceTest, BusyDeviceRefusesEveryRequestButSmartMode) {
    // While busy, Get, Set, Transact and SendGroup all return 34 before anything reaches the peer,
    // and the caller's buffer keeps its text.
    device->SetBusy(1);
    char out[16] = "untouched";
    EXPECT_EQ(device->Get(1, out, sizeof out), 34);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(device->Set(2, "x"), 34);
    TransactionGroup group(txkind::Get);
    group.AddItem(new TransactionItem(txkind::Get, 1, ""));
    EXPECT_EQ(device->Transact(&group), 34);
    EXPECT_EQ(device->SendGroup(&group), 34);
    EXPECT_TRUE(peer->sent.empty());

    // Setting smart mode is how a lost UPS link is brought back.
    EXPECT_EQ(device->Set(401, "1"), 0);
    EXPECT_EQ(peer->sent, Sent({"S 401 1"}));
}

TEST_F(DeviceTest, WithoutProtocolEveryRequestGives52AndRegisterOnlySubscribes) {
    // A false third argument builds the device without a protocol: every request returns 52, yet
    // Register still adds the subscriber to the dispatcher while no poll list is built.
    TestDevice bare(&owner, peer, false);
    char out[8] = "same";
    EXPECT_EQ(bare.Get(1, out, sizeof out), 52);
    EXPECT_STREQ(out, "same");
    EXPECT_EQ(bare.Set(1, "x"), 52);
    TransactionGroup group(txkind::Get);
    EXPECT_EQ(bare.Transact(&group), 52);
    EXPECT_EQ(bare.Register(1, &watcher), 52);
    EXPECT_EQ(bare.GetDispatcher()->SubscriberCount(1), 1);
    EXPECT_EQ(bare.GetPollList(), nullptr);
    EXPECT_TRUE(peer->sent.empty());
}

TEST_F(DeviceTest, SetGivesTheReplyResultThenTheItemError) {
    // With no answer function the peer takes its replies from this list in order: "OK" gives 0 and
    // "NA" gives 16, and the third Set finds the list empty.
    peer->replies = {"OK", "NA"};
    peer->answer = nullptr;
    EXPECT_EQ(device->Set(2, "7"), 0);
    EXPECT_EQ(device->Set(2, "8"), 16);
    EXPECT_EQ(peer->sent, Sent({"S 2 7", "S 2 8"}));
    // No answer at all: the exchange fails as the channel says.
    EXPECT_EQ(device->Set(2, "9"), 34);
}

TEST_F(DeviceTest, TransactWritesAnswersIntoTheCallersGroupAndReturnsItsResult) {
    TransactionGroup group(txkind::Get);
    group.AddItem(new TransactionItem(txkind::Get, 1, ""));
    group.AddItem(new TransactionItem(txkind::Get, 2, ""));
    // The r field sets the exchange's result, here 9, while the items are still filled from the
    // same reply.
    peer->answer = [](const std::string&) { return std::string("r=9;1=a;2=b;"); };
    EXPECT_EQ(device->Transact(&group), 9);
    EXPECT_STREQ(group.FindItem(1)->GetValue(), "a");
    EXPECT_STREQ(group.FindItem(2)->GetValue(), "b");
    EXPECT_EQ(device->GetProtocol()->GetCurrentGroup(), nullptr); // nothing kept after the exchange
    // A null group gives 4.
    EXPECT_EQ(device->Transact(nullptr), 4);
}

TEST_F(DeviceTest, GetCopiesTheValueAlsoWhenEventsWereRaised) {
    // A result of 6 from the r field does not keep the value of code 1 from the caller.
    peer->answer = [](const std::string&) { return std::string("r=6;1=seen;"); };
    char out[16] = "";
    EXPECT_EQ(device->Get(1, out, sizeof out), 6);
    EXPECT_STREQ(out, "seen");
}

TEST_F(DeviceTest, ServerLostFailsEveryExchangeWith3) {
    // Server lost returns 3 even for the smart-mode Set that a busy device lets through, and
    // nothing is sent.
    device->SetLinkState(CommDevice::kServerLost);
    char out[8] = "";
    EXPECT_EQ(device->Get(1, out, sizeof out), 3);
    EXPECT_EQ(device->Set(401, "1"), 3);
    EXPECT_TRUE(peer->sent.empty());
}

TEST_F(DeviceTest, MalformedReplyFailsTheExchangeAndChangesNothing) {
    // Besides plain garbage: a missing final separator, a non-numeric code, an empty pair, and a
    // trailing fragment after a good pair.
    for (const char* bad : {"garbage", "1=a", "1=a;x=b;", "=;", "1=a;2"}) {
        SCOPED_TRACE(bad);
        std::string reply = bad;
        peer->answer = [reply](const std::string&) { return reply; };
        char out[16] = "before";
        EXPECT_NE(device->Get(1, out, sizeof out), 0);
        EXPECT_STREQ(out, "before");

        TransactionGroup group(txkind::Get);
        group.AddItem(new TransactionItem(txkind::Get, 1, "old"));
        // Transact reports rc::BadReply for each and keeps the item's old value, so a partly good
        // reply fills nothing.
        EXPECT_EQ(device->Transact(&group), rc::BadReply);
        EXPECT_STREQ(group.FindItem(1)->GetValue(), "old");
    }
}

TEST_F(DeviceTest, EventsQueuedByTheProtocolArePublishedByTheNextPollStep) {
    device->Register(1, &watcher);
    device->Register(77, &watcher); // not pollable: only subscribed
    // A set is answered with an event line instead of values, so the Set itself queues code 77 for
    // later.
    peer->answer = [](const std::string& request) {
        return request.rfind("S", 0) == 0 ? std::string("E77=raised") : EchoValues(request);
    };
    EXPECT_EQ(device->Set(3, "x"), 0);
    EXPECT_TRUE(watcher.got.empty()); // queued, not yet published
    EXPECT_EQ(device->GetPendingQueue()->Count(), 1);
    // The step publishes its own poll result for code 1 first and then drains the pending queue,
    // as the order in got shows.
    EXPECT_EQ(device->Poll(), 0);
    EXPECT_EQ(watcher.got, Got({{1, "v1"}, {77, "raised"}}));
    EXPECT_EQ(device->GetPendingQueue()->Count(), 0);
}

// Registration --------------------------------------------------------------

TEST_F(DeviceTest, RegistrationMakesOnePollGroupPerPollableCode) {
    Recorder other;
    // Codes 1, 2 and 3 each get a poll group; code 20 and the second observer of 2 only add
    // subscribers, so the list holds three and starts at the first code registered.
    device->Register(1, &watcher);
    device->Register(2, &watcher);
    device->Register(20, &watcher); // has a descriptor but is not polled
    device->Register(3, &watcher);
    device->Register(2, &other); // a second observer of a polled code
    ASSERT_NE(device->GetPollList(), nullptr);
    EXPECT_EQ(device->GetPollList()->Count(), 3);
    EXPECT_EQ(device->GetCurrentPollGroup()->FirstItem()->GetCode(), 1);
    EXPECT_EQ(device->GetDispatcher()->SubscriberCount(2), 2);
    EXPECT_EQ(device->GetDispatcher()->SubscriberCount(20), 1);
}

TEST_F(DeviceTest, UnregisterKeepsTheGroupWhileAnotherObserverWatches) {
    Recorder other;
    device->Register(1, &watcher);
    device->Register(2, &watcher);
    device->Register(2, &other);

    // Code 2 keeps its group because other still watches it, so two Polls still send both gets and
    // other receives v2.
    device->Unregister(2, &watcher);
    EXPECT_EQ(device->GetPollList()->Count(), 2);
    device->Poll();
    device->Poll();
    EXPECT_EQ(peer->sent, Sent({"G 1", "G 2"}));
    EXPECT_EQ(other.got, Got({{2, "v2"}}));

    // Removing the last observer of a code drops its group; the current group falls back to code
    // 1, and with no groups left it is null.
    device->Unregister(2, &other);
    EXPECT_EQ(device->GetPollList()->Count(), 1);
    EXPECT_EQ(device->GetCurrentPollGroup()->FirstItem()->GetCode(), 1);
    device->Unregister(1, &watcher);
    EXPECT_EQ(device->GetPollList()->Count(), 0);
    EXPECT_EQ(device->GetCurrentPollGroup(), nullptr);
    // An observer that never registered changes nothing.
    EXPECT_EQ(device->Unregister(5, &other), 0);
}

// Polling -------------------------------------------------------------------

TEST_F(DeviceTest, ThreeCodesArePolledRoundRobinWithTheFourSecondCycle) {
    for (int code : {1, 2, 3}) device->Register(code, &watcher);
    device->Idle();
    ASSERT_TRUE(device->HasPollTask());

    PassAt(0);
    EXPECT_EQ(peer->sent, Sent({"G 1", "G 2", "G 3"}));
    EXPECT_EQ(watcher.got, Got({{1, "v1"}, {2, "v2"}, {3, "v3"}}));
    for (long t : {1, 2, 3}) PassAt(t);
    EXPECT_EQ(peer->sent.size(), 3u) << "the next cycle waits 4 s from the start of this one";

    // The run counter is shared and not reset by a cycle: the fourth step in
    // a row pauses the task for a second.
    PassAt(4);
    EXPECT_EQ(SentSince(3), Sent({"G 1", "G 2"}));
    PassAt(5);
    EXPECT_EQ(SentSince(5), Sent({"G 3"}));
    PassAt(6);
    PassAt(7);
    EXPECT_EQ(peer->sent.size(), 6u);
    PassAt(8);
    EXPECT_EQ(SentSince(6), Sent({"G 1", "G 2", "G 3"}));
    // The third cycle starts at 8, four seconds after the second began at 4, not after its last
    // get at 5.
    EXPECT_EQ(peer->sentAt[6], start + 8);
}

TEST_F(DeviceTest, AtMostFourStepsRunInOnePass) {
    // The pass at 0 stops after four steps, the other two follow at 1, and the cycle begun at 0
    // comes round at 4, where three steps run before the pause.
    for (int code : {1, 2, 3, 4, 5, 6}) device->Register(code, &watcher);
    device->Idle();
    PassAt(0);
    EXPECT_EQ(peer->sent, Sent({"G 1", "G 2", "G 3", "G 4"}));
    PassAt(1);
    EXPECT_EQ(SentSince(4), Sent({"G 5", "G 6"}));
    PassAt(2);
    PassAt(3);
    EXPECT_EQ(peer->sent.size(), 6u);
    PassAt(4);
    EXPECT_EQ(SentSince(6), Sent({"G 1", "G 2", "G 3"}));
}

TEST_F(DeviceTest, LateCycleStartsAtOnce) {
    device->Register(1, &watcher);
    device->Register(2, &watcher);
    // Each exchange takes three seconds of the peer's time.
    peer->answer = [this](const std::string& r) {
        fake.clock.Advance(3);
        return EchoValues(r);
    };
    device->Idle();
    PassAt(0); // G 1 at 0, G 2 at 3; the cycle ends at 6, past its 4 s
    EXPECT_EQ(peer->sent.size(), 2u);
    // A second pass at the same fake time starts the overdue cycle at once instead of waiting
    // another four seconds.
    pm.Run();
    EXPECT_EQ(peer->sent.size(), 4u);
}

TEST_F(DeviceTest, ALostLinkStopsThePollUntilTheNextRegistration) {
    device->Register(1, &watcher);
    device->Register(2, &watcher);
    device->Idle();
    peer->answer = [](const std::string&) { return std::string(); }; // the peer is gone
    PassAt(0);
    EXPECT_EQ(peer->sent, Sent({"G 1"}));
    // The empty reply fails the exchange and stops polling altogether: no current group, nothing
    // published and no get for the next 19 seconds.
    EXPECT_EQ(device->GetCurrentPollGroup(), nullptr);
    EXPECT_TRUE(watcher.got.empty());
    for (long t = 1; t < 20; ++t) PassAt(t);
    EXPECT_EQ(peer->sent.size(), 1u);

    peer->answer = EchoValues;
    // A new registration sets a current group again, which restarts the poll at code 1.
    device->Register(3, &watcher);
    ASSERT_NE(device->GetCurrentPollGroup(), nullptr);
    // Resetting the shared run counter lets the three gets at 20 run in one pass.
    PollLoop::SetRunCounter(1);
    PassAt(20);
    EXPECT_EQ(SentSince(1), Sent({"G 1", "G 2", "G 3"}));
}

TEST_F(DeviceTest, UpsLinkLostProbesTheLinkStateOncePerCycle) {
    device->Register(1, &watcher);
    device->SetLinkState(CommDevice::kUpsLinkLost);
    std::string linkState = "301";
    // linkState is captured by reference, so changing it later changes the probe's answer.
    peer->answer = [&linkState](const std::string& r) {
        return r == "G 207" ? "207=" + linkState + ";" : EchoValues(r);
    };
    // Poll is called directly, without the scheduler, so each call is exactly one step.
    auto pollAt = [this](long t) {
        fake.clock.Set(start + t);
        device->Poll();
    };
    pollAt(0);
    EXPECT_EQ(peer->sent, Sent({"G 207"}));
    EXPECT_EQ(device->GetLinkState(), CommDevice::kUpsLinkLost);
    EXPECT_TRUE(watcher.got.empty());
    // Until five seconds have passed since the probe the cycle waits; at 5 the first Poll only
    // ends the wait, the second probes, and the third and the step at 6 send nothing more.
    for (long t : {1, 2, 3, 4, 4}) pollAt(t);
    EXPECT_EQ(peer->sent.size(), 1u) << "a waiting cycle sends nothing";
    pollAt(5); // ends the wait
    pollAt(5);
    pollAt(5);
    pollAt(6);
    EXPECT_EQ(peer->sent, Sent({"G 207", "G 207"})) << "one probe per cycle, not one per step";

    linkState = "302";
    // At 10 the first Poll ends the wait; the second probes, reads 302, sets the link normal and
    // polls code 1 at once.
    pollAt(10);
    pollAt(10);
    EXPECT_EQ(SentSince(2), Sent({"G 207", "G 1"})) << "polling resumes in the same step";
    EXPECT_EQ(device->GetLinkState(), CommDevice::kLinkNormal);
    EXPECT_EQ(watcher.got, Got({{1, "v1"}}));
}

TEST_F(DeviceTest, UpsLinkLostUnderTheScheduler) {
    device->Register(1, &watcher);
    device->SetLinkState(CommDevice::kUpsLinkLost);
    peer->answer = [](const std::string& r) { return r == "G 207" ? std::string("207=301;") : EchoValues(r); };
    device->Idle();
    // With 301 on every probe, one probe each five seconds gives four in twenty one-second passes,
    // and code 1 is never polled.
    for (long t = 0; t < 20; ++t) PassAt(t);
    EXPECT_EQ(peer->sent.size(), 4u) << "a probe every five seconds";
    EXPECT_TRUE(watcher.got.empty());
}

TEST_F(DeviceTest, BusyDevicePausesThePollTaskOneSecondPerRun) {
    device->Register(1, &watcher);
    // The busy pass at 0 sends nothing; once busy is cleared, the pass a second later polls code
    // 1.
    device->SetBusy(1);
    device->Idle();
    PassAt(0);
    EXPECT_TRUE(peer->sent.empty());
    device->SetBusy(0);
    PassAt(1);
    EXPECT_EQ(peer->sent, Sent({"G 1"}));
}

TEST_F(DeviceTest, MalformedPollReplyPublishesNothing) {
    device->Register(1, &watcher);
    device->Register(2, &watcher);
    std::string reply1 = "1=good;";
    peer->answer = [&reply1](const std::string& r) { return r == "G 1" ? reply1 : EchoValues(r); };
    device->Poll();
    device->Poll();
    EXPECT_EQ(watcher.got, Got({{1, "good"}, {2, "v2"}}));

    // Without its final separator the reply for code 1 is malformed.
    reply1 = "1=bad";
    // The new cycle's first Poll ends the wait, so the three Polls give one bad get of 1 and a
    // good get of 2.
    fake.clock.Advance(5);
    device->Poll(); // waiting ends
    device->Poll();
    device->Poll();
    EXPECT_EQ(watcher.got, Got({{1, "good"}, {2, "v2"}, {2, "v2"}}))
        << "the old value of 1 is not published again as if answered";
    EXPECT_EQ(peer->sent, Sent({"G 1", "G 2", "G 1", "G 2"}));
}

TEST_F(DeviceTest, SubscribersMayRegisterAndUnregisterWhileTheyReceive) {
    Recorder other;
    device->Register(1, &watcher);
    device->Register(2, &other);
    // On its first value the watcher leaves code 1 (deleting the group being
    // polled), drops the other observer's code and asks for code 3.
    watcher.onEvent = [this, &other](Event* e) {
        if (e->GetCode() != 1) return;
        device->Unregister(1, &watcher);
        device->Unregister(2, &other);
        device->Register(3, &watcher);
    };
    device->Poll();
    EXPECT_EQ(watcher.got, Got({{1, "v1"}}));
    // Only the group for code 3 remains, although code 1's group was the one being polled when the
    // handler deleted it.
    EXPECT_EQ(device->GetPollList()->Count(), 1);
    device->Poll();
    // The next Poll goes on with code 3, and other gets nothing because its group went before it
    // was polled.
    EXPECT_EQ(peer->sent, Sent({"G 1", "G 3"}));
    EXPECT_EQ(watcher.got, Got({{1, "v1"}, {3, "v3"}}));
    EXPECT_TRUE(other.got.empty());
}

TEST_F(DeviceTest, StopPollingInsideAStepDeletesTheTaskOnlyAfterItsRun) {
    device->Register(1, &watcher);
    device->Register(2, &watcher);
    watcher.onEvent = [this](Event* e) {
        if (e->GetCode() != 1) return;
        // The stop event arrives while the poll task is running; the task is deleted only after
        // its run returns, and the pass ends with no threadables left.
        Event stop(CommDevice::kStopPolling, "");
        device->Update(&stop);
    };
    device->Idle();
    PassAt(0);
    EXPECT_EQ(peer->sent, Sent({"G 1"}));
    EXPECT_FALSE(device->HasPollTask());
    EXPECT_EQ(pm.CountThreadables(), 0);
    for (long t = 1; t < 10; ++t) PassAt(t);
    EXPECT_EQ(peer->sent.size(), 1u);

    watcher.onEvent = nullptr;
    device->Idle(); // polling starts again where it stopped
    PassAt(10);
    EXPECT_EQ(SentSince(1), Sent({"G 2"}));
}

TEST_F(DeviceTest, OwnersStopPollingEventEndsPollingAfterOpen) {
    device->Register(1, &watcher);
    // After Open, the owner's stop-polling event reaches the device and removes its poll task.
    EXPECT_EQ(device->Open(), 0);
    device->Idle();
    PassAt(0);
    EXPECT_EQ(peer->sent.size(), 1u);
    Event stop(CommDevice::kStopPolling, "");
    owner.Update(&stop);
    EXPECT_FALSE(device->HasPollTask());
    PassAt(4);
    EXPECT_EQ(peer->sent.size(), 1u);

    // The device leaves the owner's subscription when it goes.
    device.reset();
    EXPECT_EQ(owner.GetDispatcher()->SubscriberCount(CommDevice::kStopPolling), 0);
    // With the device gone the owner's event has no subscriber left to reach.
    owner.Update(&stop);
}

TEST_F(DeviceTest, DestroyingTheDeviceClosesItsChannel) {
    device->Register(1, &watcher);
    device->Idle();
    EXPECT_EQ(pm.CountThreadables(), 1);
    device.reset();
    // Destruction closes the channel once, ends the stream and removes the poll task, so the later
    // pass has nothing of the device to run.
    EXPECT_EQ(peer->closes, 1);
    EXPECT_FALSE(peer->streamAlive);
    EXPECT_EQ(pm.CountThreadables(), 0);
    pm.Run();
}

// Records the milliseconds of each Tick and reports 0; constructing and destroying it set and
// clear gTimerManager, as the checks around its scope show.
class CountingTimerManager : public TimerManager {
public:
    CountingTimerManager() : TimerManager(nullptr) {}
    int Tick(int ms) override {
        ticks.push_back(ms);
        return 0;
    }
    std::vector<int> ticks;
};

TEST_F(DeviceTest, TimerManagerTicksWhenThereIsOne) {
    device->Register(1, &watcher);
    ASSERT_EQ(gTimerManager, nullptr);
    EXPECT_EQ(device->Idle(), 0); // no timer manager: nothing to tick
    EXPECT_EQ(device->Poll(), 0);
    {
        CountingTimerManager timers;
        device->Idle();
        device->Poll();
        // Idle ticks 500 ms and Poll ticks 0, each only while a timer manager exists.
        EXPECT_EQ(timers.ticks, std::vector<int>({500, 0}));
    }
    EXPECT_EQ(gTimerManager, nullptr);
    device->Poll();
}

TEST_F(DeviceTest, PortOpenFailureBecomesTheStatus) {
    // The channel's init result of 7 is what Open returns and what the device keeps as its status.
    peer->initResult = 7;
    EXPECT_EQ(device->Open(), 7);
    EXPECT_EQ(device->GetStatus(), 7);
}

TEST_F(DeviceTest, DevicesAreEqualOnlyWithTheSameOwnerProtocolAndPort) {
    // other has the same owner and peer but is built separately, and the owner is not a device at
    // all, so only the device itself compares equal.
    TestDevice other(&owner, peer);
    EXPECT_TRUE(device->IsEqual(device.get()));
    EXPECT_FALSE(device->IsEqual(&other));
    EXPECT_FALSE(device->IsEqual(&owner));
    EXPECT_EQ(device->ClassId(), 13);
}

} // namespace
