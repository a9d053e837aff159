// What the dialog tests share: an owner in the place of the task-window
// controller, whose groups go through a real client device on a scripted
// channel to the stand-in server's core (or to a script playing a hostile
// server), a temporary "pelorin.ini", and a runner for modal dialogs on the
// headless kit.
#pragma once

#include "client/dialogs/dialogowner.h"
#include "client/dialogs/xvtdialog.h"
#include "client/resources.h"
#include "comm/discovery/binderyentry.h"
#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"
#include "foundation/configmgr.h"
#include "foundation/event.h"
#include "kit/kitdriver.h"
#include "server/servercore.h"
#include "tests/comm/link_doubles.h"
#include "tests/kit/kittestapp.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dlgtest {

// One request as the server received it.
struct Request {
    int kind = -1;
    std::vector<std::pair<int, std::string>> items;
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (auto& i : items) codes.push_back(i.first);
        return codes;
    }
    std::string Value(int code) const {
        for (auto& i : items)
            if (i.first == code) return i.second;
        return "(absent)";
    }
};

inline Request Decode(const std::string& text) {
    Request r;
    GcipProtocol codec;
    std::unique_ptr<TransactionGroup> g(codec.DecodeGroup(text.c_str()));
    if (!g) return r;
    r.kind = g->GetKind();
    for (TransactionItem* i = g->FirstItem(); i; i = g->NextItem())
        r.items.emplace_back(i->GetCode(), i->GetValue() ? i->GetValue() : "");
    return r;
}

class TestOwner : public DialogOwner {
public:
    TestOwner() : device_(&controller_) {
        auto* stream = new linktest::ScriptStream;
        stream->Open();
        stream->peer = [this](const std::string& text) { return Answer(text); };
        device_.UsePort(stream);
    }

    // The server's side of one exchange: the core's reply unless a script
    // answers instead ("" is silence).
    std::string Answer(const std::string& text) {
        requests.push_back(Decode(text));
        if (peer) return peer(text);
        std::string reply;
        core.Handle(text.c_str(), reply);
        return reply;
    }

    int Get(int code, char* out, size_t size) override {
        auto it = locals.find(code);
        if (it != locals.end()) {
            snprintf(out, size, "%s", it->second.c_str());
            return 0;
        }
        return device_.Get(code, out, size);
    }
    int Set(int code, const char* value) override {
        sets.emplace_back(code, value ? value : "");
        static const std::set<int> kept = {2001, 7028, 7037, 40006};
        if (kept.count(code)) return 0;
        return device_.Set(code, value);
    }
    int SendGroup(TransactionGroup* group) override {
        ++groupsSent;
        return device_.SendGroup(group);
    }
    int Transact(TransactionGroup* group) override {
        ++groupsSent;
        return device_.Transact(group);
    }
    std::unique_ptr<ServerList> GetServerList() override {
        if (servers.empty()) return nullptr;
        auto list = std::make_unique<ServerList>();
        for (auto& s : servers) list->Append(new BinderyEntry(s.c_str(), nullptr));
        return list;
    }
    int ShowConfigLog(TransactionGroup*, XVTDialog*) override {
        ++configLogOpened;
        return 0;
    }
    int Update(Event* event) override {
        events.emplace_back(event->GetCode(), event->GetValue() ? event->GetValue() : "");
        return DialogOwner::Update(event);
    }

    // Requests of one kind, in order.
    std::vector<Request> OfKind(int kind) const {
        std::vector<Request> out;
        for (auto& r : requests)
            if (r.kind == kind) out.push_back(r);
        return out;
    }
    int SetsOf(int code) const {
        int n = 0;
        for (auto& s : sets) n += s.first == code;
        return n;
    }
    std::string LastSet(int code) const {
        for (auto it = sets.rbegin(); it != sets.rend(); ++it)
            if (it->first == code) return it->second;
        return "(none)";
    }

    ServerCore core;
    std::function<std::string(const std::string&)> peer;
    std::map<int, std::string> locals;
    std::vector<std::string> servers;
    std::vector<Request> requests;
    std::vector<std::pair<int, std::string>> sets;
    std::vector<std::pair<int, std::string>> events;
    int groupsSent = 0;
    int configLogOpened = 0;

private:
    linktest::FakeOwner controller_;
    linktest::TestDevice device_;
};

// Every test: a product directory with "pelorin.ini" and the configuration
// manager over it.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("pelorin.ini", "[ UserInterface ]\n TemperatureUnits = Celsius\n SoundEffects = No\n");
        config = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
    }
    void TearDown() override { config.reset(); }

    // Runs the dialog modally inside an application; script acts on it.
    void RunDialog(XVTDialog& dialog, std::function<void(WINDOW)> script) {
        kittest::RunApp([&] {
            kitdrv::OnDialog(dialog.GetResourceId(), script);
            dialog.Run();
            reports = kitdrv::Reports();
            boxes = kitdrv::Boxes();
            beeps = kitdrv::Beeps();
        });
    }
    std::string Ini() const { return dir.Read("pelorin.ini"); }

    TempProductDir dir;
    std::unique_ptr<IniConfigManager> config;
    TestOwner owner;
    std::vector<std::string> reports;
    std::vector<kitdrv::Box> boxes;
    int beeps = 0;
};

inline WINDOW Ctl(WINDOW dlg, int id) { return xvt_win_get_ctl(dlg, id); }

} // namespace dlgtest
