// Client-side helpers for the server core tests: requests are built and
// read back with the client's own codec, so every test crosses the same
// text the real client sends.
#pragma once

#include "comm/protocols/gcip.h"
#include "server/servercore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class ServerExchange {
public:
    // Encodes the group, lets the core answer and reads the reply into it.
    // The header's result, or -1 when an exchange step failed.
    int Exchange(TransactionGroup* g) {
        if (client.BuildRequests(g) != 0) return -1;
        auto* m = static_cast<Message*>(g->GetMessageList()->First());
        std::string reply;
        if (core.Handle(m->GetCommand(), reply) != 0) return -1;
        EXPECT_LE(reply.size(), GcipProtocol::kMaxMessage);
        m->SetReply(reply.c_str());
        CurrentGroupScope scope(&client, g);
        if (client.ProcessReply(m, nullptr, nullptr) != 0) return -1;
        return g->GetResult();
    }
    // One Get of one code: the header's result, the value in *value.
    int Get(int code, std::string* value, const char* request = "") {
        TransactionGroup g(txkind::Get);
        auto* item = new TransactionItem(txkind::Get, code, request);
        g.AddItem(item);
        int result = Exchange(&g);
        *value = item->GetValue() ? item->GetValue() : "(null)";
        return result;
    }
    std::string Get(int code) {
        std::string value;
        EXPECT_EQ(Get(code, &value), 0) << code;
        return value;
    }
    int Set(int code, const char* value) {
        TransactionGroup g(txkind::Set);
        g.AddItem(new TransactionItem(txkind::Set, code, value));
        return Exchange(&g);
    }
    // A kind-8 query of one setting of an object: the header's result, the
    // answer in *value.
    int Query(int object, int keyCode, const char* key, int code, std::string* value) {
        TransactionGroup g(txkind::Query);
        auto* item = new TransactionItem(txkind::Query, object, nullptr);
        if (keyCode) item->AddAttribute(keyCode, key);
        item->AddAttribute(code, "");
        g.AddItem(item);
        int result = Exchange(&g);
        Attribute* a = item->FirstAttribute();
        if (keyCode) a = item->NextAttribute();
        *value = a && a->GetValue() ? a->GetValue() : "(null)";
        return result;
    }
    // A kind-9 change of an object; attributes as (code, text) pairs.
    int Change(int object, std::initializer_list<std::pair<int, const char*>> attributes) {
        TransactionGroup g(txkind::Change);
        auto* item = new TransactionItem(txkind::Change, object, "");
        for (const auto& a : attributes) item->AddAttribute(a.first, a.second);
        g.AddItem(item);
        return Exchange(&g);
    }

    GcipProtocol client;
    ServerCore core;
};
