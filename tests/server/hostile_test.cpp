// pelorin-server as a hostile client meets it: the real program in a private
// network namespace, raw connections from many loopback addresses, the login
// made by hand, stalled and cut frames, floods of connections under a low
// descriptor limit, and a pipe directory that others share.
#include "comm/transport/fifoclient.h"
#include "comm/transport/fifonames.h"
#include "foundation/ratedlog.h"
#include "tests/server/hostile_peer.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace {

using namespace hostile;

// A distinct loopback address for the n-th host of a test.
std::string Host(int block, int n) {
    return "127." + std::to_string(block) + "." + std::to_string(n / 250) + "." +
           std::to_string(n % 250 + 2);
}

int FirstZero(const std::string& text) {
    QorMD5 md5(text.c_str());
    for (int i = 0; i < QorMD5::DigestSize; ++i)
        if (md5.GetDigest()[i] == '\0') return i;
    return -1;
}

class ProgramTest : public ::testing::Test {
protected:
    TempProductDir dir;
    std::string hash = HashOf(kPassword, kSalt);
};

TEST_F(ProgramTest, EmptyCutAndOneByteOffProofsNeverLogInAndAThousandHonestLoginsAllPass) {
    ServerChild server(dir, {"--tcp"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    const std::string proof = LoginText(login::ClientChallenge, "1000000000");

    // The attack as it was found: sign on again and again until the
    // expected digest starts with a zero byte (the test knows the hash, so
    // it sees when), then send the digest up to that zero byte: empty.
    int host = 0, cutTried = 0;
    for (int tries = 0; tries < 20000 && cutTried < 4; ++tries) {
        RawClient c(Host(10, host++), kDataPort);
        ASSERT_TRUE(c.Connected());
        std::string nonce = SignOn(c);
        ASSERT_FALSE(nonce.empty()) << "try " << tries;
        int zeroAt = FirstZero(proof + nonce + hash);
        if (zeroAt < 0 || zeroAt > 1) continue; // leaves without a proof: no failed login
        std::string expected(QorMD5((proof + nonce + hash).c_str()).GetDigest());
        EXPECT_EQ(Prove(c, nonce, proof, expected), Verdict::Refused)
            << "cut at " << zeroAt << ", nonce " << nonce;
        ++cutTried;
    }
    EXPECT_EQ(cutTried, 4);

    // Cut, one-byte-off and over-long proofs, each against the nonce of a
    // connection (and host) of its own whose digest has no zero byte.
    struct Forgery {
        int cut;     // bytes kept of the whole digest (16: all)
        int off;     // byte changed, or -1
        bool longer; // one byte more
    };
    std::vector<Forgery> forgeries;
    for (int cut = 0; cut < 16; ++cut)
        forgeries.push_back({cut, -1, false});
    for (int off = 0; off < 16; ++off)
        forgeries.push_back({16, off, false});
    forgeries.push_back({16, -1, true});
    for (const Forgery& f : forgeries) {
        for (;;) {
            RawClient c(Host(10, host++), kDataPort);
            std::string nonce = SignOn(c);
            ASSERT_FALSE(nonce.empty());
            if (FirstZero(proof + nonce + hash) >= 0) continue;
            std::string attempt(QorMD5((proof + nonce + hash).c_str()).GetDigest(),
                                static_cast<size_t>(f.cut));
            if (f.off >= 0) {
                char& b = attempt[static_cast<size_t>(f.off)];
                b = static_cast<char>(b ^ ((b ^ 1) == 0 ? 2 : 1));
            }
            if (f.longer) attempt += "!";
            EXPECT_EQ(Prove(c, nonce, proof, attempt), Verdict::Refused)
                << "cut " << f.cut << " off " << f.off << " longer " << f.longer;
            break;
        }
    }

    // A thousand honest logins in a row, each on a new connection.
    long long start = NowMs();
    int granted = 0;
    for (int i = 0; i < 1000; ++i) {
        RawClient c("127.0.0.1", kDataPort);
        Verdict v = HonestLogin(c, hash);
        ASSERT_EQ(v, Verdict::Granted) << "login " << i;
        ++granted;
    }
    EXPECT_EQ(granted, 1000);
    std::printf("[ figures  ] 1000 honest logins against the program: %lld ms\n", NowMs() - start);
    // Every refusal was a failed login of its own host: a few are told on
    // their own, the rest in a count, which the server tells as it ends.
    EXPECT_LE(server.LogLines("failed login from 127.10."), RatedLog::kLinesPerKind);
    ASSERT_EQ(server.Quit(), 0);
    EXPECT_EQ(LoggedCount(server.Log(), "failed login from 127.10."),
              cutTried + static_cast<int>(forgeries.size()))
        << server.Log();
}

// After a wrong password the server held the host's next answer until its
// wait was over (16 s after five), past the client's 9 s wait, so the right
// password read "invalid". A proof that comes before the wait is over is now
// refused at once with the seconds left, unchecked (the right password gets
// no grant) and uncounted; other hosts are served meanwhile; after the wait
// the host's proofs are checked again.
TEST_F(ProgramTest, AHostsProofBeforeItsWaitIsOverIsRefusedAtOnceWithTheSecondsLeft) {
    ServerChild server(dir, {"--tcp"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    const std::string proof = LoginText(login::ClientChallenge, "1000000000");
    const std::string bad(16, 'x');
    const std::string attacker = "127.1.0.2";
    // The right password's proof, and the wait its answer names (0: none).
    auto rightProof = [&](RawClient& c, long long* tookMs) {
        std::string nonce = SignOn(c);
        GcipProtocol gcip;
        std::string message;
        SecretText digest;
        EXPECT_EQ(LoginBuildProof(&gcip, nonce, hash, &message, &digest), 0);
        long long sent = NowMs();
        c.Send(SecurePacket(message.c_str(), digest.c_str()).GetPacket());
        SecurePacket answer(c.ReadFrame(5000).c_str());
        *tookMs = NowMs() - sent;
        long seconds = 0;
        EXPECT_FALSE(answer.GetMessage() && LoginDigestMatches(answer.GetMessage(), nonce, LoginGrantWord(), answer))
            << "granted during the wait";
        return LoginReadWait(&gcip, answer, nonce, &seconds) == 0 ? seconds : 0L;
    };

    long long failedAt = NowMs();
    {
        RawClient first(attacker, kDataPort);
        std::string nonce = SignOn(first);
        ASSERT_EQ(Prove(first, nonce, proof, bad), Verdict::Refused);
    }
    long long took[2] = {0, 0};
    {
        RawClient again(attacker, kDataPort);
        RawClient other(Host(1, 10), kDataPort);
        ASSERT_EQ(HonestLogin(other, hash), Verdict::Granted);
        EXPECT_EQ(rightProof(again, &took[0]), 1);
        EXPECT_NE(GetLinkState(other).find("207~"), std::string::npos);
    }
    // The wait over, a wrong proof is checked and counted again: now 2 s.
    while (NowMs() - failedAt < 1100) ::usleep(20000);
    {
        RawClient third(attacker, kDataPort);
        std::string nonce = SignOn(third);
        ASSERT_EQ(Prove(third, nonce, proof, bad), Verdict::Refused);
    }
    {
        RawClient fourth(attacker, kDataPort);
        EXPECT_EQ(rightProof(fourth, &took[1]), 2);
    }
    std::printf("[ figures  ] proofs during the wait answered after %lld ms and %lld ms\n", took[0], took[1]);
    // Each checked failure logged once, with the host; the proof never.
    EXPECT_EQ(server.LogLines("failed login from " + attacker), 2);
    EXPECT_EQ(server.LogLines(bad), 0);
}

TEST_F(ProgramTest, StalledCutAndGarbageFramesHoldUpNoOtherClientNorDiscovery) {
    ServerChild server(dir, {"--tcp", "--discovery"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    // Ten connections that begin a frame and stall.
    std::vector<std::unique_ptr<RawClient>> stalled;
    for (int i = 0; i < 10; ++i) {
        stalled.push_back(std::make_unique<RawClient>(Host(2, i), kDataPort));
        ASSERT_TRUE(stalled.back()->Send("05"));
    }
    // Each would have held the loop 2 s: another client is still served at
    // once, and discovery answers.
    RawClient c("127.0.0.1", kDataPort);
    long long start = NowMs();
    ASSERT_EQ(HonestLogin(c, hash, 3000), Verdict::Granted);
    EXPECT_NE(GetLinkState(c, 3000).find("207~"), std::string::npos);
    EXPECT_FALSE(Discover("127.0.0.1", 3000).empty());
    std::printf("[ figures  ] login, request and discovery beside 10 stalled frames: %lld ms\n",
                NowMs() - start);

    // A request cut into pieces that come apart is answered when whole.
    const std::string request = "026|1|vantix|0|6|0|0|207~|";
    ASSERT_TRUE(c.Send(request.substr(0, 2)));
    usleep(200000);
    ASSERT_TRUE(c.Send(request.substr(2, 10)));
    usleep(200000);
    ASSERT_TRUE(c.Send(request.substr(12)));
    EXPECT_NE(c.ReadFrame(3000).find("207~"), std::string::npos);
    // Two requests in one send get two replies.
    ASSERT_TRUE(c.Send(request + request));
    EXPECT_NE(c.ReadFrame(3000).find("207~"), std::string::npos);
    EXPECT_NE(c.ReadFrame(3000).find("207~"), std::string::npos);
    // A whole frame of garbage gets no answer and the next request still
    // does.
    ASSERT_TRUE(c.Send("010garbage"));
    ASSERT_TRUE(c.Send(request));
    EXPECT_NE(c.ReadFrame(3000).find("207~"), std::string::npos);

    // Frames no client sends end their connection (before login too).
    for (const char* junk : {"xyz", "002", "\x01\x02\x03", "999"}) {
        RawClient j(Host(2, 50), kDataPort);
        ASSERT_TRUE(j.Send(junk));
        if (std::string(junk) == "999") {
            ASSERT_TRUE(j.Send(std::string(996, 'j'))); // a whole frame, no login
        }
        EXPECT_TRUE(j.ClosedWithin(3000)) << junk;
    }
    // The stalled ones are still held (their login deadline is far), and
    // the server still serves.
    EXPECT_EQ(server.Command("state onbattery"), "ok");
    EXPECT_NE(GetLinkState(c, 3000).find("207~"), std::string::npos);
}

TEST_F(ProgramTest, AClientThatStopsReadingHoldsUpNoOtherAndLosesNoReply) {
    ServerChild server(dir, {"--tcp"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    RawClient greedy("127.0.0.2", kDataPort);
    ASSERT_EQ(HonestLogin(greedy, hash), Verdict::Granted);
    RawClient other("127.0.0.3", kDataPort);
    ASSERT_EQ(HonestLogin(other, hash), Verdict::Granted);

    // Requests by the thousand, replies not read, until the server stops
    // taking more (its replies wait in the connection's own output).
    const std::string request = "026|1|vantix|0|6|0|0|207~|";
    std::string burst;
    for (int i = 0; i < 2000; ++i) burst += request;
    long long start = NowMs(), slowest = 0, refusedSince = -1;
    size_t sent = 0;
    while (NowMs() - start < 20000 && (refusedSince < 0 || NowMs() - refusedSince < 500)) {
        size_t offset = sent % burst.size();
        ssize_t n = ::send(greedy.Fd(), burst.data() + offset, burst.size() - offset, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            refusedSince = -1;
        } else {
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << "the server closed the connection";
            if (refusedSince < 0) refusedSince = NowMs();
            usleep(20000);
        }
        // The other client is answered all the while.
        long long asked = NowMs();
        ASSERT_NE(GetLinkState(other, 3000).find("207~"), std::string::npos);
        if (NowMs() - asked > slowest) slowest = NowMs() - asked;
    }
    // Each whole request sent gets its reply once the client reads (a last
    // one that send cut short waits for its rest).
    size_t requests = sent / request.size();
    size_t replies = 0;
    while (!greedy.ReadFrame(2000).empty()) ++replies;
    EXPECT_EQ(replies, requests);
    std::printf("[ figures  ] %zu requests sent before the server stopped reading (%zu bytes), all %zu replies "
                "delivered; slowest reply to another client meanwhile %lld ms\n",
                requests, sent, replies, slowest);
}

TEST_F(ProgramTest, ThousandsOfConnectionsUnderALowDescriptorLimitAreServedOrRefusedNeverLeaked) {
    // The server's limit is 1600 descriptors and its first 1100 are taken,
    // so all it opens is numbered above 1024.
    ServerChild server(dir, {"--tcp"}, 1600, 1100);
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    // This process holds every connection of the flood: as many as its own
    // limit allows, up to 3000.
    struct rlimit own;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_cur < 3300) {
        own.rlim_cur = own.rlim_max < 3300 ? own.rlim_max : 3300;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
    }
    const int floodSize = own.rlim_cur >= 3300 ? 3000 : static_cast<int>(own.rlim_cur) - 300;
    ASSERT_GT(floodSize, 1000) << "too few descriptors for a flood";

    {
        RawClient c("127.0.0.1", kDataPort);
        ASSERT_EQ(HonestLogin(c, hash, 3000), Verdict::Granted)
            << "descriptors above 1024 are not served";
    }
    usleep(200000);
    int baseline = FdCount(server.Pid());

    // 3000 connections from 100 hosts, 30 each, all left idle.
    long long start = NowMs();
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < floodSize; ++i) {
        flood.push_back(
            std::make_unique<RawClient>(Host(3, i % 100), i % 2 ? kAlertPort : kDataPort));
        ASSERT_TRUE(flood.back()->Connected()) << "connection " << i;
    }
    long long opened = NowMs() - start;
    usleep(300000);
    int during = FdCount(server.Pid());
    // A real client still gets in and is served.
    long long loginStart = NowMs();
    RawClient honest("127.0.0.1", kDataPort);
    ASSERT_EQ(HonestLogin(honest, hash, 5000), Verdict::Granted);
    EXPECT_NE(GetLinkState(honest, 3000).find("207~"), std::string::npos);
    long long loginMs = NowMs() - loginStart;
    EXPECT_LE(during, 1600);

    // The flood goes; every descriptor it took comes back.
    honest.Close();
    flood.clear();
    int after = -1;
    for (int i = 0; i < 50; ++i) {
        usleep(100000);
        after = FdCount(server.Pid());
        if (after <= baseline) break;
    }
    EXPECT_LE(after, baseline);
    std::printf("[ figures  ] %d connections opened in %lld ms; server descriptors: %d before, %d "
                "during, %d after "
                "(limit 1600, 1100 taken); honest login under the flood %lld ms\n",
                floodSize, opened, baseline, during, after, loginMs);

    // One host gets 32 connections; the 33rd and on are closed at once.
    std::vector<std::unique_ptr<RawClient>> one;
    for (int i = 0; i < 40; ++i)
        one.push_back(std::make_unique<RawClient>("127.4.0.2", kDataPort));
    auto countClosed = [&] {
        int n = 0;
        for (auto& c : one)
            if (c->ClosedWithin(1)) ++n;
        return n;
    };
    int closed = 0;
    for (int round = 0; round < 50 && closed < 8; ++round) {
        usleep(100000);
        closed = countClosed();
    }
    usleep(200000);
    closed = countClosed();
    EXPECT_EQ(closed, 8);
}

// The pipe front end in a directory others share.
class PipeDirectoryTest : public ProgramTest {
protected:
    std::string Tmp() const { return dir.TmpPath(); }
    std::string Pipe(const char* name) const { return Tmp() + "/" + name; }
    bool IsFifo(const std::string& path) const {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
    // A real pipe client in a child: attaches, sends one request and
    // expects its reply. Its exit status: 0 on success.
    int RunPipeClient() {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.Path().c_str()) != 0) _exit(20);
            FifoClientChannels ch;
            if (FifoClientAttach(&ch) != 0) _exit(1);
            int r = FifoClientConnect(&ch, [&] {
                if (ch.data->Write("026|1|vantix|0|6|0|0|207~|") != 0) return 2;
                char buffer[1024];
                int length = sizeof buffer;
                if (ch.data->Read(buffer, &length, 9000) != 0) return 3;
                std::string text = fifonames::TextOf(buffer, length);
                return text.find("207~") != std::string::npos ? 0 : 4;
            });
            _exit(r);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(PipeDirectoryTest, ADirectoryOthersMayWriteWithoutStickyBitIsRefusedAndTcpServesOn) {
    ASSERT_EQ(::chmod(Tmp().c_str(), 0777), 0);
    ServerChild server(dir, {"--tcp", "--pipes", "--discovery"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    EXPECT_EQ(server.LogLines("is writable by others and not sticky"), 1) << server.Log();
    EXPECT_FALSE(IsFifo(Pipe("pub_dlisten")));
    RawClient c("127.0.0.1", kDataPort);
    EXPECT_EQ(HonestLogin(c, hash), Verdict::Granted);
    EXPECT_FALSE(Discover("127.0.0.1", 3000).empty());
}

TEST_F(PipeDirectoryTest,
       PlantedLinksAreNeverFollowedAndAStickyDirectoryServesClientsWithTheirUid) {
    ASSERT_EQ(::chmod(Tmp().c_str(), 01777), 0);
    dir.Write("victim", "keep me\n");
    for (const char* name : {"pub_dlisten", "pub_alisten", "d_fifo", "a_fifo"})
        ASSERT_EQ(::symlink(dir.File("victim").c_str(), Pipe(name).c_str()), 0);
    ServerChild server(dir, {"--tcp", "--pipes", "--discovery"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine() << "\n" << server.Log();
    EXPECT_EQ(dir.Read("victim"), "keep me\n");
    for (const char* name : {"pub_dlisten", "pub_alisten", "d_fifo", "a_fifo"})
        EXPECT_TRUE(IsFifo(Pipe(name))) << name;

    // A client pipe that is a link to someone's file is refused, and the
    // file is left as it was.
    std::string link = Pipe("d_client.4242"), alertLink = Pipe("a_client.4242");
    ASSERT_EQ(::symlink(dir.File("victim").c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkfifo(alertLink.c_str(), 0600), 0);
    {
        int d = ::open(Pipe("pub_dlisten").c_str(), O_WRONLY | O_NONBLOCK);
        int a = ::open(Pipe("pub_alisten").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(d, 0);
        ASSERT_GE(a, 0);
        ASSERT_GT(write(d, link.c_str(), link.size() + 1), 0);
        ASSERT_GT(write(a, alertLink.c_str(), alertLink.size() + 1), 0);
        close(d);
        close(a);
    }
    RawClient c("127.0.0.1", kDataPort);
    EXPECT_EQ(HonestLogin(c, hash), Verdict::Granted);
    EXPECT_EQ(dir.Read("victim"), "keep me\n");
    EXPECT_GE(server.LogLines("refused client pipe"), 1) << server.Log();

    // A real local client attaches and is served; the log names the user
    // owning its pipes.
    EXPECT_EQ(RunPipeClient(), 0) << server.Log();
    EXPECT_EQ(server.LogLines("its pipes belong to uid " + std::to_string(getuid())), 1)
        << server.Log();
}

TEST_F(PipeDirectoryTest, AHalfDoneRendezvousHoldsUpNeitherTcpNorDiscoveryAndIsDroppedInTime) {
    ServerChild server(dir, {"--tcp", "--pipes", "--discovery"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    // A client that announces its pipes and never answers the greeting.
    std::string data = Pipe("d_client.777"), alert = Pipe("a_client.777");
    ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(alert.c_str(), 0600), 0);
    int keepData = ::open(data.c_str(), O_RDWR | O_NONBLOCK);
    int keepAlert = ::open(alert.c_str(), O_RDWR | O_NONBLOCK);
    int d = ::open(Pipe("pub_dlisten").c_str(), O_WRONLY | O_NONBLOCK);
    int a = ::open(Pipe("pub_alisten").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GT(write(d, data.c_str(), data.size() + 1), 0);
    usleep(100000);
    long long start = NowMs();
    // Only half announced, then all of it: neither holds the loop.
    RawClient c("127.0.0.1", kDataPort);
    EXPECT_EQ(HonestLogin(c, hash, 3000), Verdict::Granted);
    ASSERT_GT(write(a, alert.c_str(), alert.size() + 1), 0);
    usleep(100000);
    EXPECT_NE(GetLinkState(c, 3000).find("207~"), std::string::npos);
    EXPECT_FALSE(Discover("127.0.0.1", 3000).empty());
    std::printf(
        "[ figures  ] TCP login, request and discovery beside a half-done rendezvous: %lld ms\n",
        NowMs() - start);
    // It got its greeting and is dropped when its time is up.
    char greeting[80] = "";
    struct pollfd p {
        keepData, POLLIN, 0
    };
    ASSERT_GT(::poll(&p, 1, 3000), 0);
    ASSERT_GT(read(keepData, greeting, sizeof greeting - 1), 0);
    EXPECT_STREQ(greeting, "SERVER_CONNECTED");
    for (int i = 0; i < 100 && server.LogLines("Unable to verify dataConnection") == 0; ++i)
        usleep(100000);
    EXPECT_EQ(server.LogLines("Unable to verify dataConnection"), 1) << server.Log();
    close(d);
    close(a);
    close(keepData);
    close(keepAlert);
    // A real client is served after it.
    EXPECT_EQ(RunPipeClient(), 0) << server.Log();
}

// A request of kind 9 (a change of the users object) and the header's
// result of its reply; -1 when none came.
int ReplyResult(const std::string& reply) {
    size_t at = 0;
    for (int field = 0; field < 5 && at != std::string::npos; ++field) {
        at = reply.find('|', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos || reply.empty() ? -1 : std::atoi(reply.c_str() + at);
}

std::string UserChange(const std::string& name, std::initializer_list<std::pair<int, std::string>> values) {
    TransactionGroup group(txkind::Change);
    group.SetCommunity(GcipProtocol::kDefaultCommunity);
    auto* item = new TransactionItem(txkind::Change, 6101, "");
    item->AddAttribute(6001, name.c_str());
    for (const auto& v : values) item->AddAttribute(v.first, v.second.c_str());
    group.AddItem(item);
    std::string text;
    GcipProtocol codec;
    return codec.Encode(&group, text) == 0 ? text : std::string();
}

long RssKb(pid_t pid) {
    std::string status;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmRSS:", 6) == 0) status = line + 6;
        std::fclose(f);
    }
    return std::atol(status.c_str());
}

// Junk requests from a TCP peer and a pipe client are logged once for each
// sender: the flood rolls nothing out of the log, a line of another sender
// before or after it stays, and another client is answered all the while.
TEST_F(PipeDirectoryTest, JunkFloodsAreLoggedOnceForEachSenderAndHideNoOtherLine) {
    ServerChild server(dir, {"--tcp", "--pipes"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    const std::string request = "026|1|vantix|0|6|0|0|207~|";
    RawClient before("127.6.0.3", kDataPort), attacker("127.6.0.2", kDataPort), after("127.6.0.4", kDataPort);
    for (RawClient* c : {&before, &attacker, &after}) ASSERT_EQ(HonestLogin(*c, hash), Verdict::Granted);
    ASSERT_TRUE(before.Send("010garbage" + request));
    ASSERT_NE(before.ReadFrame(3000).find("207~"), std::string::npos);

    // 3000 junk frames from a TCP peer, while another client is served.
    std::string burst;
    for (int i = 0; i < 500; ++i) burst += "010garbage";
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(attacker.Send(burst));
        EXPECT_NE(GetLinkState(before, 3000).find("207~"), std::string::npos) << round;
    }
    ASSERT_TRUE(attacker.Send(request)); // answered once every junk frame before it was taken
    ASSERT_NE(attacker.ReadFrame(10000).find("207~"), std::string::npos);
    // 2000 junk texts from a pipe client, then a request of its own.
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.Path().c_str()) != 0) _exit(20);
        FifoClientChannels ch;
        if (FifoClientAttach(&ch) != 0) _exit(1);
        _exit(FifoClientConnect(&ch, [&] {
            for (int i = 0; i < 2000; ++i)
                if (ch.data->Write("010garbage") != 0) return 2;
            if (ch.data->Write(request.c_str()) != 0) return 3;
            char buffer[1024];
            int length = sizeof buffer;
            if (ch.data->Read(buffer, &length, 9000) != 0) return 4;
            return fifonames::TextOf(buffer, length).find("207~") != std::string::npos ? 0 : 5;
        }));
    }
    int status = -1;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(after.Send("010garbage" + request));
    ASSERT_NE(after.ReadFrame(3000).find("207~"), std::string::npos);

    for (const char* sender : {"127.6.0.3", "127.6.0.2", "127.6.0.4"})
        EXPECT_EQ(server.LogLines(std::string("request from ") + sender + " not decoded"), 1) << sender << "\n"
                                                                                             << server.Log();
    EXPECT_EQ(server.LogLines("not decoded"), 4) << server.Log(); // and one for the pipe client
    EXPECT_EQ(server.LogLines("Bad Transaction Group"), 4);
    std::printf("[ figures  ] 5000 junk requests from a TCP peer and a pipe client: log of %zu bytes\n",
                server.Log().size());
}

// Anyone may send discovery datagrams, from any address: junk is logged
// once for each sender, and queries are answered all the while.
TEST_F(ProgramTest, JunkDiscoveryDatagramsAreLoggedOnceForEachSender) {
    ServerChild server(dir, {"--discovery"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    auto send = [](const std::string& source, int times) {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in from {};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        struct sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(kDiscoveryPort);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        for (int i = 0; i < times; ++i) {
            ::sendto(fd, "010garbage", 10, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            if (i % 50 == 49) usleep(1000); // within what the socket holds
        }
        ::close(fd);
    };
    send("127.7.0.2", 1000);
    EXPECT_FALSE(Discover("127.7.0.4", 3000).empty());
    send("127.7.0.3", 1);
    EXPECT_FALSE(Discover("127.7.0.4", 3000).empty()); // the junk before it was taken
    EXPECT_EQ(server.LogLines("from 127.7.0.2 not decoded"), 1) << server.Log();
    EXPECT_EQ(server.LogLines("from 127.7.0.3 not decoded"), 1) << server.Log();
    EXPECT_EQ(server.LogLines("Bad Transaction Group"), 2);
}

// Names and values sent to fill the users object as far as the server lets
// them: the list stays whole in one reply, the next name and the values
// past one reply are refused, and the server's memory stays bounded.
TEST_F(ProgramTest, TheUsersObjectFillsToItsBoundAndNoFurther) {
    ServerChild server(dir, {"--tcp"});
    ASSERT_TRUE(server.Ready()) << server.FirstLine();
    RawClient c("127.0.0.1", kDataPort);
    ASSERT_EQ(HonestLogin(c, hash), Verdict::Granted);
    long rssBefore = RssKb(server.Pid());
    const std::string big(880, 'v');
    int names = 0, listRefused = 0, valuesKept = 0, valuesRefused = 0;
    for (int i = 0; i < 600 && listRefused == 0; ++i) {
        std::string name = "u" + std::to_string(i);
        ASSERT_TRUE(c.Send(UserChange(name, {})));
        int result = ReplyResult(c.ReadFrame(3000));
        if (result == rc::ListFull) {
            ++listRefused;
            break;
        }
        ASSERT_EQ(result, 0) << name;
        ++names;
        // Every setting of the user at its longest, until one is refused.
        for (int code = 6003; code < 6100; ++code) {
            if (code == 6004 || code == 6008 || code == 6011) continue;
            ASSERT_TRUE(c.Send(UserChange(name, {{code, big}})));
            int r = ReplyResult(c.ReadFrame(3000));
            if (r != 0) {
                EXPECT_EQ(r, rc::InvalidValue) << name << " " << code;
                ++valuesRefused;
                break;
            }
            ++valuesKept;
        }
    }
    EXPECT_EQ(listRefused, 1);
    EXPECT_EQ(valuesRefused, names);
    // The list still comes whole in one reply.
    ASSERT_TRUE(c.Send("028|1|vantix|0|7|0|0|10003~|"));
    std::string list = c.ReadFrame(3000);
    EXPECT_EQ(ReplyResult(list), 0) << list;
    EXPECT_NE(list.find(",u" + std::to_string(names - 1) + "|"), std::string::npos) << list;
    long rssAfter = RssKb(server.Pid());
    std::printf("[ figures  ] users object filled: %d names, %d values kept; server RSS %ld KB before, %ld KB "
                "after\n",
                names, valuesKept, rssBefore, rssAfter);
}

} // namespace
