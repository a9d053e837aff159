// Floods from many addresses against the server's error log: failed logins
// on the clock seam, and the real program in a private network namespace,
// sent junk datagrams and wrong logins from thousands of loopback addresses.
#include "foundation/errlogger.h"
#include "foundation/ratedlog.h"
#include "server/discoveryserver.h"
#include "server/loginthrottle.h"
#include "tests/server/hostile_peer.h"
#include "tests/support/fake_clock.h"

#include <cstdio>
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
        {2000, 1, 8, "from 127.9.7.251 (held back from at least 1024 senders: 1991 more like it since the last)"},
        {300, 3, 8, "from 127.9.1.51 (held back from 300 senders: 891 more like it since the last)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hosts) + " hosts failing " + std::to_string(c.failures) + " times");
        TempProductDir dir;
        ScopedFakeClock clock;
        ErrorLogger logger;
        logger.Set(ErrorLogger::kLogFile, dir.File("pelorin.err").c_str());
        {
            LoginThrottle throttle;
            for (int f = 0; f < c.failures; ++f) {
                for (int h = 0; h < c.hosts; ++h) {
                    ASSERT_EQ(throttle.WaitMs(Address(h)), 0);
                    throttle.Failed(Address(h));
                }
                clock.clock.AdvanceMs(1000LL << f);
            }
            ASSERT_LT(clock.clock.NowMs() - 1000000000000LL, RatedLog::kPeriodMs);
            EXPECT_EQ(LinesWith(dir.Read("pelorin.err"), "failed login from").size(), c.lines);
            clock.clock.AdvanceMs(RatedLog::kPeriodMs);
            throttle.Failed("10.0.0.1");
            std::vector<std::string> told = LinesWith(dir.Read("pelorin.err"), "held back");
            if (c.told.empty()) {
                EXPECT_TRUE(told.empty()) << told.front();
            } else {
                ASSERT_EQ(told.size(), 1u) << dir.Read("pelorin.err");
                EXPECT_NE(told[0].find("Server: failed login " + c.told), std::string::npos) << told[0];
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
    EXPECT_EQ(LoggedCount(log, "failed login from"), 2 * kAddresses) << log;
}

} // namespace
