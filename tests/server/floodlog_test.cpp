// Floods from many addresses against the server's error log: failed logins
// on the clock seam, the server's loops (and the library's own pipe
// listener and alert loop) in-process on the clock seam, and the real
// program in a private network namespace, sent junk datagrams and wrong
// logins from thousands of loopback addresses.
#include "comm/link/alertloop.h"
#include "comm/server/fifolistener.h"
#include "comm/transport/fifo.h"
#include "foundation/errlogger.h"
#include "foundation/ratedlog.h"
#include "server/discoveryserver.h"
#include "server/loginthrottle.h"
#include "server/monitorserver.h"
#include "tests/comm/link_doubles.h"
#include "tests/server/hostile_peer.h"
#include "tests/server/pipe_clients_fixture.h"
#include "tests/support/fake_clock.h"

#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

namespace {

using namespace hostile;

// Lines of the log text that hold the text.
std::vector<std::string> LinesWith(const std::string& log, const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

// The n-th of a few thousand loopback addresses.
std::string Address(int n) {
    return "127.9." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 2);
}

// Failed logins are rated by the throttle for each host, and by the log for
// the many hosts one peer may speak from.
TEST(FailedLoginLogTest, EachHostsFailuresAreToldAndManyHostsOnlyAFewAndACount) {
    struct Case {
        int hosts;
        int failures; // each, every one after the host's wait
        size_t lines; // failures told on their own in the period
        std::string told; // the count told after it ("" none)
    };
    const Case cases[] = {
        {1, 5, 5, ""},
        {8, 1, 8, ""},
        {2000, 1, 8, "1992 lines from at least 1024 senders; the last of them: Server: failed login from 127.9.7.251"},
        {300, 3, 8, "892 lines from 300 senders; the last of them: Server: failed login from 127.9.1.51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hosts) + " hosts failing " + std::to_string(c.failures) + " times");
        TempProductDir dir;
        ScopedFakeClock clock;
        ErrorLogger logger;
        logger.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str());
        {
            LoginThrottle throttle;
            const long long start = clock.clock.NowMs();
            for (int f = 0; f < c.failures; ++f) {
                for (int h = 0; h < c.hosts; ++h) {
                    ASSERT_EQ(throttle.WaitMs(Address(h)), 0);
                    throttle.Failed(Address(h));
                }
                clock.clock.AdvanceMs(1000LL << f);
            }
            ASSERT_LT(clock.clock.NowMs() - 1000000000000LL, RatedLog::kPeriodMs);
            EXPECT_EQ(LinesWith(dir.Read("pelorin.err"), "failed login from").size(), c.lines);
            EXPECT_EQ(throttle.LogDueAt(), c.told.empty() ? -1 : start + RatedLog::kPeriodMs);
            clock.clock.AdvanceMs(RatedLog::kPeriodMs);
            throttle.Failed("10.0.0.1");
            std::vector<std::string> told = LinesWith(dir.Read("pelorin.err"), "held back");
            if (c.told.empty()) {
                EXPECT_TRUE(told.empty()) << told.front();
            } else {
                ASSERT_EQ(told.size(), 1u) << dir.Read("pelorin.err");
                EXPECT_NE(told[0].find(HeldBackSince(start) + c.told), std::string::npos) << told[0];
            }
        }
        EXPECT_EQ(LoggedCount(dir.Read("pelorin.err"), "failed login from"), c.hosts * c.failures + 1);
    }
}

// Every query would tell again that the server's answer does not fit.
TEST(DiscoveryLogTest, AnAnswerThatDoesNotFitIsToldOnceForAFloodOfQueries) {
    TempProductDir dir;
    ErrorLogger logger;
    logger.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str());
    DiscoveryServer server([](DiscoveryServer::Facts* f) {
        f->host = "upshost";
        f->model = std::string(300, 'm');
    });
    ASSERT_EQ(server.GetStatus(), 0);
    GcipProtocol gcip;
    TransactionGroup group(txkind::Change);
    group.AddItem(new TransactionItem(txkind::Change, 2010, ""));
    std::string query;
    ASSERT_EQ(gcip.Encode(&group, query), 0);
    struct sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kDiscoveryPort);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    for (int n = 0; n < 100; ++n) {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in from {};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, Address(n).c_str(), &from.sin_addr);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        ::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(fd);
        if (n % 20 == 19) server.ServeReady();
    }
    server.ServeReady();
    EXPECT_EQ(LinesWith(dir.Read("pelorin.err"), "discovery answer does not fit").size(), 1u)
        << dir.Read("pelorin.err");
}

