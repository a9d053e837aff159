// xpelorin end to end: the application on the Motif backend under a private
// Xvfb against the stand-in server program, a child in the test's private
// network namespace. What the windows show is read back through the kit's
// driver; what the server received is read from its request trace.
#include "client/app/clientapp.h"
#include "client/app/frontend.h"
#include "client/app/mainwindowlink.h"
#include "client/windows/bargraphstatuswindow.h"
#include "client/windows/bridgewindow.h"
#include "client/windows/messagecenterwindow.h"
#include "client/windows/qorbargraphwindow.h"
#include "client/windows/qorstatusfield.h"
#include "client/windows/serverstatuswindow.h"
#include "comm/link/clientcontroller.h"
#include "comm/protocols/gcip.h"
#include "comm/transport/fifoclient.h"
#include "comm/transport/fifonames.h"
#include "comm/transport/fifopair.h"
#include "kit/kitdriver.h"
#include "tests/client/app_e2e.h"
#include "tests/comm/link_fixture.h"

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>

#ifndef CLIENT_SCREENSHOT_DIR
#error "CLIENT_SCREENSHOT_DIR must name where screenshots go"
#endif

using namespace linktest;

namespace {

using namespace appe2e;

// The main window's panes, when it has them, show the text.
bool PanesShow(const std::string& text) {
    if (kitdrv::Children(Main()).empty()) return true;
    return Shown().find(text) != std::string::npos;
}

// What the status line's value shows now.
std::string StatusText() {
    BridgeWindow* main = Fe() ? Fe()->GetMainWindow() : nullptr;
    QorStatusField* field = main && main->GetServerPane() ? main->GetServerPane()->GetStatusField() : nullptr;
    return field && field->GetValueText() ? field->GetValueText() : "<no field>";
}

// The lines the message pane shows now, each after the event log's id
// column.
std::vector<std::string> PaneLines() {
    BridgeWindow* main = Fe() ? Fe()->GetMainWindow() : nullptr;
    MessageCenterWindow* pane = main ? main->GetMessagePane() : nullptr;
    std::vector<std::string> lines;
    if (!pane) return lines;
    for (const std::string& t : kitdrv::ShownTexts(pane->GetWindow()))
        if (!t.empty()) lines.push_back(t);
    return lines;
}

// The pane's lines end with these event texts, in this order.
bool PaneEndsWith(const std::vector<std::string>& texts) {
    std::vector<std::string> lines = PaneLines();
    if (lines.size() != texts.size()) return false;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() < texts[i].size() || line.compare(line.size() - texts[i].size(), std::string::npos, texts[i]) != 0)
            return false;
    }
    return true;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += "[" + l + "]";
    return all;
}

void Shot(const std::string& name) {
    mkdir(CLIENT_SCREENSHOT_DIR, 0755);
    std::string path = std::string(CLIENT_SCREENSHOT_DIR) + "/xpelorin-" + name + ".png";
    EXPECT_TRUE(kitdrv::Screenshot(Main(), path)) << path;
}

// The chooser picks its first server; the password follows.
void ChooseFirstServer() {
    kitdrv::OnDialog(7, [](WINDOW dlg) {
        WINDOW list = xvt_win_get_ctl(dlg, 3);
        ASSERT_GT(kitdrv::ShownCount(list), 0) << "no server found";
        kitdrv::ListClick(list, 0);
        kitdrv::Click(xvt_win_get_ctl(dlg, 1));
    });
    kitdrv::OnDialog(20, [](WINDOW dlg) {
        kitdrv::Type(xvt_win_get_ctl(dlg, 3), kPassword);
        kitdrv::Click(xvt_win_get_ctl(dlg, 1));
    });
}

} // namespace

