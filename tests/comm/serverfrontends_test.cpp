// The stand-in server's front ends for real: its pipe server against the
// client's rendezvous steps, its discovery responder on 0.0.0.0 against the
// client's broadcast, each end in its own process.
#include "comm/discovery/binderyloop.h"
#include "comm/transport/fifoclient.h"
#include "comm/transport/fifonames.h"
#include "comm/discovery/unixbinderyentry.h"
#include "comm/discovery/unixclientbindery.h"
#include "foundation/clock.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "server/discoveryserver.h"
#include "server/pipeserver.h"
#include "tests/comm/pipe_fixture.h"

namespace {

using fifonames::TextOf;

std::string ReadText(Stream* s, int timeoutMs) {
    char buffer[1024];
    int length = sizeof buffer;
    if (s->Read(buffer, &length, timeoutMs) != 0) return "<none>";
    return TextOf(buffer, length);
}

// A server that answers every request with "re:" and the request, and after
// its second client has signed on sends that client an alert.
int RunPipeServer(Gate& ready) {
    int signOns = 0;
    PipeServer server([&](const std::string& request, std::string* reply) {
        *reply = "re:" + request;
        if (request.find("SIGN ON") != std::string::npos) ++signOns;
        return 0;
    });
    if (server.GetStatus() != 0) return 10;
    ready.Open();
    long long end = ClockNowMs() + 30000;
    while (ClockNowMs() < end && signOns < 2) server.Poll(200);
    if (signOns < 2) return 11;
    return server.SendAlert("ALERT FOR THE SECOND") == 0 ? 0 : 12;
}

class PipeServerTest : public PipeDirTest {};

TEST_F(PipeServerTest, OneClientAtATimeThroughTheRendezvousAndTheSignOnAnswer) {
    Gate ready;
    Child server([&] { return RunPipeServer(ready); });
    ASSERT_TRUE(ready.WaitOpen());

    std::string tmp = dir.TmpPath();
    Child first([&] {
        FifoClientChannels ch;
        if (FifoClientAttach(&ch) != 0) return 1;
        std::string answer;
        int r = FifoClientConnect(&ch, [&] {
            if (ch.data->Write("SIGN ON first") != 0) return 2;
            answer = ReadText(ch.data.get(), 9000);
            return 0;
        });
        if (r != 0) return 3;
        if (answer != "re:SIGN ON first") return 4;
        if (ch.data->Write("GET 207") != 0 || ReadText(ch.data.get(), 9000) != "re:GET 207") return 5;
        return 0;
    });
    EXPECT_EQ(first.Wait(), 0);

    FifoClientChannels ch;
    ASSERT_EQ(FifoClientAttach(&ch), 0);
    std::string answer;
    EXPECT_EQ(FifoClientConnect(&ch,
                                [&] {
                                    if (ch.data->Write("SIGN ON second") != 0) return 2;
                                    answer = ReadText(ch.data.get(), 9000);
                                    return 0;
                                }),
              0);
    EXPECT_EQ(answer, "re:SIGN ON second");
    EXPECT_EQ(ReadText(ch.alert.get(), 9000), "ALERT FOR THE SECOND");
    EXPECT_EQ(server.Wait(), 0);
}

TEST_F(PipeServerTest, WithoutAClientThereIsNoAlertChannel) {
    PipeServer server(nullptr);
    ASSERT_EQ(server.GetStatus(), 0);
    EXPECT_FALSE(server.HasClient());
    EXPECT_EQ(server.SendAlert("x"), rc::NoDataChannel);
}

class DiscoveryServerTest : public PipeDirTest {
protected:
    void SetUp() override {
        PipeDirTest::SetUp();
        gProcessManager = &pm_;
        DiscoveryRetryLimit = 3;
    }
    void TearDown() override {
        gProcessManager = nullptr;
        PipeDirTest::TearDown();
    }

private:
    ProcessManager pm_{ProcessManager::OnePass};
};

TEST_F(DiscoveryServerTest, TheClientsBroadcastReachesTheResponderAndItsAnswerComesBack) {
    {
        DiscoveryServer probe(nullptr);
        if (!probe.GetProtocol()) GTEST_SKIP() << "no GCIP codec in the library";
    }
    Gate ready;
    Child server([&] {
        DiscoveryServer responder([](DiscoveryServer::Facts* f) {
            f->host = "upshost";
            f->model = "Smart 1400";
            f->statusFlags = 3;
            f->salt = "$1$abcdefgh$";
        });
        if (responder.GetStatus() != 0) return 10;
        ready.Open();
        for (int i = 0; i < 100; ++i)
            if (responder.Poll(100) == 0) return 0;
        return 11;
    });
    ASSERT_TRUE(ready.WaitOpen());

    UnixClientBindery bindery;
    ASSERT_EQ(bindery.Start(), 0);
    std::unique_ptr<ServerList> list = bindery.GetServerList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 1);
    auto* entry = dynamic_cast<UnixBinderyEntry*>(list->First());
    EXPECT_STREQ(entry->GetName(), "! upshost (Smart 1400 Low Battery)");
    std::string salt;
    EXPECT_EQ(bindery.FindSalt("upshost", &salt), 0);
    EXPECT_EQ(salt, "$1$abcdefgh$");
    EXPECT_EQ(server.Wait(), 0);
}

TEST_F(DiscoveryServerTest, AnAnswerThatWouldNotFit255BytesIsNotMade) {
    DiscoveryServer responder(nullptr);
    if (!responder.GetProtocol()) GTEST_SKIP() << "no GCIP codec in the library";
    DiscoveryServer::Facts facts;
    facts.host = "h";
    facts.model = "M";
    EXPECT_FALSE(responder.BuildAnswer(facts).empty());
    facts.salt = std::string(250, 's');
    EXPECT_TRUE(responder.BuildAnswer(facts).empty());
}

} // namespace
