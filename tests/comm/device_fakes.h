// A scripted peer for device tests: a Stream whose answers come from the
// test, a small text protocol and a device that exchanges one message per
// write and read, as the client device does.
#pragma once

#include "comm/link/cdevice.h"
#include "comm/request/message.h"
#include "comm/engine/pollparam.h"
#include "comm/engine/protocol.h"
#include "comm/transport/stream.h"
#include "comm/request/transact.h"
#include "foundation/clock.h"
#include "foundation/event.h"

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the peer saw and will answer. The answer function, when set, is asked
// for every request; else the queued replies are used in order. An empty
// answer (or an empty queue) is a read that times out.
struct PeerScript {
    std::vector<std::string> sent;
    std::vector<time_t> sentAt;
    std::deque<std::string> replies;
    std::function<std::string(const std::string&)> answer;
    int initResult = 0;
    int closes = 0;
    bool streamAlive = true;
};

class ScriptedStream : public Stream {
public:
    explicit ScriptedStream(std::shared_ptr<PeerScript> peer) : peer_(std::move(peer)) {}
    ~ScriptedStream() override { peer_->streamAlive = false; }

    int Initialize() override { return peer_->initResult; }
    int Open() override {
        SetClosed(0);
        return 0;
    }
    int Write(const char* text) override {
        peer_->sent.push_back(text ? text : "");
        peer_->sentAt.push_back(ClockNow());
        return 0;
    }
    int Read(char* buffer, int* length, int timeoutMs) override {
        std::string reply;
        if (peer_->answer) {
            reply = peer_->answer(peer_->sent.empty() ? "" : peer_->sent.back());
        } else if (!peer_->replies.empty()) {
            reply = peer_->replies.front();
            peer_->replies.pop_front();
        }
        if (reply.empty()) {
            ClockSleepMs(timeoutMs);
            *length = 0;
            return 12;
        }
        int room = *length - 1;
        int n = static_cast<int>(reply.size()) < room ? static_cast<int>(reply.size()) : room;
        memcpy(buffer, reply.data(), n);
        buffer[n] = '\0';
        *length = n;
        return 0;
    }
    int Close() override {
        ++peer_->closes;
        SetClosed(1);
        return 0;
    }

private:
    std::shared_ptr<PeerScript> peer_;
};

// Gets travel as one message "G <code> <code> ..." answered by
// "[r=<result>;]<code>=<value>;..."; sets as one message per item whose
// command is "S <code> <value>" (the UPS's own command, the bare value, for
// the turn-off codes 403, 404 and 407), answered "OK" or "NA" (error 16).
// A reply "E<code>=<value>" to a set queues that event instead. Anything
// else fails the message with 33 and leaves every item as it was.
class TextProtocol : public Protocol {
public:
    TextProtocol() {
        for (int code : {1, 2, 3, 4, 5, 6, 10, 11}) SetDescriptor(new SimplePollParam(code, "", 0, 1, 0));
        SetDescriptor(new SimplePollParam(20, "", 0, 0, 0)); // known, never polled
    }

    int BuildRequests(TransactionGroup* group) override {
        if (group->GetKind() == txkind::Get) {
            std::string text = "G";
            for (TransactionItem* i = group->FirstItem(); i; i = group->NextItem())
                text += " " + std::to_string(i->GetCode());
            auto* m = new Message(Message::kEncodedMessage, group->GetKind());
            m->SetCommand(text.c_str());
            group->AddMessage(m);
            return 0;
        }
        for (TransactionItem* i = group->FirstItem(); i; i = group->NextItem()) {
            int code = i->GetCode();
            std::string value = i->GetValue() ? i->GetValue() : "";
            bool turnOff = code == 403 || code == 404 || code == 407;
            std::string text = turnOff ? value : "S " + std::to_string(code) + " " + value;
            auto* m = new Message(code, group->GetKind());
            m->SetCommand(text.c_str());
            group->AddMessage(m);
        }
        return 0;
    }
    int SubmitGroup(TransactionGroup* group) override {
        for (TransactionItem* i = group->FirstItem(); i; i = group->NextItem())
            if (!IsPollable(i->GetCode())) return rc::NoDescriptor;
        return BuildRequests(group);
    }
    int ProcessReply(Message* m, List* events, List* requeue) override {
        int result = Protocol::ProcessReply(m, events, requeue);
        if (result != 0) return result;
        ++processed;
        std::string reply = m->GetReply() ? m->GetReply() : "";
        if (m->GetCode() == Message::kEncodedMessage) return ApplyGetReply(m, reply);
        TransactionItem* item = FindCurrentItem(m->GetCode());
        if (reply == "OK" || reply == "NA") {
            if (item) item->SetError(reply == "OK" ? 0 : 16);
            return 0;
        }
        size_t eq = reply.find('=');
        if (reply.size() > 1 && reply[0] == 'E' && eq != std::string::npos && events) {
            events->Append(new Event(atoi(reply.substr(1, eq - 1).c_str()), reply.substr(eq + 1).c_str()));
            return 0;
        }
        m->SetError(rc::BadReply);
        return rc::BadReply;
    }
    TransactionGroup* DecodeGroup(const char*) override { return nullptr; }
    int ParseValue(Message*, const char*) override { return 0; }