class XpelorinE2E : public ::testing::Test {
protected:
    void SetUp() override {
        char old[PATH_MAX];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        oldCwd_ = old;
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        kitdrv::Reset();
    }
    void TearDown() override {
        server_.reset();
        delete gProcessManager;
        gProcessManager = nullptr;
        if (!oldCwd_.empty()) (void)!chdir(oldCwd_.c_str());
    }
    void Settings(const char* useTcp) {
        dir.Write("pelorin.ini", std::string("[ Network ]\n UseTCP = ") + useTcp + "\n[ Server ]\n PasswordHash = " +
                                     HashOf(kPassword, kSalt) + "\n[ ErrorLogging ]\n ErrorLogName = " +
                                     dir.File("pelorin.err") + "\n");
    }
    void StartServer(std::vector<std::string> args) {
        args.push_back("--trace");
        args.push_back(dir.File("requests.trace"));
        args_ = args;
        server_ = std::make_unique<ServerProcess>(args);
        ASSERT_TRUE(server_->Ready());
    }
    void RestartServer() { server_ = std::make_unique<ServerProcess>(args_); }
    std::string Trace() const { return ReadWholeFile(dir.File("requests.trace")); }
    void Run() {
        static char arg0[] = "xpelorin";
        static char* argv[] = {arg0, nullptr};
        app_ = new ClientApplication();
        app_->Init(1, argv);
        app_ = nullptr;
        EXPECT_EQ(FrontEnd::Instance(), nullptr);
    }

    TempProductDir dir;
    std::unique_ptr<ServerProcess> server_;
    std::vector<std::string> args_;
    std::string oldCwd_;
    BaseClientApplication* app_ = nullptr;   // deleted when its task window goes
};

TEST_F(XpelorinE2E, OverTcpLiveValuesOnBatteryLinkLostAndReconnect) {
    Settings("YES");
    StartServer({"--tcp", "--discovery", "--pipes"});
    ChooseFirstServer();
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
        EXPECT_STREQ(Fe()->GetModelText(), "AWI");
        // The UPS output voltage, the status and the model's name as the
        // simulated UPS has them.
        EXPECT_TRUE(WaitFor([] { return PanesShow("230.0") && PanesShow("On Line"); }, 10000)) << Shown();
        EXPECT_TRUE(PanesShow("Tower 1400 VA")) << Shown();
        // The scales that the model and the battery's nominal voltage choose
        // hold the simulated 230 V mains and 24 V pack.
        ASSERT_NE(Fe()->GetMainWindow(), nullptr);
        BarGraphStatusWindow* bars = Fe()->GetMainWindow()->GetBarGraphPane();
        EXPECT_STREQ(bars->GetGraph(1)->GetTitle(), "Batt Volts");
        EXPECT_EQ(bars->GetGraph(1)->GetMinimum(), 16);
        EXPECT_EQ(bars->GetGraph(1)->GetMaximum(), 36);
        EXPECT_EQ(bars->GetGraph(2)->GetMinimum(), 180);
        EXPECT_EQ(bars->GetGraph(2)->GetMaximum(), 280);
        EXPECT_TRUE(kitdrv::MenuEnabled(Main(), 1058));
        kitdrv::Advance(500);
        Shot("connected");

        ASSERT_EQ(server_->Command("state onbattery"), "ok");
        EXPECT_TRUE(WaitFor([] { return (Fe()->GetStatusBits() & 0x1) != 0; }, 10000));
        EXPECT_TRUE(WaitFor([] { return PanesShow("On Battery"); }, 10000)) << Shown();
        kitdrv::Advance(1000);
        Shot("on-battery");
        ASSERT_EQ(server_->Command("state lowbattery"), "ok");
        EXPECT_TRUE(WaitFor([] { return !kitdrv::MenuEnabled(Main(), 1058); }, 10000));

        // A command of the menu reaches the server as its Set item.
        kitdrv::Command(Main(), 1061);
        EXPECT_NE(Trace().find("1 402=402\n"), std::string::npos) << Trace();

        server_->Kill();
        EXPECT_TRUE(WaitFor([] { return !Fe()->IsConnected(); }, 20000)) << "link loss not shown";
        EXPECT_FALSE(kitdrv::MenuEnabled(Main(), 1040));
        EXPECT_FALSE(kitdrv::MenuEnabled(Main(), 1058));
        // Every field goes blank when the server is lost.
        EXPECT_FALSE(PanesShow("230.0")) << Shown();
        kitdrv::Advance(500);
        Shot("link-lost");

        RestartServer();
        ASSERT_TRUE(server_->Ready());
        ASSERT_TRUE(WaitFor([] { return Fe()->GetServerList() != nullptr; }, 15000));
        ASSERT_TRUE(kitdrv::MenuEnabled(Main(), 1033));
        ChooseFirstServer();
        kitdrv::Command(Main(), 1033);
        EXPECT_TRUE(WaitFor(Connected, 20000)) << "no reconnect";
        EXPECT_TRUE(kitdrv::MenuEnabled(Main(), 1040));
    });
    Run();
    EXPECT_TRUE(kitdrv::Reports().empty());
}

