// The client application on the headless kit over a scripted link: the
// real application, FrontEnd and controller, whose device talks GCIP to an
// in-process stand-in server (its simulated UPS answers every request) and
// whose discovery answers what the test says. The test's body runs as
// steps of the kit's loop; time moves on the fake clock and the kit's
// virtual clock together.
#pragma once

#include "client/app/baseclientapp.h"
#include "client/app/frontend.h"
#include "client/app/mainwindowlink.h"
#include "comm/link/clientcontroller.h"
#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"
#include "foundation/errlogger.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/procmgr.h"
#include "foundation/timermgr.h"
#include "kit/kitdriver.h"
#include "kit/kitheadless.h"
#include "server/servercore.h"
#include "tests/comm/link_doubles.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

inline std::string ShortHost() {
    char host[128] = "";
    GetShortHostName(host, sizeof host);
    return host;
}

// What the scripted server side holds and has seen.
struct Link {
    ServerCore server;
    std::vector<std::string> requests;
    bool silent = false;             // requests go unanswered
    std::string password = "right";  // what a remote login must present
    int openResult = 0;              // forced result of every open (0: normal)
    int loginWait = 0;               // seconds a forced 117 asks to wait
    int network = rc::NoNetwork;     // the discovery's network check
    int opens = 0;
    std::vector<std::string> openedWith;   // server names of the opens
    std::vector<std::string> passwordsTried;

    // Every item of every decoded request of this kind, as "code=value".
    std::vector<std::string> Items(int kind) const {
        std::vector<std::string> out;
        GcipProtocol codec;
        for (const std::string& text : requests) {
            std::unique_ptr<TransactionGroup> group(codec.DecodeGroup(text.c_str()));
            if (!group || group->GetKind() != kind) continue;
            for (Node* n = group->GetItemList()->GetHead(); n; n = n->GetNext())
                if (auto* item = dynamic_cast<TransactionItem*>(n->GetData()))
                    if (item->GetCode() != 999)
                        out.push_back(std::to_string(item->GetCode()) + "=" + (item->GetValue() ? item->GetValue() : ""));
        }
        return out;
    }
};

class ScriptedDevice : public linktest::TestDevice {
public:
    ScriptedDevice(UpdateObj* owner, const char* name, Link* link) : TestDevice(owner), link_(link) {
        (void)name;
    }
    int Open() override {
        auto* channel = new linktest::ScriptStream;
        channel->Open();
        Link* link = link_;
        channel->peer = [link](const std::string& request) {
            link->requests.push_back(request);
            if (link->silent) return std::string();
            std::string reply;
            link->server.Handle(request.c_str(), reply);
            return reply;
        };
        UsePort(channel);
        int result = CommDevice::Open();
        if (result != 0) return result;
        char value[16] = "";
        int probe = CommDevice::Get(207, value, sizeof value);
        if (GetLinkState() != kServerLost)
            SetLinkState(probe == 0 && std::string(value) == "302" ? kLinkNormal : kUpsLinkLost);
        StartPolling();
        return 0;
    }

private:
    Link* link_;
};

// The controller with a scripted device and discovery: a remote server
// (any name but "", "localhost" and this host's) wants the link's password.
class LinkBindery : public linktest::FakeBindery {
public:
    explicit LinkBindery(Link* link) : link_(link) {}
    int CheckNetwork() override { return link_->network; }

private:
    Link* link_;
};

class ScriptedController : public ClientCommController {
public:
    ScriptedController(UpdateObj* app, Link* link) : ClientCommController(app), bindery(link), link_(link) {
        SetDiscovery(&bindery);
    }
    ~ScriptedController() override { CloseConnection(); }
    LinkBindery bindery;

protected:
    CommDevice* NewDevice(const char* serverName, int) override {
        return new ScriptedDevice(this, serverName, link_);
    }

public:
    int Get(int code, char* out, size_t size) override {
        if (code == kLoginWait && link_->openResult == rc::LoginDeferred) {
            std::snprintf(out, size, "%d", link_->loginWait);
            return 0;
        }
        return ClientCommController::Get(code, out, size);
    }
    int OpenConnection(const char* serverName, int mode) override {
        ++link_->opens;
        std::string name = serverName ? serverName : "";
        link_->openedWith.push_back(name);
        if (link_->openResult != 0) {
            CloseConnection();
            return link_->openResult;
        }
        if (!name.empty() && name != "localhost" && name != ShortHost()) {
            char password[128] = "";
            Get(kLoginPassword, password, sizeof password);
            link_->passwordsTried.push_back(password);
            if (link_->password != password) {
                CloseConnection();
                return rc::DigestMismatch;
            }
        }
        return ClientCommController::OpenConnection(serverName, mode);
    }

private:
    Link* link_;
};

class TestApp : public BaseClientApplication {
public:
    explicit TestApp(Link* link) : link_(link) {}
    int Init(int argc, char** argv) override {
        gProcessManager = new ProcessManager(ProcessManager::OnePass);
        timerManager_ = new UnixTimerManager(this);
        controller_ = new ScriptedController(this, link_);
        return BaseClientApplication::Init(argc, argv);
    }
    ScriptedController* Scripted() const { return static_cast<ScriptedController*>(controller_); }

private:
    Link* link_;
};

// Records every event of the codes it watches on the FrontEnd.
class Watcher : public UpdateObj {
public:
    std::vector<std::pair<int, std::string>> seen;
    int Update(Event* e) override {
        seen.emplace_back(e->GetCode(), e->GetValue() ? e->GetValue() : "");
        return 0;
    }
    int Count(int code) const {
        int n = 0;
        for (auto& s : seen) n += s.first == code;
        return n;
    }
    std::string Last(int code) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->first == code) return it->second;
        return "<none>";
    }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        kitdrv::Reset();
        kithl::SetScreenSize(1024, 768);
        dir.Write("pelorin.ini", ini);
    }
    void TearDown() override {
        delete gProcessManager;
        gProcessManager = nullptr;
    }

    // Runs the application with the steps queued; it ends (and is deleted)
    // when the steps are done.
    void Run() {
        static char arg0[] = "xpelorin";
        static char* argv[] = {arg0, nullptr};
        auto* app = new TestApp(&link);
        app_ = app;
        app->Init(1, argv);
        app_ = nullptr;
    }
    void Step(std::function<void()> step) { kitdrv::AddStep(std::move(step)); }

    // Seconds pass on both clocks, one kit tick (one scheduler pass) each.
    void Pass(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            fake.clock.Advance(1);
            kitdrv::Advance(1000);
        }
    }

    FrontEnd* Fe() const { return FrontEnd::Instance(); }
    WINDOW Main() const { return Fe() ? MainWindowKit(Fe()->GetMainWindow()) : NULL_WIN; }
    bool Enabled(MENU_TAG tag) const { return kitdrv::MenuEnabled(Main(), tag); }
    std::string Title(MENU_TAG tag) const { return kitdrv::MenuTitle(Main(), tag); }
    TestApp* App() const { return app_; }
    // The server's status flags become f, and the client hears them.
    void Flags(int f) {
        link.server.Model().SetFlags(f);
        Event e(210, f);
        Fe()->Update(&e);
    }

    std::string ini = "[ NetWork ]\n UseTCP = NO\n";
    TempProductDir dir;
    ScopedFakeClock fake;
    Link link;
    TestApp* app_ = nullptr;
};

} // namespace apptest
