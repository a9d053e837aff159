// The client link end to end, for real: the stand-in server program as a
// child process, the client's controller and device in this process, TCP on
// the loopback of a private network namespace, or the named pipes of a
// temporary directory.
#include "comm/link/cliendev.h"
#include "comm/link/unixclientcontroller.h"
#include "tests/comm/link_fixture.h"

#include <cstdlib>

namespace {

using namespace linktest;

constexpr int kStatusFlags = 210;
constexpr int kBatteryPacks = 1;
constexpr int kLastEvents = 5007;
constexpr int kSetting = 8001;

class TcpLinkTest : public LinkTest {
protected:
    // A server with the password's hash in its settings, and the client's
    // controller with discovery that has seen it.
    void StartBoth(const std::string& hash) {
        StartClient("yes", hash);
        server_ = std::make_unique<ServerProcess>(std::vector<std::string>{});
        ASSERT_TRUE(server_->Ready());
        controller_ = std::make_unique<UnixClientCommController>(nullptr);
        raw_ = controller_.get();
        ASSERT_TRUE(RunUntil([&] { return HasSalt(); }, 12000)) << "the server was never discovered";
    }
    void TearDown() override {
        controller_.reset();
        server_.reset();
        LinkTest::TearDown();
    }
    bool HasSalt() {
        std::unique_ptr<ServerList> list = controller_->GetServerList();
        return list && list->Count() > 0;
    }
    int Connect(const char* password) {
        if (password) controller_->Set(ClientCommController::kLoginPassword, password);
        return controller_->OpenConnection(ShortHost().c_str(), 0);
    }

    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<UnixClientCommController> controller_;
    ClientCommController* raw_ = nullptr;
};

TEST_F(TcpLinkTest, DiscoveryLoginPollingSetAlertServerLossAndReconnect) {
    StartBoth(HashOf(kPassword, kSalt));
    // Discovery advertised the salt of the settings' hash.
    controller_->Set(ClientCommController::kServerName, ShortHost().c_str());
    std::string salt;
    ASSERT_EQ(controller_->GetServerSalt(&salt), 0);
    EXPECT_EQ(salt, kSalt);

    Recorder watcher(&raw_);
    controller_->Register(kStatusFlags, &watcher);
    controller_->Register(kBatteryPacks, &watcher);
    controller_->Register(kLastEvents, &watcher);
    controller_->Register(207, &watcher);

    ASSERT_EQ(Connect(kPassword), 0);
    auto* device = dynamic_cast<ClientCommDevice*>(controller_->GetDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetLinkState(), CommDevice::kLinkNormal); // the probe read 302
    EXPECT_EQ(device->AlertsFramed(), 1);

    // Polling publishes the registered values through the controller.
    controller_->StartPolling();
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(kStatusFlags) > 0 && watcher.Count(kBatteryPacks) > 0; }, 8000));
    EXPECT_EQ(watcher.Last(kStatusFlags)->value, "0");

    // A Set reaches the server and a Get reads it back.
    EXPECT_EQ(controller_->Set(kSetting, "180"), 0);
    char value[64] = "";
    EXPECT_EQ(controller_->Get(kSetting, value, sizeof value), 0);
    EXPECT_STREQ(value, "180");

    // An alert arrives on the alert channel as an event.
    EXPECT_EQ(server_->Command("alert 5007 mains failed at noon"), "ok");
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(kLastEvents, "mains failed at noon") == 1; }, 5000));
    // A scripted state change is pushed too.
    EXPECT_EQ(server_->Command("state onbattery"), "ok");
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(kStatusFlags, "1") > 0; }, 5000));

    // The server dies on the next request, with the request unanswered.
    server_->Send("crash");
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(207, "381") > 0; }, 12000));
    EXPECT_EQ(server_->WaitExit(2000), 3);
    RunFor(2500);
    EXPECT_EQ(watcher.Count(207, "381"), 1);
    // The controller had closed the connection before it passed the loss on.
    EXPECT_TRUE(watcher.Last(207)->deviceGone);
    EXPECT_EQ(controller_->GetDevice(), nullptr);
    EXPECT_EQ(controller_->GetLinkLossTimer(), 0);

    // A new server: the same controller connects again and polling resumes
    // for everything watched.
    server_ = std::make_unique<ServerProcess>(std::vector<std::string>{"--tcp"});
    ASSERT_TRUE(server_->Ready());
    watcher.seen.clear();
    ASSERT_EQ(Connect(nullptr), 0);
    controller_->StartPolling();
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(kStatusFlags, "0") > 0; }, 8000));
}