TEST_F(XpelorinE2E, OverThePipesAtStartUp) {
    Settings("NO");
    StartServer({"--pipes"});
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
        EXPECT_TRUE(WaitFor([] { return PanesShow("230.0") && PanesShow("On Line"); }, 10000)) << Shown();
        ASSERT_EQ(server_->Command("state onbattery"), "ok");
        EXPECT_TRUE(WaitFor([] { return (Fe()->GetStatusBits() & 0x1) != 0; }, 10000));
        kitdrv::Command(Main(), 1058);
        EXPECT_NE(Trace().find("1 409=409\n"), std::string::npos) << Trace();
    });
    Run();
}

// A local user with no password, through the pipes, set the line minimum
// (16) to 950 characters: the server took it, answered every poll holding
// 16 with an empty failure, and the window read "On Line" through a power
// failure. The server refuses the Set; the window follows the UPS.
TEST_F(XpelorinE2E, APipeClientCannotSetAReadingAndTheStatusFollowsThePowerFailure) {
    Settings("YES");
    StartServer({"--tcp", "--discovery", "--pipes"});
    ChooseFirstServer();
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
        ASSERT_TRUE(WaitFor([] { return PanesShow("On Line"); }, 10000)) << Shown();

        // The pipe client, a child: its Set's header result is its exit status.
        pid_t pid = fork();
        if (pid == 0) {
            FifoClientChannels ch;
            if (FifoClientAttach(&ch) != 0) _exit(201);
            int r = FifoClientConnect(&ch, [&] {
                TransactionGroup set(txkind::Set);
                set.AddItem(new TransactionItem(txkind::Set, 16, std::string(950, '9').c_str()));
                std::string text;
                GcipProtocol codec;
                if (codec.Encode(&set, text) != 0 || ch.data->Write(text.c_str()) != 0) return 202;
                char buffer[1200];
                int length = sizeof buffer;
                if (ch.data->Read(buffer, &length, 9000) != 0) return 203;
                Message reply(Message::kEncodedMessage, txkind::Set);
                reply.SetReply(fifonames::TextOf(buffer, length).c_str());
                CurrentGroupScope scope(&codec, &set);
                if (codec.ProcessReply(&reply, nullptr, nullptr) != 0) return 204;
                return set.GetResult();
            });
            _exit(r);
        }
        ASSERT_GT(pid, 0);
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), rc::UnknownItem) << "the server did not refuse the reading";

        ASSERT_EQ(server_->Command("state onbattery"), "ok");
        EXPECT_TRUE(WaitFor([] { return PanesShow("On Battery"); }, 5000)) << Shown();
        // Two poll cycles and more: the status holds.
        for (int i = 0; i < 100; ++i) {
            ASSERT_FALSE(PanesShow("On Line")) << "after " << i * 100 << " ms: " << Shown();
            kitdrv::Advance(100);
        }
        EXPECT_TRUE(PanesShow("On Battery")) << Shown();
        ASSERT_EQ(server_->Command("state lowbattery"), "ok");
        EXPECT_TRUE(WaitFor([] { return PanesShow("Low Battery"); }, 10000)) << Shown();
        EXPECT_FALSE(PanesShow("On Line")) << Shown();
        Shot("reading-refused-low-battery");
    });
    Run();
}