    int processed = 0;

private:
    static bool IsNumber(const std::string& s) {
        if (s.empty() || s.size() > 6) return false;
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    }
    int ApplyGetReply(Message* m, const std::string& reply) {
        // Parse everything first: a bad entry anywhere changes nothing.
        std::vector<std::pair<int, std::string>> pairs;
        int groupResult = 0;
        size_t at = 0;
        while (at < reply.size()) {
            size_t end = reply.find(';', at);
            size_t eq = reply.find('=', at);
            if (end == std::string::npos || eq == std::string::npos || eq > end) {
                m->SetError(rc::BadReply);
                return rc::BadReply;
            }
            std::string key = reply.substr(at, eq - at), value = reply.substr(eq + 1, end - eq - 1);
            if (key == "r" && IsNumber(value)) {
                groupResult = atoi(value.c_str());
            } else if (IsNumber(key)) {
                pairs.emplace_back(atoi(key.c_str()), value);
            } else {
                m->SetError(rc::BadReply);
                return rc::BadReply;
            }
            at = end + 1;
        }
        if (pairs.empty() && groupResult == 0) {
            m->SetError(rc::BadReply);
            return rc::BadReply;
        }
        GetCurrentGroup()->SetResult(groupResult);
        for (const auto& p : pairs)
            if (TransactionItem* item = FindCurrentItem(p.first)) item->SetValue(p.second.c_str());
        return 0;
    }
};

// The device over the scripted stream: a failed write or read fails the
// message with 34, as the client device does.
class TestDevice : public CommDevice {
public:
    TestDevice(UpdateObj* owner, std::shared_ptr<PeerScript> peer, bool withProtocol = true) : CommDevice(owner) {
        if (withProtocol) CreateProtocol();
        auto* stream = new ScriptedStream(std::move(peer));
        stream->Open();
        SetPort(stream);
    }
    int Initialize() override { return 0; }
    int CreateProtocol() override {
        SetProtocol(new TextProtocol);
        return 0;
    }
    int ReceiveReply(Message* m) override {
        auto* stream = static_cast<Stream*>(GetPort());
        int result = stream->Write(m->GetCommand() ? m->GetCommand() : "");
        if (result == 0) {
            char buffer[256];
            int length = sizeof buffer;
            result = stream->Read(buffer, &length, 9000);
            if (result == 0 && length <= 0) result = 11;
            if (result == 0) m->SetReply(buffer);
        }
        m->SetError(result == 0 ? 0 : rc::DeviceBusy);
        return result;
    }
    TextProtocol* Text() const { return static_cast<TextProtocol*>(GetProtocol()); }

    using CommDevice::SetBusy;
    using CommDevice::SetLinkState;
};

// Remembers every event it gets and may act on it.
class Recorder : public UpdateObj {
public:
    int Update(Event* event) override {
        got.emplace_back(event->GetCode(), event->GetValue() ? event->GetValue() : "");
        if (onEvent) onEvent(event);
        return 0;
    }
    std::vector<std::pair<int, std::string>> got;
    std::function<void(Event*)> onEvent;
};

// Answers every "G ..." request with "<code>=v<code>;" for each code, and
// "OK" to every set.
inline std::string EchoValues(const std::string& request) {
    if (request.rfind("G", 0) != 0) return "OK";
    std::string reply;
    size_t at = 2;
    while (at < request.size()) {
        size_t end = request.find(' ', at);
        if (end == std::string::npos) end = request.size();
        std::string code = request.substr(at, end - at);
        reply += code + "=v" + code + ";";
        at = end + 1;
    }
    return reply;
}
