// The TCP front end in-process on the clock seam: the delay after a failed
// login and the login deadline are driven by a clock that stands still
// until the test moves it, so nothing here waits for real.
#include "foundation/errlogger.h"
#include "server/loginthrottle.h"
#include "server/tcpserver.h"
#include "tests/server/hostile_peer.h"
#include "tests/support/fake_clock.h"

#include <map>
#include <memory>

namespace {

using namespace hostile;

class FrontEndTest : public ::testing::Test {
protected:
    FrontEndTest() {
        logger_.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str());
        TcpServer::Limits limits;
        server_ = std::make_unique<TcpServer>(
            [](const std::string&, std::string* reply, const std::string&) {
                *reply = "029|1|vantix|0|6|0|0|207~302|";
                return 0;
            },
            hash, limits);
        EXPECT_EQ(server_->GetStatus(), 0);
    }
    // One turn of the server's loop, waiting a little for real input.
    void Turn() {
        std::vector<struct pollfd> fds;
        server_->AddPollFds(&fds);
        int n = ::poll(fds.data(), fds.size(), 5);
        server_->Serve(n > 0 ? fds.data() : nullptr);
    }
    // Turns the loop until the client has a frame (at most turns times).
    std::string Pump(RawClient& c, int turns = 40) {
        for (int i = 0; i < turns; ++i) {
            Turn();
            std::string frame = c.ReadFrame(1);
            if (!frame.empty()) return frame;
        }
        return std::string();
    }
    std::string SignOn(RawClient& c) {
        c.Send(SignOnPacket());
        return NonceOf(Pump(c));
    }
    Verdict Prove(RawClient& c, const std::string& nonce, const std::string& digest,
                  int turns = 40) {
        c.Send(SecurePacket(proof_.c_str(), digest.c_str()).GetPacket());
        std::string answer = Pump(c, turns);
        if (answer.empty()) return Verdict::NoAnswer;
        SecurePacket p(answer.c_str());
        return p.GetMessage() && LoginDigestMatches(p.GetMessage(), nonce, LoginGrantWord(), p)
                   ? Verdict::Granted
                   : Verdict::Refused;
    }
    Verdict Login(RawClient& c) {
        std::string nonce = SignOn(c);
        GcipProtocol gcip;
        std::string message;
        SecretText digest;
        if (nonce.empty() || LoginBuildProof(&gcip, nonce, hash, &message, &digest) != 0)
            return Verdict::NoAnswer;
        c.Send(SecurePacket(message.c_str(), digest.c_str()).GetPacket());
        std::string answer = Pump(c);
        SecurePacket p(answer.c_str());
        return p.GetMessage() && LoginDigestMatches(p.GetMessage(), nonce, LoginGrantWord(), p)
                   ? Verdict::Granted
                   : Verdict::Refused;
    }
    bool Closed(RawClient& c) {
        for (int i = 0; i < 5; ++i)
            Turn();
        return c.ClosedWithin(5);
    }

    TempProductDir dir;
    ScopedFakeClock clock_;
    ErrorLogger logger_;
    std::string hash = HashOf(kPassword, kSalt);
    std::unique_ptr<TcpServer> server_;
    const std::string proof_ = LoginText(login::ClientChallenge, "1000000000");
};

TEST(LoginThrottleTest, TheDelayDoublesFromOneSecondToThirtyAndARightProofEndsIt) {
    TempProductDir dir;
    ScopedFakeClock clock;
    ErrorLogger logger;
    logger.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str());
    LoginThrottle throttle;
    EXPECT_EQ(throttle.WaitMs("10.0.0.1"), 0);
    const long long expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (long long delay : expected) {
        throttle.Failed("10.0.0.1");
        EXPECT_EQ(throttle.WaitMs("10.0.0.1"), delay);
        EXPECT_EQ(throttle.WaitMs("10.0.0.2"), 0); // other hosts do not wait
        clock.clock.AdvanceMs(delay - 1);
        EXPECT_EQ(throttle.WaitMs("10.0.0.1"), 1);
        EXPECT_EQ(throttle.NextRelease(), clock.clock.NowMs() + 1);
        clock.clock.AdvanceMs(1);
        EXPECT_EQ(throttle.WaitMs("10.0.0.1"), 0);
    }
    // Each failure is one line naming the host.
    std::string log = dir.Read("pelorin.err");
    size_t lines = 0;
    for (size_t at = log.find("failed login from 10.0.0.1"); at != std::string::npos;
         at = log.find("failed login from 10.0.0.1", at + 1))
        ++lines;
    EXPECT_EQ(lines, 8u);
    throttle.Succeeded("10.0.0.1");
    EXPECT_EQ(throttle.FailuresOf("10.0.0.1"), 0);
    // A host's old failures are forgotten after a quiet quarter of an hour.
    throttle.Failed("10.0.0.3");
    throttle.Failed("10.0.0.3");
    clock.clock.AdvanceMs(LoginThrottle::kForgetMs + 1);
    throttle.Failed("10.0.0.3");
    EXPECT_EQ(throttle.WaitMs("10.0.0.3"), 1000);
    // However many hosts fail, the table stays bounded.
    for (int i = 0; i < 5000; ++i)
        throttle.Failed("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250));
    EXPECT_LE(throttle.HostCount(), LoginThrottle::kMaxHosts);
}