// The UPS link lost (the server's status alert carries 207 = 301 and then
// the flags it still holds): the status line said "On Line" under blank
// values. It names the link's state until 302 comes, through polls and
// further alerts, over the pipes and over TCP.
class LinkStateTest : public XpelorinE2E {
protected:
    void LoseAndRegainTheUpsLink(bool tcp) {
        Settings(tcp ? "YES" : "NO");
        StartServer({"--tcp", "--discovery", "--pipes"});
        if (tcp) ChooseFirstServer();
        kitdrv::AddStep([&] {
            ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
            ASSERT_TRUE(WaitFor([] { return StatusText() == "On Line"; }, 10000)) << StatusText();
            struct Case {
                const char* state;
                const char* text;
            } cases[] = {{"301", "No Comm"}, {"337", "No Comm"}, {"383", "Resetting Port"}};
            // Over TCP the fault as it was found; the other states go the
            // same way through the same field.
            for (const Case& c : cases) {
                if (tcp && std::string(c.state) != "301") continue;
                SCOPED_TRACE(c.state);
                ASSERT_EQ(server_->Command(std::string("link ") + c.state), "ok");
                EXPECT_TRUE(WaitFor([&] { return StatusText() == c.text; }, 10000)) << StatusText();
                // Another status alert, and the UPS on battery meanwhile.
                ASSERT_EQ(server_->Command("flags 1"), "ok");
                ASSERT_EQ(server_->Command("alert"), "ok");
                for (int i = 0; i < 15; ++i) {
                    ASSERT_EQ(StatusText(), c.text) << "after " << i * 100 << " ms";
                    kitdrv::Advance(100);
                }
                if (std::string(c.state) == "301") Shot(tcp ? "ups-link-lost-tcp" : "ups-link-lost");
                ASSERT_EQ(server_->Command("flags 0"), "ok");
                ASSERT_EQ(server_->Command("link 302"), "ok");
                EXPECT_TRUE(WaitFor([] { return StatusText() == "On Line"; }, 10000)) << StatusText();
                ASSERT_EQ(server_->Command("flags 1"), "ok");
                ASSERT_EQ(server_->Command("alert"), "ok");
                EXPECT_TRUE(WaitFor([] { return StatusText() == "On Battery"; }, 10000)) << StatusText();
                ASSERT_EQ(server_->Command("flags 0"), "ok");
                ASSERT_EQ(server_->Command("alert"), "ok");
                EXPECT_TRUE(WaitFor([] { return StatusText() == "On Line"; }, 10000)) << StatusText();
            }
        });
        Run();
    }
};

TEST_F(LinkStateTest, OverThePipes) { LoseAndRegainTheUpsLink(false); }
TEST_F(LinkStateTest, OverTcp) { LoseAndRegainTheUpsLink(true); }

// "Last Two Events" showed the oldest of the server's last five lines, and
// what the server logged itself reached it only with some other alert. It
// shows the two newest at every moment: after events, after a command that
// the server logs, after an erase.
TEST_F(XpelorinE2E, TheEventsPaneShowsTheTwoNewestEvents) {
    Settings("NO");
    StartServer({"--pipes"});
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
        for (const char* text : {"event one", "event two", "event three"})
            ASSERT_EQ(server_->Command(std::string("event ") + text), "ok");
        EXPECT_TRUE(WaitFor([] { return PaneEndsWith({"event three", "event two"}); }, 10000))
            << Joined(PaneLines());
        for (int i = 4; i <= 7; ++i) ASSERT_EQ(server_->Command("event event " + std::to_string(i)), "ok");
        EXPECT_TRUE(WaitFor([] { return PaneEndsWith({"event 7", "event 6"}); }, 10000))
            << Joined(PaneLines());
        Shot("last-two-events");

        // A self test the user starts: the server logs it, nothing else
        // changes on the alert channel.
        kitdrv::Command(Main(), 1058);
        EXPECT_TRUE(WaitFor([] { return PaneEndsWith({"Self test started", "event 7"}); }, 10000))
            << Joined(PaneLines());
        // The log erased (as the event log's Erase sends it): the pane
        // keeps nothing of it.
        EXPECT_EQ(Fe()->Set(5313, ""), 0);
        EXPECT_TRUE(WaitFor([] { return PaneLines().empty(); }, 10000)) << Joined(PaneLines());
        ASSERT_EQ(server_->Command("event after the erase"), "ok");
        EXPECT_TRUE(WaitFor([] { return PaneEndsWith({"after the erase"}); }, 10000))
            << Joined(PaneLines());
        // The self test ends by itself on the server, with nobody asking.
        EXPECT_TRUE(WaitFor([] { return PaneEndsWith({"Self test passed", "after the erase"}); }, 15000))
            << Joined(PaneLines());
    });
    Run();
}

// A server that misbehaves: the client neither crashes nor hangs, and
// values flow again once the server behaves (after a reconnect where the
// link was lost). Junk alerts change nothing that was not sent.
class HostileTest : public XpelorinE2E {
protected:
    class Watcher : public UpdateObj {
    public:
        std::string last;
        int Update(Event* e) override {
            last = e->GetValue() ? e->GetValue() : "";
            return 0;
        }
    };

