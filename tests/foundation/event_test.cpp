/*
 * Tests events and the observer dispatch built on them. An Event carries a code, a text value, a
 * process-wide sequence number and numbered extras. An UpdateObj keeps a Dispatcher with one node
 * per code and registers observers under codes. Its Update passes each event to the observers of
 * that event's code. Recorder logs name:code for each delivery so that tests can compare the
 * order.
 */
#include "foundation/dispatch.h"
#include "foundation/event.h"
#include "foundation/updateobj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what reaches it; optionally leaves the subject during delivery.
struct Recorder : UpdateObj {
    Recorder(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
    // Unregistering from inside Update removes this observer from the list being walked, so the
    // subject has to cope with removal during its own delivery loop.
    int Update(Event* e) override {
        log->push_back(name + ":" + std::to_string(e->GetCode()));
        if (leaveFrom) leaveFrom->Unregister(e->GetCode(), this);
        return 0;
    }
    std::vector<std::string>* log;
    std::string name;
    UpdateObj* leaveFrom = nullptr;
};

// Equal to every other Twin: must still be subscribed and removed by identity.
struct Twin : Recorder {
    using Recorder::Recorder;
    // Every Twin compares equal to every other Twin, so any lookup based on IsEqual would confuse
    // a and b.
    bool IsEqual(const Obj* other) const override { return dynamic_cast<const Twin*>(other) != nullptr; }
};

TEST(Event, SequenceNumbersAndCopies) {
    // Each test runs in its own process, so this is the process's first event.
    Event first(1, "a");
    // An int value is stored as its decimal text, so 5 becomes the string 5.
    Event second(2, 5);
    EXPECT_EQ(first.GetSequence(), 1);
    EXPECT_EQ(second.GetSequence(), 2);
    EXPECT_STREQ(second.GetValue(), "5");
    first.AddExtra(7035, "9");
    Event copy(first);
    EXPECT_EQ(copy.GetSequence(), 1);
    EXPECT_STREQ(copy.GetExtra(7035), "9");
    first.SetExtra(7035, "10");
    EXPECT_STREQ(copy.GetExtra(7035), "9") << "a copy owns its extras";
}

// SetExtra replaces an existing number rather than adding a second entry, and a float extra is
// written with two decimals. Event equality ignores both the value and the extras.
TEST(Event, Extras) {
    Event e(207, "302");
    EXPECT_EQ(e.GetExtra(1), nullptr);
    EXPECT_EQ(e.SetExtra(1, static_cast<const char*>(nullptr)), rc::NullArgument);
    EXPECT_EQ(e.SetExtra(1, "x"), rc::Ok);
    EXPECT_EQ(e.SetExtra(1, "y"), rc::Ok);
    EXPECT_EQ(e.GetExtras()->Count(), 1);
    EXPECT_STREQ(e.GetExtra(1), "y");
    e.AddExtra(2, 1.5f);
    EXPECT_STREQ(e.GetExtra(2), "1.50");
    EXPECT_EQ(e.SetValue(static_cast<const char*>(nullptr)), rc::NullArgument);
    Event other(207, "381");
    EXPECT_TRUE(e.IsEqual(&other));
}

// A repeat registration is refused with rc::AlreadySubscribed, and the 210 event reaches no one.
TEST(UpdateObj, DeliveryInSubscriptionOrderAndOnlyToTheCode) {
    std::vector<std::string> log;
    UpdateObj subject;
    Recorder a(&log, "A"), b(&log, "B");
    EXPECT_EQ(subject.Register(207, &a), rc::Ok);
    EXPECT_EQ(subject.Register(207, &a), rc::AlreadySubscribed);
    EXPECT_EQ(subject.Register(207, &b), rc::Ok);
    EXPECT_EQ(subject.GetDispatcher()->SubscriberCount(207), 2);
    Event e207(207, "302"), e210(210, "0");
    subject.Update(&e207);
    subject.Update(&e210);
    EXPECT_EQ(log, (std::vector<std::string>{"A:207", "B:207"}));
}

// Unregistering from a subject with no subscriptions, or an unknown observer under a known code,
// gives rc::Ok; only an unknown code gives rc::NotFound. An emptied node stays and is reused.
TEST(UpdateObj, UnregisterResults) {
    UpdateObj never, subject;
    std::vector<std::string> log;
    Recorder a(&log, "A"), stranger(&log, "S");
    EXPECT_EQ(never.Unregister(207, &a), rc::Ok);
    subject.Register(207, &a);
    EXPECT_EQ(subject.Unregister(210, &a), rc::NotFound);
    EXPECT_EQ(subject.Unregister(207, &stranger), rc::Ok);
    EXPECT_EQ(subject.Unregister(207, &a), rc::Ok);
    EXPECT_EQ(subject.GetDispatcher()->SubscriberCount(207), 0);
    EXPECT_EQ(subject.Register(207, &a), rc::Ok);
    EXPECT_EQ(subject.GetDispatcher()->GetNodes()->Count(), 1) << "the node is reused";
}

// Each position in turn (first, middle and last) leaves during the first delivery. All three still
// receive that event, and only two remain for the next one.
TEST(UpdateObj, SubscribersLeavingDuringDelivery) {
    for (int leaver = 0; leaver < 3; ++leaver) {
        std::vector<std::string> log;
        UpdateObj subject;
        Recorder r[3] = {{&log, "0"}, {&log, "1"}, {&log, "2"}};
        for (auto& x : r) subject.Register(5, &x);
        r[leaver].leaveFrom = &subject; // also the last one
        Event e(5, "v");
        subject.Update(&e);
        EXPECT_EQ(log.size(), 3u);
        EXPECT_EQ(subject.GetDispatcher()->SubscriberCount(5), 2);
        log.clear();
        subject.Update(&e);
        EXPECT_EQ(log.size(), 2u);
    }
}

TEST(UpdateObj, ObserversKeptByIdentity) {
    std::vector<std::string> log;
    UpdateObj subject;
    Twin a(&log, "A"), b(&log, "B");
    EXPECT_EQ(subject.Register(1, &a), rc::Ok);
    EXPECT_EQ(subject.Register(1, &b), rc::Ok) << "an equal but distinct observer is not refused";
    subject.Unregister(1, &b);
    Event e(1, "x");
    subject.Update(&e);
    EXPECT_EQ(log, (std::vector<std::string>{"A:1"})) << "b left, not a";
}

// ForEachCode registers the observer on the target under every node's code, including node 2,
// whose only subscriber has left.
TEST(Dispatcher, ForEachCodeCopiesEveryNodeCode) {
    std::vector<std::string> log;
    UpdateObj subject, target;
    Recorder a(&log, "A"), observer(&log, "O");
    subject.Register(1, &a);
    subject.Register(2, &a);
    subject.Unregister(2, &a); // the emptied node still counts
    subject.GetDispatcher()->ForEachCode(&target, &observer);
    EXPECT_EQ(target.GetDispatcher()->SubscriberCount(1), 1);
    EXPECT_EQ(target.GetDispatcher()->SubscriberCount(2), 1);
}

} // namespace