// After five wrong passwords the host's sixth proof was held for 16 s, past
// the client's 9 s wait, and the user read "invalid password" for the right
// one. A proof that comes before the host's wait is over is answered at once
// with a refusal that names the seconds left; it is not checked (the right
// password gets no grant, a guess learns nothing) and not counted, and other
// hosts log in meanwhile. Once the wait is over the right password gets in.
TEST_F(FrontEndTest, AProofBeforeTheHostsWaitIsOverIsRefusedAtOnceWithTheSecondsLeft) {
    const long long delays[] = {1000, 2000, 4000, 8000, 16000};
    for (long long delay : delays) {
        RawClient wrong("127.0.0.2", kDataPort);
        std::string nonce = SignOn(wrong);
        ASSERT_FALSE(nonce.empty());
        ASSERT_EQ(Prove(wrong, nonce, std::string(16, 'x')), Verdict::Refused);
        EXPECT_EQ(server_->Throttle().WaitMs("127.0.0.2"), delay);
        if (delay < 16000) clock_.clock.AdvanceMs(delay);
    }
    // The right password, at once and again a little later: each is
    // answered without the clock moving, with the seconds still to wait.
    for (long long waited : {0LL, 5500LL}) {
        clock_.clock.AdvanceMs(waited);
        RawClient right("127.0.0.2", kDataPort);
        std::string nonce = SignOn(right);
        ASSERT_FALSE(nonce.empty());
        GcipProtocol gcip;
        std::string message;
        SecretText digest;
        ASSERT_EQ(LoginBuildProof(&gcip, nonce, hash, &message, &digest), 0);
        right.Send(SecurePacket(message.c_str(), digest.c_str()).GetPacket());
        std::string answer = Pump(right);
        ASSERT_FALSE(answer.empty()) << "the proof was held";
        SecurePacket p(answer.c_str());
        ASSERT_NE(p.GetMessage(), nullptr);
        EXPECT_FALSE(LoginDigestMatches(p.GetMessage(), nonce, LoginGrantWord(), p)) << "granted during the wait";
        long seconds = 0;
        EXPECT_EQ(LoginReadWait(&gcip, p, nonce, &seconds), 0);
        EXPECT_EQ(seconds, waited == 0 ? 16 : 11);
        EXPECT_TRUE(right.ClosedWithin(50));
        EXPECT_EQ(server_->Throttle().FailuresOf("127.0.0.2"), 5);
    }
    // Another host logs in and is served meanwhile.
    RawClient other("127.0.0.3", kDataPort);
    EXPECT_EQ(Login(other), Verdict::Granted);
    other.Send("026|1|vantix|0|6|0|0|207~|");
    EXPECT_EQ(Pump(other), "029|1|vantix|0|6|0|0|207~302|");
    // Waiting out the rest, the right password gets in.
    clock_.clock.AdvanceMs(16000 - 5500);
    RawClient right("127.0.0.2", kDataPort);
    EXPECT_EQ(Login(right), Verdict::Granted);
    EXPECT_EQ(server_->Throttle().FailuresOf("127.0.0.2"), 0);
}

TEST_F(FrontEndTest, ConnectionsNotLoggedInAreClosedAtTheDeadlineAndAlertsOfLoggedInHostsStay) {
    RawClient idle("127.0.0.2", kDataPort);
    RawClient signedOn("127.0.0.2", kDataPort);
    RawClient orphanAlert("127.0.0.2", kAlertPort);
    RawClient user("127.0.0.3", kDataPort);
    RawClient userAlert("127.0.0.3", kAlertPort);
    ASSERT_FALSE(SignOn(signedOn).empty());
    ASSERT_EQ(Login(user), Verdict::Granted);
    EXPECT_EQ(server_->ConnectionCount(), 5);
    EXPECT_EQ(server_->MsUntilDue(), 10000);
    clock_.clock.AdvanceMs(9999);
    EXPECT_FALSE(Closed(idle));
    clock_.clock.AdvanceMs(1);
    EXPECT_TRUE(Closed(idle));
    EXPECT_TRUE(Closed(signedOn));
    EXPECT_TRUE(Closed(orphanAlert));
    EXPECT_FALSE(Closed(user));
    EXPECT_FALSE(Closed(userAlert));
    EXPECT_EQ(server_->ConnectionCount(), 2);
    EXPECT_EQ(server_->SendAlert("019|1|vantix|0|6|0|"), 1);
    EXPECT_EQ(userAlert.ReadFrame(1000), "019|1|vantix|0|6|0|");
    // Once the host's data connection goes, its alert connection follows.
    user.Close();
    EXPECT_TRUE(Closed(userAlert));
    EXPECT_EQ(server_->ConnectionCount(), 0);
    EXPECT_EQ(server_->MsUntilDue(), -1);
}