    void Reconnect() {
        if (Fe()->IsConnected()) return;
        ASSERT_TRUE(WaitFor([] { return Fe()->GetServerList() != nullptr; }, 15000));
        ChooseFirstServer();
        kitdrv::Command(Main(), 1033);
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "no reconnect";
    }
    // Replies go out the given way for a while; then the server behaves and
    // a new value must arrive.
    void Misbehave(const std::string& mode, const std::string& value) {
        bool silent = mode == "silent";
        ASSERT_EQ(server_->Command(silent ? "mute" : "reply " + mode), "ok");
        {
            // Every way of misbehaving loses the link, at the latest when a
            // reply wait runs out: a short wait makes that come sooner.
            ShortReplyWait wait(2000);
            WaitFor([&] { return !app_->GetController()->GetDevice() && !Fe()->IsConnected(); }, 15000);
        }
        // The window says connected exactly while the link is there.
        EXPECT_EQ(Fe()->IsConnected(), app_->GetController()->GetDevice() != nullptr) << mode;
        ASSERT_EQ(server_->Command(silent ? "unmute" : "reply normal"), "ok");
        Reconnect();
        ASSERT_EQ(server_->Command("set 6 " + value), "ok");
        EXPECT_TRUE(WaitFor([&] { return watcher.last == value; }, 15000)) << mode << ": " << watcher.last;
    }
    void Hostile(const std::vector<std::string>& modes) {
        Settings("YES");
        StartServer({"--tcp", "--discovery"});
        ChooseFirstServer();
        kitdrv::AddStep([&] {
            ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
            Fe()->Register(6, &watcher);
            int n = 60;
            for (const std::string& mode : modes) Misbehave(mode, std::to_string(++n) + ".0");
            Fe()->Unregister(6, &watcher);
        });
        Run();
    }
    Watcher watcher;
};

TEST_F(HostileTest, GarbageCutAndSilentReplies) { Hostile({"garbage", "cut", "silent"}); }

// A reply frame longer than it claims: the link is closed and reported lost,
// and the client comes back once the server behaves.
TEST_F(HostileTest, OverlongReplies) { Hostile({"long"}); }

// An alert in step that is no GCIP message used to end the session ("No
// Server", choose and log in again). It is dropped and the next alert
// shown; bytes out of step still lose the link.
TEST_F(HostileTest, AnAlertThatDoesNotDecodeIsDroppedAndBytesOutOfStepLoseTheLink) {
    Settings("YES");
    StartServer({"--tcp", "--discovery"});
    ChooseFirstServer();
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
        // Event lines: alerts only, never polled.
        Fe()->Register(5007, &watcher);
        ASSERT_EQ(server_->Command("rawalert 012|zzzzzzzz"), "ok");
        kitdrv::Advance(1500);
        EXPECT_TRUE(Fe()->IsConnected());
        ASSERT_EQ(server_->Command("alert 5007 after the junk"), "ok");
        EXPECT_TRUE(WaitFor([&] { return watcher.last == "after the junk"; }, 5000))
            << watcher.last;
        EXPECT_TRUE(Fe()->IsConnected());
        EXPECT_NE(app_->GetController()->GetDevice(), nullptr);

        ASSERT_EQ(server_->Command("rawalert 12|garbage"), "ok");
        EXPECT_TRUE(WaitFor([] { return !Fe()->IsConnected(); }, 5000))
            << "bytes out of step kept the link";
        Fe()->Unregister(5007, &watcher);
    });
    Run();
}

TEST_F(HostileTest, JunkAlerts) {
    Settings("YES");
    StartServer({"--tcp", "--discovery"});
    ChooseFirstServer();
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
        Fe()->Register(6, &watcher);
        int flags = Fe()->GetStatusBits();
        for (std::string junk : {std::string("005|x"), std::string("garbage"), std::string(1500, '7'),
                                 std::string("040|1|vantix|0|0|0|0|210~abc|")}) {
            server_->Command("rawalert " + junk);
            kitdrv::Advance(1000);
        }
        server_->Command("alert 210 99999999999");
        server_->Command("alert 207 12345");
        kitdrv::Advance(1000);
        EXPECT_EQ(Fe()->GetStatusBits(), flags);
        Reconnect();
        ASSERT_EQ(server_->Command("set 6 64.0"), "ok");
        EXPECT_TRUE(WaitFor([&] { return watcher.last == "64.0"; }, 15000)) << watcher.last;
        Fe()->Unregister(6, &watcher);
    });
    Run();
}