// As it was found: a junk discovery datagram and a wrong login from each of
// 2000 addresses, twice a minute apart, rolled the log and wiped an earlier
// line. Now each burst adds a few lines and the count of the rest, and every
// junk datagram and failed login is in a count when the server ends.
// As it was found too: after the flood and one wrong login from a fresh
// address, no count came until the server quit, and then it named the fresh
// address as if the flood were its own. Now each kind's count is told as its
// period ends, with no further line and the server still serving, and the
// fresh address is only the sample of what was held.
TEST(FloodLogTest, AnEarlierLineStaysThroughTwoBurstsFromTwoThousandAddressesAMinuteApart) {
    TempProductDir dir;
    const std::string earlier = "01/01/26 00:00:00 An earlier line that must stay";
    dir.Write("pelorin.err", "Date     Time     Error\n=======================\n\n" + earlier + "\n");
    ServerChild server(dir, {"--tcp", "--discovery"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    const std::string proof = LoginText(login::ClientChallenge, "1000000000");
    const std::string wrong(16, 'x');
    constexpr int kAddresses = 2000;

    struct sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kDiscoveryPort);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    auto burst = [&](long long* tookMs) {
        size_t before = server.Log().size();
        long long start = NowMs();
        for (int n = 0; n < kAddresses; ++n) {
            int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            struct sockaddr_in from {};
            from.sin_family = AF_INET;
            inet_pton(AF_INET, Address(n).c_str(), &from.sin_addr);
            EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0) << Address(n);
            EXPECT_EQ(::sendto(fd, "010garbage", 10, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 10);
            ::close(fd);
            // An answered query: every datagram before it was taken, none
            // was dropped for want of room.
            if (n % 50 == 49) {
                EXPECT_FALSE(Discover("127.0.0.2", 5000).empty()) << n;
            }
        }
        for (int n = 0; n < kAddresses; ++n) {
            RawClient c(Address(n), kDataPort);
            std::string nonce = SignOn(c);
            EXPECT_FALSE(nonce.empty()) << Address(n);
            EXPECT_EQ(Prove(c, nonce, proof, wrong), Verdict::Refused) << Address(n);
        }
        *tookMs = NowMs() - start;
        return server.Log().size() - before;
    };

    long long firstAt = NowMs(), took[2] = {0, 0};
    size_t added[2];
    added[0] = burst(&took[0]);
    const std::string fresh = "127.0.0.11";
    {
        RawClient c(fresh, kDataPort);
        std::string nonce = SignOn(c);
        EXPECT_EQ(Prove(c, nonce, proof, wrong), Verdict::Refused);
    }
    // Both kinds' periods began within the burst: their counts come within
    // a period of its end, whatever else comes or not.
    const long long burstEnd = NowMs();
    while (server.LogLines("held back since") < 2 && NowMs() - burstEnd < RatedLog::kPeriodMs + 5000)
        ::usleep(200000);
    std::string told = server.Log();
    EXPECT_EQ(LinesWith(told, "held back since").size(), 2u) << told;
    EXPECT_EQ(LinesWith(told, ": " + std::to_string(kAddresses + 1 - RatedLog::kLinesPerKind) +
                                  " lines from at least 1024 senders; the last of them: Server: failed login from " +
                                  fresh)
                  .size(),
              1u)
        << told;
    EXPECT_EQ(LinesWith(told, ": " + std::to_string(kAddresses - RatedLog::kLinesPerKind) +
                                  " lines from at least 1024 senders; the last of them: Server: discovery query from " +
                                  Address(kAddresses - 1) + " not decoded")
                  .size(),
              1u)
        << told;
    EXPECT_EQ(LoggedCount(told, "failed login from"), kAddresses + 1);
    EXPECT_EQ(LoggedCount(told, "not decoded"), kAddresses);
    // The program reads the real clock: the minute is waited for.
    while (NowMs() - firstAt < RatedLog::kPeriodMs + 1000) ::usleep(200000);
    added[1] = burst(&took[1]);
    // Signed: a log that rolled shows as shrunk.
    std::printf("[ figures  ] %d junk datagrams and %d wrong logins from as many addresses: "
                "%lld bytes added in %lld ms, a minute later %lld bytes in %lld ms\n",
                kAddresses, kAddresses, static_cast<long long>(added[0]), took[0],
                static_cast<long long>(added[1]), took[1]);
    EXPECT_LE(added[0], 4096u) << server.Log();
    EXPECT_LE(added[1], 4096u) << server.Log();
    EXPECT_NE(server.Log().find(earlier + "\n"), std::string::npos) << server.Log();

    // What was held back is told as the server ends: no count is lost.
    ASSERT_EQ(server.Quit(), 0);
    std::string log = server.Log();
    EXPECT_NE(log.find(earlier + "\n"), std::string::npos);
    EXPECT_EQ(LoggedCount(log, "not decoded"), 2 * kAddresses) << log;
    EXPECT_EQ(LoggedCount(log, "failed login from"), 2 * kAddresses + 1) << log;
}

// The server's own loop on the clock seam: after wrong logins, then junk
// datagrams, from many addresses, then undecodable requests from a
// logged-in client, ten seconds apart, a loop with nothing else to do wakes
// when each count is due and tells it, rather than sleeping on until the
// next line.
TEST(FloodLogTest, TheServersLoopWakesWhenACountIsDueAndTellsIt) {
    TempProductDir dir;
    ScopedFakeClock clock;
    ErrorLogger logger;
    logger.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str());
    MonitorServer::Options options;
    options.tcp = options.discovery = true;
    options.passwordHash = HashOf(kPassword, kSalt);
    MonitorServer server(options);
    ASSERT_EQ(server.GetStatus(), 0);
    // Turns of the loop that let no test time pass, until the client has a
    // frame ("" after many).
    auto pump = [&](RawClient& c) {
        for (int i = 0; i < 200; ++i) {
            server.ServeOnce(0, -1);
            std::string frame = c.ReadFrame(2);
            if (!frame.empty()) return frame;
        }
        return std::string();
    };
    // Turns likewise until the log holds the line so many times (at most
    // for a few real seconds).
    auto turnsUntil = [&](const std::string& text, size_t lines) {
        for (int i = 0; i < 2000 && LinesWith(dir.Read("pelorin.err"), text).size() < lines; ++i) {
            server.ServeOnce(0, -1);
            ::usleep(2000);
        }
    };
    constexpr int kHosts = 12;
    constexpr long kApartMs = 10000;
    RawClient honest("127.0.0.5", kDataPort);
    ASSERT_TRUE(honest.Send(SignOnPacket()));
    std::string nonce = NonceOf(pump(honest));
    GcipProtocol gcip;
    std::string message;
    SecretText digest;
    ASSERT_EQ(LoginBuildProof(&gcip, nonce, options.passwordHash, &message, &digest), 0);
    ASSERT_TRUE(honest.Send(SecurePacket(message.c_str(), digest.Get().c_str()).GetPacket()));
    SecurePacket granted(pump(honest).c_str());
    ASSERT_TRUE(granted.GetMessage() && LoginDigestMatches(granted.GetMessage(), nonce, LoginGrantWord(), granted));

    const long long logins = clock.clock.NowMs();
    const std::string proof = LoginText(login::ClientChallenge, "1000000000");
    for (int n = 0; n < kHosts; ++n) {
        RawClient c(Address(n), kDataPort);
        ASSERT_TRUE(c.Send(SignOnPacket()));
        std::string nonce = NonceOf(pump(c));
        ASSERT_FALSE(nonce.empty()) << Address(n);
        ASSERT_TRUE(c.Send(SecurePacket(proof.c_str(), std::string(16, 'x').c_str()).GetPacket()));
        EXPECT_FALSE(pump(c).empty()) << Address(n);
    }
    ASSERT_EQ(clock.clock.NowMs(), logins) << "no test time passed during the flood";

    clock.clock.AdvanceMs(kApartMs);
    const long long queries = clock.clock.NowMs();
    struct sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kDiscoveryPort);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    for (int n = 0; n < kHosts; ++n) {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in from {};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, Address(n).c_str(), &from.sin_addr);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        EXPECT_EQ(::sendto(fd, "010garbage", 10, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 10);
        ::close(fd);
    }
    turnsUntil("discovery query from", RatedLog::kLinesPerKind);
    for (int i = 0; i < 20; ++i) server.ServeOnce(0, -1);
    ASSERT_EQ(clock.clock.NowMs(), queries);

    clock.clock.AdvanceMs(kApartMs);
    const long long requests = clock.clock.NowMs();
    // In one send, so all three arrive together.
    ASSERT_TRUE(honest.Send("010garbage010garbage010garbage"));
    turnsUntil("request from 127.0.0.5 not decoded", 1);
    for (int i = 0; i < 2000 && server.Core().LogDueAt() < 0; ++i) {
        server.ServeOnce(0, -1);
        ::usleep(1000);
    }
    server.ServeOnce(0, -1);
    ASSERT_EQ(clock.clock.NowMs(), requests);
    const std::string flooded = dir.Read("pelorin.err");
    EXPECT_EQ(LinesWith(flooded, "failed login from").size(), static_cast<size_t>(RatedLog::kLinesPerKind)) << flooded;
    EXPECT_EQ(LinesWith(flooded, "discovery query from").size(), static_cast<size_t>(RatedLog::kLinesPerKind));
    EXPECT_EQ(LinesWith(flooded, "request from 127.0.0.5 not decoded").size(), 1u);
    EXPECT_TRUE(LinesWith(flooded, "held back").empty());

    // Nothing comes any more: each turn may sleep as long as the loop lets
    // it, up to ten minutes. Each count is told the moment it is due.
    const int kHeld = kHosts - RatedLog::kLinesPerKind;
    struct Due {
        std::string count;
        long long due;
        long long toldAt;
    } dues[] = {
        {HeldBackSince(logins) + std::to_string(kHeld) + " lines from " + std::to_string(kHeld) +
             " senders; the last of them: Server: failed login from " + Address(kHosts - 1),
         logins + RatedLog::kPeriodMs, -1},
        {HeldBackSince(queries) + std::to_string(kHeld) + " lines from " + std::to_string(kHeld) +
             " senders; the last of them: Server: discovery query from " + Address(kHosts - 1) + " not decoded",
         queries + RatedLog::kPeriodMs, -1},
        {HeldBackSince(requests) + "2 lines from 1 sender; the last of them: Server: request from 127.0.0.5 not decoded",
         requests + RatedLog::kPeriodMs, -1},
    };
    for (int turn = 0; turn < 50; ++turn) {
        server.ServeOnce(10 * RatedLog::kPeriodMs, -1);
        const std::string log = dir.Read("pelorin.err");
        bool all = true;
        for (Due& d : dues) {
            if (d.toldAt < 0 && !LinesWith(log, d.count).empty()) d.toldAt = clock.clock.NowMs();
            all = all && d.toldAt >= 0;
        }
        if (all) break;
    }
    for (const Due& d : dues) EXPECT_EQ(d.toldAt, d.due) << d.count << "\n" << dir.Read("pelorin.err");
    EXPECT_EQ(LinesWith(dir.Read("pelorin.err"), "held back since").size(), 3u) << dir.Read("pelorin.err");
}