// After a wrong password the server takes none from this host for a second:
// a login in that second, even with the right password, is told to wait
// (117, and how long) at once, never "invalid password"; after the wait the
// right password gets in.
TEST_F(TcpLinkTest, AWrongPasswordIsRefusedWith115ThenTheServerAsksToWaitThenTheRightOneWorks) {
    StartBoth(HashOf(kPassword, kSalt));
    EXPECT_EQ(Connect("not the password"), rc::DigestMismatch);
    EXPECT_EQ(controller_->GetResult(), rc::DigestMismatch);
    EXPECT_EQ(controller_->GetDevice(), nullptr);
    char wait[16] = "";
    EXPECT_EQ(controller_->Get(ClientCommController::kLoginWait, wait, sizeof wait), 0);
    EXPECT_STREQ(wait, "0");
    for (const char* password : {"", kPassword}) {
        EXPECT_EQ(Connect(password), rc::LoginDeferred);
        EXPECT_EQ(controller_->Get(ClientCommController::kLoginWait, wait, sizeof wait), 0);
        EXPECT_STREQ(wait, "1");
        EXPECT_EQ(controller_->GetDevice(), nullptr);
    }
    ClockSleepMs(1100);
    EXPECT_EQ(Connect(kPassword), 0);
    EXPECT_NE(controller_->GetDevice(), nullptr);
}

TEST_F(TcpLinkTest, AServerWithoutASaltGives116AndNothingIsSent) {
    StartBoth(std::string()); // no hash in the settings: no salt advertised
    EXPECT_EQ(Connect(kPassword), rc::NothingToSend);
    EXPECT_EQ(controller_->GetDevice(), nullptr);
    // A server name that discovery never saw has no salt either.
    EXPECT_EQ(controller_->OpenConnection("127.0.0.1", 0), rc::NothingToSend);
}

TEST_F(TcpLinkTest, AServerThatStopsAnsweringIsLostAfterTheReplyTimeout) {
    EXPECT_EQ(BaseClientCommDevice::ReplyTimeoutMs(), 9000); // the program's own wait
    StartBoth(HashOf(kPassword, kSalt));
    Recorder watcher(&raw_);
    controller_->Register(207, &watcher);
    ASSERT_EQ(Connect(kPassword), 0);
    ShortReplyWait wait(1500);
    EXPECT_EQ(server_->Command("mute"), "ok");
    char value[16] = "";
    long long start = ClockNowMs();
    EXPECT_EQ(controller_->Get(kStatusFlags, value, sizeof value), rc::DeviceBusy);
    EXPECT_GE(ClockNowMs() - start, 1500);
    // The loss is passed on only after the close, from the timer.
    EXPECT_EQ(watcher.Count(207, "381"), 0);
    EXPECT_NE(controller_->GetDevice(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(207, "381") == 1; }, 3000));
    EXPECT_EQ(controller_->GetDevice(), nullptr);
}

