// Stand-ins for the client link's unit tests: a channel whose peer is a
// function, a device with its port and framing reachable, an owner that
// answers the codes a device asks of its controller, and a discovery object.
#pragma once

#include "comm/link/cliendev.h"
#include "comm/link/clientcontroller.h"
#include "foundation/event.h"
#include "comm/discovery/clientbindery.h"
#include "comm/link/controller.h"
#include "comm/transport/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace linktest {

// Every write goes to peer, whose answer (unless empty) is what the next
// read returns.
class ScriptStream : public Stream {
public:
    std::function<std::string(const std::string&)> peer;
    std::deque<std::string> pending;
    std::vector<std::string> written;
    int writeResult = 0;

    int Initialize() override { return 0; }
    int Open() override {
        SetClosed(0);
        return 0;
    }
    int Write(const char* text) override {
        written.push_back(text ? text : "");
        if (writeResult != 0) return writeResult;
        if (peer) {
            std::string answer = peer(written.back());
            if (!answer.empty()) pending.push_back(answer);
        }
        return 0;
    }
    int Read(char* buffer, int* length, int) override {
        if (pending.empty()) {
            *length = 0;
            return rc::NothingReceived;
        }
        // Delivered as the pipes deliver a message: with its NUL.
        std::string text = pending.front();
        pending.pop_front();
        text.push_back('\0');
        int n = static_cast<int>(text.size()) < *length ? static_cast<int>(text.size()) : *length;
        std::memcpy(buffer, text.data(), static_cast<size_t>(n));
        *length = n;
        return 0;
    }
    int Close() override {
        SetClosed(1);
        return 0;
    }
};

class TestDevice : public BaseClientCommDevice {
public:
    TestDevice(UpdateObj* owner, int mode = 0) : BaseClientCommDevice(owner, "upshost", mode) {}
    int Initialize() override { return 0; }
    // The device owns the channel from now on.
    void UsePort(Port* port) { SetPort(port); }
    void Frame(int framed) { SetAlertsFramed(framed); }
};

// The controller as a device sees it.
class FakeOwner : public Controller {
public:
    std::string host = "clienthost";
    std::string password;
    bool hasPassword = true;
    std::string salt;
    bool hasSalt = true;
    int passwordReads = 0;
    std::vector<std::pair<int, std::string>> events;
    std::function<void(Event*)> onEvent;

    int Get(int code, char* out, size_t size) override {
        if (code == 2001) std::snprintf(out, size, "%s", host.c_str());
        if (code == 7028) {
            ++passwordReads;
            if (hasPassword) std::snprintf(out, size, "%s", password.c_str());
        }
        return 0;
    }
    int Set(int, const char*) override { return 0; }
    int Initialize() override { return 0; }
    int GetServerSalt(std::string* out) override {
        if (!hasSalt) return rc::NotFound;
        *out = salt;
        return 0;
    }
    int Update(Event* event) override {
        events.emplace_back(event->GetCode(), event->GetValue() ? event->GetValue() : "");
        if (onEvent) onEvent(event);
        return 0;
    }
};

class FakeBindery : public ClientBindery {
public:
    int network = 0;
    int LocalHostName(char* buffer, size_t size) override {
        std::snprintf(buffer, size, "%s", "thishost");
        return 0;
    }
    int CheckNetwork() override { return network; }
    std::unique_ptr<ServerList> GetServerList() override { return nullptr; }
    int Start() override { return 0; }
    int FindSalt(const char* host, std::string* salt) override {
        if (std::strcmp(host, "upshost") != 0) return rc::NotFound;
        *salt = "$5$somesalt$";
        return 0;
    }
};

// Records every event of the codes it is registered for.
class Recorder : public UpdateObj {
public:
    struct Seen {
        int code;
        std::string value;
        int extras;
        bool deviceGone; // the controller had no device when it arrived
    };
    explicit Recorder(ClientCommController** controller = nullptr) : controller_(controller) {}
    int Update(Event* event) override {
        if (!event) return 0;
        int extras = event->GetExtras() ? event->GetExtras()->Count() : 0;
        bool gone = controller_ && *controller_ && !(*controller_)->GetDevice();
        seen.push_back({event->GetCode(), event->GetValue() ? event->GetValue() : "", extras, gone});
        return 0;
    }
    int Count(int code, const char* value = nullptr) const {
        int n = 0;
        for (const auto& s : seen)
            if (s.code == code && (!value || s.value == value)) ++n;
        return n;
    }
    const Seen* Last(int code) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->code == code) return &*it;
        return nullptr;
    }
    std::vector<Seen> seen;

private:
    ClientCommController** controller_;
};

} // namespace linktest