// The pipe server's loop on the clock seam: what its log holds (junk in a
// listen pipe here) is told when due, though nothing else comes.
class PipeLogDueTest : public PipeClientsServerTest {};

TEST_F(PipeLogDueTest, ThePipeServersLoopWakesWhenACountIsDueAndTellsIt) {
    MakeServer();
    const long long start = fake_.clock.NowMs();
    for (int i = 0; i < 2; ++i) {
        int fd = ::open(Pipe("pub_dlisten").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_EQ(::write(fd, "junk", 5), 5);
        ::close(fd);
        server_->Poll(0);
        fake_.clock.AdvanceMs(PipeServer::kFloodPauseMs);
    }
    EXPECT_EQ(LogLines("refused client pipe paths"), 1);
    for (int turn = 0; turn < 50 && LogLines("held back since") == 0; ++turn)
        server_->Poll(10 * RatedLog::kPeriodMs);
    EXPECT_EQ(fake_.clock.NowMs(), start + RatedLog::kPeriodMs) << "the loop woke when the count was due";
    EXPECT_EQ(LogLines(HeldBackSince(start) + "1 line from 1 sender; the last of them: Server: refused client pipe paths"), 1);
}

// The library's pipe listener: each Accept is a turn of its owner's loop,
// and tells a count of refusals that is due, though no refusal comes.
TEST_F(PipeLogDueTest, TheListenersTurnTellsACountThatIsDue) {
    FifoListener listener;
    ASSERT_EQ(listener.GetStatus(), 0);
    const long long start = fake_.clock.NowMs();
    for (int i = 0; i < 3; ++i) {
        Fifo data(Pipe("pub_dlisten").c_str(), 0666), alert(Pipe("pub_alisten").c_str(), 0666);
        ASSERT_GE(data.Open(), 0);
        ASSERT_GE(alert.Open(), 0);
        ASSERT_EQ(data.Write("/etc/passwd"), 0);
        ASSERT_EQ(alert.Write((dir.TmpPath() + "/a_client.5").c_str()), 0);
        EXPECT_EQ(listener.Accept(), nullptr);
    }
    EXPECT_EQ(LogLines("refused client pipe paths"), 1);
    fake_.clock.AdvanceMs(start + RatedLog::kPeriodMs - fake_.clock.NowMs());
    EXPECT_EQ(listener.Accept(), nullptr);
    EXPECT_EQ(LogLines(HeldBackSince(start) + "2 lines from 1 sender; the last of them: Server: refused client pipe paths"), 1);
}

// A client's alert loop: each pass tells a count of dropped alerts that is
// due, though no other alert is dropped.
TEST(AlertLoopLogTest, APassOfTheAlertLoopTellsACountThatIsDue) {
    TempProductDir dir;
    ScopedFakeClock clock;
    ErrorLogger logger;
    logger.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str());
    linktest::FakeOwner owner;
    linktest::TestDevice device(&owner);
    AlertLoop loop(&device);
    const long long start = clock.clock.NowMs();
    const std::string junk = std::string("012|zzzzzzzz") + '\0';
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loop.Dispatch(junk.data(), static_cast<int>(junk.size())), 0);
    EXPECT_EQ(LinesWith(dir.Read("pelorin.err"), "Alert dropped").size(), 1u);
    clock.clock.AdvanceMs(RatedLog::kPeriodMs);
    loop.Run();
    EXPECT_EQ(LinesWith(dir.Read("pelorin.err"),
                        HeldBackSince(start) + "2 lines from 1 sender; the last of them: Alert dropped: not a GCIP message")
                  .size(),
              1u)
        << dir.Read("pelorin.err");
}

} // namespace