TEST_F(TcpLinkTest, AHundredConnectionsLeaveNoDescriptorBehind) {
    StartBoth(HashOf(kPassword, kSalt));
    controller_->Set(ClientCommController::kLoginPassword, kPassword);
    Recorder watcher;
    controller_->Register(kStatusFlags, &watcher);
    // One connection first, so whatever the process opens once (the
    // resolver, the error log) is open before counting starts.
    ASSERT_EQ(Connect(nullptr), 0);
    controller_->CloseConnection();
    int before = OpenFdCount();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(Connect(nullptr), 0) << "cycle " << i;
        if (i % 10 == 0) RunFor(40);
        ASSERT_EQ(controller_->CloseConnection(), 0);
    }
    // Failed opens leak nothing either: a refused password, then logins the
    // server refuses at once because the host must wait.
    ASSERT_EQ(Connect("wrong"), rc::DigestMismatch);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Connect("wrong"), rc::LoginDeferred);
    EXPECT_EQ(OpenFdCount(), before);
}

class PipeLinkTest : public LinkTest {
protected:
    void TearDown() override {
        controller_.reset();
        server_.reset();
        LinkTest::TearDown();
    }
    // The client's surroundings, a pipe server, and the client's controller
    // (not connected yet).
    void StartPipes() {
        StartClient("No");
        server_ = std::make_unique<ServerProcess>(std::vector<std::string>{"--pipes"});
        ASSERT_TRUE(server_->Ready());
        controller_ = std::make_unique<ClientCommController>(nullptr);
        raw_ = controller_.get();
    }
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<ClientCommController> controller_;
    ClientCommController* raw_ = nullptr;
};

TEST_F(PipeLinkTest, SignOnPollingSetAlertServerLossAndReconnectWithoutLogin) {
    ASSERT_NO_FATAL_FAILURE(StartPipes());
    Recorder watcher(&raw_);
    controller_->Register(kStatusFlags, &watcher);
    controller_->Register(kLastEvents, &watcher);
    controller_->Register(207, &watcher);

    int fdsBefore = OpenFdCount();
    ASSERT_EQ(controller_->OpenConnection(ShortHost().c_str(), 0), 0);
    auto* device = dynamic_cast<ClientCommDevice*>(controller_->GetDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->AlertsFramed(), 0);
    EXPECT_EQ(device->GetLinkState(), CommDevice::kLinkNormal);
    EXPECT_STREQ(device->GetNonce(), ""); // no login on the pipes

    controller_->StartPolling();
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(kStatusFlags, "0") > 0; }, 8000));
    EXPECT_EQ(controller_->Set(kSetting, "240"), 0);
    char value[64] = "";
    EXPECT_EQ(controller_->Get(kSetting, value, sizeof value), 0);
    EXPECT_STREQ(value, "240");

    EXPECT_EQ(server_->Command("alert 5007 pipe alert"), "ok");
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(kLastEvents, "pipe alert") == 1; }, 5000));

    {
        ShortReplyWait wait(2000); // the loss is found by the reply wait
        server_->Send("crash");
        ASSERT_TRUE(RunUntil([&] { return watcher.Count(207, "381") > 0; }, 15000));
    }
    RunFor(1500);
    EXPECT_EQ(watcher.Count(207, "381"), 1);
    EXPECT_TRUE(watcher.Last(207)->deviceGone);
    EXPECT_EQ(controller_->GetDevice(), nullptr);

    server_ = std::make_unique<ServerProcess>(std::vector<std::string>{"--pipes"});
    ASSERT_TRUE(server_->Ready());
    watcher.seen.clear();
    ASSERT_EQ(controller_->OpenConnection(ShortHost().c_str(), 0), 0);
    controller_->StartPolling();
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(kStatusFlags, "0") > 0; }, 8000));
    // Every pipe of both connections is closed with its device.
    controller_->CloseConnection();
    EXPECT_EQ(OpenFdCount(), fdsBefore);
}

} // namespace