// A peer that sends requests as fast as it can gets a few answered each
// turn, beside every other peer's: in the turn its flood arrives, another
// peer's request is answered too, and nothing of the flood is lost.
TEST_F(FrontEndTest, EachPeerHasAFewFramesAnsweredPerTurnAndTheRestWaitsItsTurn) {
    const std::string junk = "010garbage", request = "026|1|vantix|0|6|0|0|207~|";
    std::map<std::string, int> asked;
    std::map<std::string, std::string> senders;
    server_.reset();
    server_ = std::make_unique<TcpServer>(
        [&](const std::string& text, std::string* reply, const std::string& sender) {
            ++asked[text];
            senders[text] = sender;
            *reply = text; // echoed, so each answer is its own frame
            return 0;
        },
        hash, TcpServer::Limits());
    ASSERT_EQ(server_->GetStatus(), 0);
    RawClient flood("127.0.0.2", kDataPort);
    RawClient other("127.0.0.3", kDataPort);
    ASSERT_EQ(Login(flood), Verdict::Granted);
    ASSERT_EQ(Login(other), Verdict::Granted);
    std::string burst;
    for (int i = 0; i < 150; ++i) burst += junk;
    ASSERT_TRUE(flood.Send(burst));
    ASSERT_TRUE(other.Send(request));
    usleep(50000); // both arrived before the turn
    Turn();
    EXPECT_EQ(asked[request], 1);
    EXPECT_EQ(other.ReadFrame(1000), request);
    EXPECT_GE(asked[junk], 1);
    EXPECT_LE(asked[junk], 8) << "the flood took the whole turn";
    // What waits is due at once, and is answered in the turns after.
    EXPECT_EQ(server_->MsUntilDue(), 0);
    for (int i = 0; i < 200 && asked[junk] < 150; ++i) Turn();
    EXPECT_EQ(asked[junk], 150);
    int replies = 0;
    while (flood.ReadFrame(100) == junk) ++replies;
    EXPECT_EQ(replies, 150);
    EXPECT_EQ(server_->MsUntilDue(), -1);
    // The handler is told who sent each request.
    EXPECT_EQ(senders[junk], "127.0.0.2");
    EXPECT_EQ(senders[request], "127.0.0.3");
}

TEST_F(FrontEndTest, BeyondTheCapsTheExcessIsClosedAtOnceAndIdleConnectionsMakeWay) {
    TcpServer::Limits limits;
    limits.maxConnections = 6;
    limits.maxPerHost = 3;
    server_.reset();
    server_ = std::make_unique<TcpServer>(nullptr, hash, limits);
    ASSERT_EQ(server_->GetStatus(), 0);
    std::vector<std::unique_ptr<RawClient>> host2;
    for (int i = 0; i < 5; ++i)
        host2.push_back(std::make_unique<RawClient>("127.0.0.2", kDataPort));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Closed(*host2[static_cast<size_t>(i)])) << i;
    for (int i = 3; i < 5; ++i)
        EXPECT_TRUE(Closed(*host2[static_cast<size_t>(i)])) << i;
    RawClient user("127.0.0.3", kDataPort);
    ASSERT_EQ(Login(user), Verdict::Granted);
    clock_.clock.AdvanceMs(1);
    // Two more fill the total; a third makes the oldest idle one make way,
    // never the logged-in one.
    RawClient late1("127.0.0.4", kDataPort);
    RawClient late2("127.0.0.4", kDataPort);
    RawClient late3("127.0.0.5", kDataPort);
    EXPECT_FALSE(Closed(late1));
    EXPECT_FALSE(Closed(late2));
    EXPECT_FALSE(Closed(late3));
    EXPECT_FALSE(Closed(user));
    EXPECT_EQ(server_->ConnectionCount(), 6);
    int closed = 0;
    for (int i = 0; i < 3; ++i)
        closed += Closed(*host2[static_cast<size_t>(i)]) ? 1 : 0;
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(Closed(*host2[0]));
}

} // namespace
