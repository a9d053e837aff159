// What the editor tests add to the dialog harness: every request the
// stand-in server's core received, with the attributes of object queries
// and changes, and the server's users, services and events read back.
#pragma once

#include "foundation/attribute.h"
#include "foundation/dispatch.h"
#include "tests/client/dialog_fixture.h"

namespace dlgtest {

// Records, for the editor tests, every text the dialog owner sends to its peer: SetUp puts a
// recording peer in place after the base harness is set up, and each text is decoded into a group
// with its items and their attributes before the core answers it. With silent set, the text is
// still recorded but the core never sees it and the reply is empty. Sent filters that record by
// group kind. UserValue, ServiceValue and Subscribers read the server model's tables and the
// owner's dispatcher back. ListItems and Retype drive list and text controls through the kit
// driver.
struct SentItem {
    int kind = -1;
    int code = 0;
    std::string value;
    std::vector<std::pair<int, std::string>> attributes;
    // Returns the first attribute with code c, so only the first of duplicate codes is seen;
    // "(absent)" tells a missing code apart from a present attribute whose value was null and is
    // stored as "".
    std::string Attr(int c) const {
        for (auto& a : attributes)
            if (a.first == c) return a.second;
        return "(absent)";
    }
};

struct SentGroup {
    int kind = -1;
    std::vector<SentItem> items;
};

class ObjectsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Installed after the base SetUp so it replaces that peer; recording comes first, so a
        // silent exchange still appears in sent.
        owner.peer = [this](const std::string& text) {
            Record(text);
            if (silent) return std::string();
            std::string reply;
            owner.core.Handle(text.c_str(), reply);
            return reply;
        };
    }

    void Record(const std::string& text) {
        std::unique_ptr<TransactionGroup> g(owner.core.Protocol().DecodeGroup(text.c_str()));
        SentGroup s;
        // A text the protocol cannot decode still adds a group, with kind -1 and no items, so sent
        // keeps one entry per send.
        if (g) {
            s.kind = g->GetKind();
            for (TransactionItem* i = g->FirstItem(); i; i = g->NextItem()) {
                SentItem item;
                item.kind = i->GetKind();
                item.code = i->GetCode();
                item.value = i->GetValue() ? i->GetValue() : "";
                for (Attribute* a = i->FirstAttribute(); a; a = i->NextAttribute())
                    item.attributes.emplace_back(a->GetCode(), a->GetValue() ? a->GetValue() : "");
                s.items.push_back(item);
            }
        }
        sent.push_back(s);
    }

    std::vector<SentGroup> Sent(int kind) const {
        std::vector<SentGroup> out;
        for (auto& g : sent)
            if (g.kind == kind) out.push_back(g);
        return out;
    }

    // A user's or service's setting as the server holds it; "(none)" for an
    // unknown entry.
    std::string UserValue(const char* name, int code) {
        ObjectTable::Entry* e = owner.core.Model().Users().Find(name);
        return e ? e->values[code] : "(none)";
    }
    std::string ServiceValue(const char* name, int code) {
        ObjectTable::Entry* e = owner.core.Model().Services().Find(name);
        return e ? e->values[code] : "(none)";
    }
    int Subscribers(int code) {
        Dispatcher* d = owner.GetDispatcher();
        // Without a dispatcher there is nothing to count, so the answer is 0.
        return d ? d->SubscriberCount(code) : 0;
    }

    std::vector<SentGroup> sent;
    bool silent = false;
};

inline std::vector<std::string> ListItems(WINDOW list) {
    std::vector<std::string> items;
    for (int i = 0; i < kitdrv::ShownCount(list); ++i)
        items.push_back(kitdrv::ListItem(list, i));
    return items;
}

inline void Retype(WINDOW field, const char* text) {
    // Erases as many characters as the field's title holds before typing, so the field ends with
    // the new text alone.
    kitdrv::Backspace(field, static_cast<int>(kitdrv::Title(field).size()));
    kitdrv::Type(field, text);
}

} // namespace dlgtest