namespace {

// A burst of alerts larger than the client's pipe holds, sent while the
// client's loop does not run, reaches it whole, in order, and its link stays.
TEST_F(PipeLinkTest, ABurstOfAlertsLargerThanItsPipeReachesTheClientWholeAndTheLinkStays) {
    ASSERT_NO_FATAL_FAILURE(StartPipes());
    Recorder watcher(&raw_);
    controller_->Register(kLastEvents, &watcher);
    controller_->Register(207, &watcher);
    ASSERT_EQ(controller_->OpenConnection(ShortHost().c_str(), 0), 0);

    std::vector<std::string> burst;
    for (int i = 0; i < 400; ++i) {
        char head[16];
        std::snprintf(head, sizeof head, "burst %03d ", i);
        burst.push_back(head + std::string(290, 'e'));
        ASSERT_EQ(server_->Command("alert 5007 " + burst.back()), "ok") << i;
    }
    EXPECT_TRUE(RunUntil([&] { return watcher.Count(kLastEvents) >= 400; }, 15000))
        << watcher.Count(kLastEvents);
    std::vector<std::string> got;
    for (const auto& s : watcher.seen)
        if (s.code == kLastEvents) got.push_back(s.value);
    EXPECT_EQ(got, burst);
    EXPECT_EQ(watcher.Count(207, "381"), 0);
    EXPECT_NE(controller_->GetDevice(), nullptr);
}

// Two pipe clients on one host: each is answered on its own pipes. The
// older's answer never reaches the newer (which would put 210=0 back right
// after the alert said 210=1), and the older gets it.
TEST_F(PipeLinkTest, TheNewerOfTwoPipeClientsNeverPublishesTheOldersReplies) {
    StartClient("No");
    server_ = std::make_unique<ServerProcess>(std::vector<std::string>{"--pipes"});
    ASSERT_TRUE(server_->Ready());

    int toOlder[2], fromOlder[2];
    ASSERT_EQ(pipe2(toOlder, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromOlder, O_CLOEXEC), 0);
    fflush(stdout);
    fflush(stderr);
    pid_t older = fork();
    if (older == 0) {
        // The older client: its own process id, so its own pipes.
        ClientCommController client(nullptr);
        char c = client.OpenConnection(ShortHost().c_str(), 0) == 0 ? 'c' : 'f';
        (void)!write(fromOlder[1], &c, 1);
        if (c != 'c' || read(toOlder[0], &c, 1) != 1) _exit(100);
        char value[64] = "";
        // Asks for an item the newer does not poll.
        _exit(client.Get(kBatteryPacks, value, sizeof value));
    }
    close(toOlder[0]);
    close(fromOlder[1]);
    char c = 0;
    ASSERT_EQ(read(fromOlder[0], &c, 1), 1);
    ASSERT_EQ(c, 'c');

    controller_ = std::make_unique<ClientCommController>(nullptr);
    raw_ = controller_.get();
    Recorder watcher(&raw_);
    controller_->Register(kStatusFlags, &watcher);
    controller_->Register(207, &watcher);
    ASSERT_EQ(controller_->OpenConnection(ShortHost().c_str(), 0), 0);
    controller_->StartPolling();
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(kStatusFlags, "0") > 0; }, 8000));

    // The older asks just before the power fails.
    ASSERT_EQ(write(toOlder[1], "g", 1), 1);
    ClockSleepMs(500);
    EXPECT_EQ(server_->Command("state onbattery"), "ok");
    ASSERT_TRUE(RunUntil([&] { return watcher.Count(kStatusFlags, "1") >= 2; }, 10000));

    int values0 = 0;
    bool afterOne = false;
    for (const auto& s : watcher.seen) {
        if (s.code != kStatusFlags) continue;
        if (s.value == "1") afterOne = true;
        if (afterOne && s.value == "0") ++values0;
    }
    EXPECT_EQ(values0, 0) << "the older client's reply was published as the newer's";
    EXPECT_EQ(watcher.Count(207, "381"), 0);

    // The older is served as well.
    int status = 0;
    ASSERT_EQ(waitpid(older, &status, 0), older);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(toOlder[1]);
    close(fromOlder[0]);
}

} // namespace

