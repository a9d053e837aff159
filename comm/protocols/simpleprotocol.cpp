/*
 * Implements the protocol of a UPS with five fixed items, and the message building the smart
 * protocol reuses. BuildTable fills the table from a row list, SubmitGroup checks every item has a
 * descriptor, then BuildRequests asks the virtual BuildMessages for each item's messages and gives
 * the originals to the item and copies to the group. Replies are stored on the matching item
 * without parsing.
 */
#include "comm/protocols/simpleprotocol.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct SimpleRow {
    int code;
    // Passed to the descriptor as its polled flag.
    int polled;
};

// Line condition, battery condition, UPS turn-off, smart mode, shutdown.
const SimpleRow kSimpleRows[] = {{202, 1}, {201, 1}, {406, 0}, {401, 0}, {404, 0}};

void SetResult(int* result, int value) {
    if (result) *result = value;
}

Message* NewMessage(int code, const PollParam* d) {
    auto* m = new Message(code);
    std::unique_ptr<char[]> command = d->GetCommand();
    m->SetCommand(command ? command.get() : "");
    m->SetTimeout(d->GetTimeout());
    return m;
}

} // namespace

SimpleUpsProtocol::SimpleUpsProtocol() { SimpleUpsProtocol::BuildTable(); }

void SimpleUpsProtocol::BuildTable() {
    // Clearing first lets a rebuild start from an empty table.
    ClearTable();
    for (const SimpleRow& r : kSimpleRows) {
        char command[16];
        // The command is the code in decimal: 202 gives "202".
        snprintf(command, sizeof command, "%d", r.code);
        SetDescriptor(new SimplePollParam(r.code, command, 0, r.polled, WriteQueryOnly));
    }
}

int SimpleUpsProtocol::SubmitGroup(TransactionGroup* group) {
    if (!group) return rc::NullArgument;
    for (Node* n = group->GetItemList()->GetHead(); n; n = n->GetNext()) {
        auto* item = static_cast<TransactionItem*>(n->GetData());
        // Stops at the first null item or unknown code, before anything is built.
        if (!item || !GetDescriptor(item->GetCode())) return rc::UnknownItem;
    }
    return BuildRequests(group);
}

int SimpleUpsProtocol::BuildRequests(TransactionGroup* group) {
    if (!group) return rc::NullArgument;
    int result = rc::Ok;
    // Once an item fails, result leaves Ok and the loop ends: with items A, B, C and B refused, A
    // has its messages, B the error, and C is never built.
    for (TransactionItem* item = group->FirstItem(); item && result == rc::Ok; item = group->NextItem()) {
        int why = rc::NoDescriptor;
        List* list = BuildMessages(item->GetKind(), item->GetCode(), item->GetValue(), &why);
        if (!list) {
            item->SetError(why);
            result = why;
            continue;
        }
        for (Node* n = list->GetHead(); n; n = n->GetNext()) {
            auto* m = static_cast<Message*>(n->GetData());
            if (!m) continue;
            // The group gets a copy and the item the original, so each deletes its own.
            group->AddMessage(new Message(*m));
            item->AddMessage(m);
        }
        // The messages now belong to the item; only the list goes.
        delete list;
    }
    return result;
}

List* SimpleUpsProtocol::BuildMessages(int kind, int code, const char* value, int* result) {
    SetResult(result, rc::NoDescriptor);
    if (!GetDescriptor(code)) return nullptr;
    if (kind == txkind::Get) {
        SetResult(result, rc::Ok);
        return BuildGetMessages(code);
    }
    if (kind == txkind::Set) return BuildSetMessages(code, value, result);
    return nullptr;
}

List* SimpleUpsProtocol::BuildGetMessages(int code) {
    PollParam* d = GetDescriptor(code);
    if (!d) return nullptr;
    auto* list = new List;
    list->Append(NewMessage(code, d));
    return list;
}

List* SimpleUpsProtocol::BuildSetMessages(int code, const char* value, int* result) {
    PollParam* d = GetDescriptor(code);
    if (!d) {
        SetResult(result, rc::NoDescriptor);
        return nullptr;
    }
    std::unique_ptr<char[]> command = d->GetCommand();
    std::string text = command ? command.get() : "";
    // Command "X" with value "abc" gives "Xabc"; write mode WriteNoArgument sends "X" alone.
    if (d->GetWriteMode() != WriteNoArgument && value) text += value;
    // The UPS's command buffer: a longer command would be cut or overrun
    // there, so it is refused before anything is sent.
    if (text.size() > kMaxSetCommand) {
        SetResult(result, rc::InvalidValue);
        return nullptr;
    }
    Message* m = NewMessage(code, d);
    m->SetCommand(text.c_str());
    auto* list = new List;
    list->Append(m);
    SetResult(result, rc::Ok);
    return list;
}

int SimpleUpsProtocol::ProcessReply(Message* m, List* events, List* requeue) {
    int result = Protocol::ProcessReply(m, events, requeue);
    if (result != rc::Ok) return result;
    // The reply is stored unparsed as the item's value.
    if (TransactionItem* item = FindCurrentItem(m->GetCode())) {
        item->SetError(m->GetError());
        item->SetValue(m->GetReply());
    }
    return rc::Ok;
}
