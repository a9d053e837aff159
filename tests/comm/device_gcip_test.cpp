// The polling device speaking GCIP to the stand-in server's request core
// through a scripted stream: the codec and the server the client really
// talks to, without a transport.
#include "comm/protocols/gcip.h"
#include "comm/link/pollloop.h"
#include "foundation/dispatch.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "server/servercore.h"
#include "tests/comm/device_fakes.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Got = std::vector<std::pair<int, std::string>>;

// Built with false as the third argument, which leaves TestDevice without a protocol, then given a
// GcipProtocol through CreateProtocol, so requests go out in the GCIP codec instead of the plain
// text the default TestDevice sends.
class GcipDevice : public TestDevice {
public:
    GcipDevice(UpdateObj* owner, std::shared_ptr<PeerScript> peer) : TestDevice(owner, std::move(peer), false) {
        CreateProtocol();
    }
    // Hands a new GcipProtocol to SetProtocol and always reports 0.
    int CreateProtocol() override {
        SetProtocol(new GcipProtocol);
        return 0;
    }
};

class GcipDeviceTest : public ::testing::Test {
protected:
    // The global process manager must be this fixture's one-pass manager before anything schedules
    // a task, so Idle's poll task runs only when PassAt calls pm.Run. The peer turns each encoded
    // request into the server core's reply, so the device decodes exactly what the server
    // produces.
    void SetUp() override {
        gProcessManager = &pm;
        PollLoop::SetRunCounter(1);
        peer = std::make_shared<PeerScript>();
        peer->answer = [this](const std::string& request) {
            std::string reply;
            server.Handle(request.c_str(), reply);
            return reply;
        };
        device = std::make_unique<GcipDevice>(nullptr, peer);
        start = ClockNow();
    }
    void TearDown() override { device.reset(); }
    void PassAt(long seconds) {
        fake.clock.Set(start + seconds);
        pm.Run();
    }
    // Reads what the server's model holds for a code, so expectations follow the server instead of
    // fixed strings.
    std::string ServerValue(int code) {
        std::string value;
        server.Model().Get(code, "", value);
        return value;
    }

    ScopedFakeClock fake;
    ProcessManager pm{ProcessManager::OnePass};
    ServerCore server;
    std::shared_ptr<PeerScript> peer;
    Recorder watcher;
    std::unique_ptr<GcipDevice> device;
    time_t start = 0;
};

TEST_F(GcipDeviceTest, GetAndSetGoThroughTheServer) {
    char out[64] = "";
    ASSERT_EQ(device->Get(1, out, sizeof out), 0);
    EXPECT_EQ(std::string(out), ServerValue(1));
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_NE(peer->sent[0].find("|1~"), std::string::npos) << peer->sent[0];
}

TEST_F(GcipDeviceTest, ThreeCodesArePolledRoundRobin) {
    for (int code : {210, 1, 2}) ASSERT_EQ(device->Register(code, &watcher), 0);
    ASSERT_NE(device->GetPollList(), nullptr);
    EXPECT_EQ(device->GetPollList()->Count(), 3);
    // Registration order sets the round robin, so the pass at 0 publishes 210, 1 and 2 in that
    // order; at 3 the four-second cycle is not due, and at 4 only two codes are polled before the
    // shared run counter pauses the task.
    device->Idle();
    PassAt(0);
    ASSERT_EQ(watcher.got.size(), 3u);
    EXPECT_EQ(watcher.got[0], std::make_pair(210, ServerValue(210)));
    EXPECT_EQ(watcher.got[1], std::make_pair(1, ServerValue(1)));
    EXPECT_EQ(watcher.got[2], std::make_pair(2, ServerValue(2)));
    PassAt(3);
    EXPECT_EQ(peer->sent.size(), 3u);
    PassAt(4);
    EXPECT_EQ(watcher.got.size(), 5u);
    EXPECT_EQ(watcher.got[3].first, 210);
}

TEST_F(GcipDeviceTest, UpsLinkLostIsProbedUntilTheServerSays302) {
    device->Register(1, &watcher);
    device->SetLinkState(CommDevice::kUpsLinkLost);
    server.Model().SetLinkState(301);
    // With the model at 301 the Poll only probes: nothing is published and the state stays lost.
    // Five seconds later one Poll ends the wait and the next probes, hears 302 and polls code 1 in
    // the same step, so three requests in all.
    device->Poll();
    EXPECT_TRUE(watcher.got.empty());
    EXPECT_EQ(device->GetLinkState(), CommDevice::kUpsLinkLost);
    server.Model().SetLinkState(302);
    fake.clock.Advance(5);
    device->Poll();
    device->Poll();
    EXPECT_EQ(device->GetLinkState(), CommDevice::kLinkNormal);
    EXPECT_EQ(watcher.got, Got({{1, ServerValue(1)}}));
    EXPECT_EQ(peer->sent.size(), 3u);
}

TEST_F(GcipDeviceTest, MalformedRepliesPublishNothingAndFailTheExchange) {
    device->Register(1, &watcher);
    device->Poll();
    ASSERT_EQ(watcher.got.size(), 1u);
    std::string good;
    // The good reply comes from the server itself, so the truncated case is half of a reply the
    // codec would accept.
    server.Handle(peer->sent[0].c_str(), good);
    // Truncated, garbled, foreign and missing answers to the same request.
    for (std::string bad : {good.substr(0, good.size() / 2), std::string("007|1|xx"), std::string("hello"),
                            std::string("")}) {
        SCOPED_TRACE(bad);
        peer->answer = [bad](const std::string&) { return bad; };
        // Five seconds start a new cycle: the first Poll ends the wait and the second sends the
        // request that meets the bad answer.
        fake.clock.Advance(5);
        device->Poll();
        device->Poll();
        EXPECT_EQ(watcher.got.size(), 1u);
        char out[32] = "kept";
        EXPECT_NE(device->Get(1, out, sizeof out), 0);
        EXPECT_STREQ(out, "kept");
    }
}

} // namespace