namespace {

// Several pipe clients on one host, each a process of its own with the
// real client link, against the real server program.
// What one client asks again and again: an item with a value no other
// client's item has, so an answer meant for another shows.
struct Ask {
    int code;
    const char* value;
};
const Ask kAsks[] = {{4001, "pelorin.dat"}, {5002, "pelorin.log"}, {9014, "Tone"}};

class PipeClientsTest : public PipeLinkTest {
protected:
    struct Client {
        pid_t pid = -1;
        int to = -1, from = -1;
    };
    enum Verdict {
        kServed = 0,
        kNoConnection = 10,
        kWrongValue = 20,
        kFailedGet = 21,
        kTooFewAnswers = 22,
        kNoAlert = 23,
        kNoGo = 24,
    };
    static constexpr const char* kAlertText = "pipe alert for all";

    void TearDown() override {
        for (Client& c : clients_) Reap(c, SIGKILL);
        PipeLinkTest::TearDown();
    }

    // Starts one client: it connects (trying again when its rendezvous was
    // refused), says so, and waits for its orders: "g" asks for its item
    // for askMs while it polls, then waits for the alert; "q" leaves.
    // With mayReconnect a client whose link is lost connects again, as the
    // application does, and goes on asking.
    Client& Spawn(Ask ask, int askMs, bool mayReconnect = false) {
        int to[2], from[2];
        EXPECT_EQ(pipe2(to, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(from, O_CLOEXEC), 0);
        fflush(stdout);
        fflush(stderr);
        pid_t pid = fork();
        if (pid == 0) _exit(RunClient(ask, askMs, mayReconnect, to[0], from[1]));
        close(to[0]);
        close(from[1]);
        clients_.push_back(Client{pid, to[1], from[0]});
        return clients_.back();
    }
    // 'c' once the client is connected.
    char Hello(Client& c) {
        char got = 0;
        struct pollfd p {
            c.from, POLLIN, 0
        };
        if (::poll(&p, 1, 60000) <= 0 || read(c.from, &got, 1) != 1) return 0;
        return got;
    }
    void Order(Client& c, char order) { EXPECT_EQ(write(c.to, &order, 1), 1); }
    // Its verdict, or -1.
    int Reap(Client& c, int signal = 0) {
        if (c.pid <= 0) return -1;
        if (signal) kill(c.pid, signal);
        int status = 0;
        pid_t got = waitpid(c.pid, &status, 0);
        c.pid = -1;
        close(c.to);
        close(c.from);
        return got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int ServerLogLines(const std::string& text) {
        std::string log = ReadWholeFile(dir.File("pelorin.err"));
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    int RunClient(Ask ask, int askMs, bool mayReconnect, int orders, int report) {
        ClientCommController client(nullptr);
        ClientCommController* raw = &client;
        Recorder seen(&raw);
        client.Register(kLastEvents, &seen);
        client.Register(kStatusFlags, &seen);
        // A client that announced beside another in the same turn is not
        // greeted; it tries again.
        auto connect = [&] {
            int r = -1;
            for (int tries = 0; tries < 4 && r != 0; ++tries) r = client.OpenConnection(ShortHost().c_str(), 0);
            return r;
        };
        int r = connect();
        char c = r == 0 ? 'c' : 'f';
        (void)!write(report, &c, 1);
        if (r != 0) return kNoConnection;
        if (read(orders, &c, 1) != 1) return kNoGo;
        if (c == 'q') {
            client.CloseConnection();
            return kServed;
        }
        client.StartPolling();
        int asked = 0, wrong = 0, failed = 0, reconnects = 0;
        long long end = ClockNowMs() + askMs;
        while (ClockNowMs() < end) {
            char value[128] = "";
            int result = client.Get(ask.code, value, sizeof value);
            ++asked;
            if (result == rc::DeviceBusy && mayReconnect && reconnects < 2) {
                ++reconnects;
                client.CloseConnection();
                if (connect() != 0) return kNoConnection;
                client.StartPolling();
            } else if (result != 0)
                ++failed;
            else if (std::strcmp(value, ask.value) != 0)
                ++wrong;
            gProcessManager->Run();
            ClockSleepMs(2); // the machine is shared
        }
        bool alert = RunUntil([&] { return seen.Count(kLastEvents, kAlertText) > 0; }, 8000);
        std::printf("[ figures  ] pipe client %d: %d answers to its own requests, %d wrong, %d failed, "
                    "%d polled status values, %d reconnections\n",
                    static_cast<int>(getpid()), asked, wrong, failed, seen.Count(kStatusFlags), reconnects);
        fflush(stdout);
        if (wrong) return kWrongValue;
        if (failed) return kFailedGet;
        if (asked < 20 || seen.Count(kStatusFlags) == 0) return kTooFewAnswers;
        return alert ? kServed : kNoAlert;
    }

    void StartServer() {
        StartClient("No");
        server_ = std::make_unique<ServerProcess>(std::vector<std::string>{"--pipes"});
        ASSERT_TRUE(server_->Ready());
    }
    // Sends the alert once every client in the run is asking.
    void AlertWhileTheyAsk() {
        ClockSleepMs(1000);
        EXPECT_EQ(server_->Command("alert 5007 " + std::string(kAlertText)), "ok");
    }

    std::vector<Client> clients_;
};

// Each asks for an item of its own, hundreds of times in a few seconds (as
// much as many minutes of polling), while all poll: every answer is the
// client's own, none fails, and the alert reaches each.
TEST_F(PipeClientsTest, TwoClientsAskingAtOnceGetOnlyTheirOwnAnswersAndBothTheAlert) {
    StartServer();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Hello(Spawn(kAsks[i], 3000)), 'c');
    for (Client& c : clients_) Order(c, 'g');
    AlertWhileTheyAsk();
    for (Client& c : clients_) EXPECT_EQ(Reap(c), kServed);
    // Both of one user: its attach lines are rated.
    EXPECT_EQ(ServerLogLines("attached; its pipes belong to uid"), 1);
}

// Three that start together: all three opened the same request pipe, so
// only one is greeted; the others attach on their next tries, one after the
// other. (Should two still hold one request pipe, both lose their link and
// connect again: never is an answer another's.)
TEST_F(PipeClientsTest, ThreeClientsStartingTogetherAreAllServedEachWithItsOwnAnswers) {
    StartServer();
    for (int i = 0; i < 3; ++i) Spawn(kAsks[i], 3000, true);
    for (Client& c : clients_) ASSERT_EQ(Hello(c), 'c');
    for (Client& c : clients_) Order(c, 'g');
    AlertWhileTheyAsk();
    for (Client& c : clients_) EXPECT_EQ(Reap(c), kServed);
}

// One client leaves, another vanishes (killed: the system closes its
// pipes); both are dropped and the one that stays is served throughout.
TEST_F(PipeClientsTest, AClientLeavingOrVanishingIsDroppedAndDisturbsNoOther) {
    StartServer();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Hello(Spawn(kAsks[i], 4000)), 'c');
    Client& stays = clients_[0];
    Client& leaves = clients_[1];
    Client& vanishes = clients_[2];
    Order(stays, 'g');
    Order(vanishes, 'g');
    ClockSleepMs(500);
    Order(leaves, 'q');
    EXPECT_EQ(Reap(leaves), kServed);
    ClockSleepMs(500);
    Reap(vanishes, SIGKILL);
    // A client killed while it is answered may be found gone at one of its
    // pipes before the server sees them all closed: dropped either way. Both
    // are of one user, whose leave lines are rated: the first is written.
    for (int i = 0; i < 100 && ServerLogLines("dropped: its") < 1; ++i)
        ClockSleepMs(50);
    ClockSleepMs(200);
    EXPECT_EQ(ServerLogLines("dropped: its"), 1)
        << ReadWholeFile(dir.File("pelorin.err"));
    // The alert goes to the one client left.
    EXPECT_EQ(server_->Command("alert 5007 " + std::string(kAlertText)), "ok");
    EXPECT_EQ(Reap(stays), kServed);
}

} // namespace
