/*
 * Turns one request text into one reply text. Handle decodes the text with the shared codec,
 * Answer runs each item against the model and sets the group's result, and the same codec then
 * encodes the group back. sender_ holds the sender only while the text is decoded, so the codec's
 * log sink can name who sent a text it cannot decode.
 */
#include "server/servercore.h"

#include <memory>

ServerCore::ServerCore() {
    // The rated log is keyed by sender, so each sender's flood is limited on its own. An empty
    // sender is called "a client" in the text but still keys the log by the empty string.
    protocol_.SetLogSink([this](const char* line) {
        std::string from = sender_.empty() ? std::string("a client") : sender_;
        log_.Note("undecodable", sender_, "Server: request from " + from + " not decoded: " + line);
    });
}

int ServerCore::AnswerItem(int groupKind, TransactionItem* item) {
    std::string value;
    int result;
    switch (item->GetKind()) {
    case txkind::Get:
        result = model_.Get(item->GetCode(), item->GetValue(), value);
        // A Get writes the model's value back into the item, so the encoded reply carries it.
        item->SetValue(value.c_str());
        return result;
    case txkind::Set:
        return model_.Set(item->GetCode(), item->GetValue());
    case txkind::Query:
        return model_.QueryObject(item);
    case txkind::Change:
        return model_.ChangeObject(item);
    }
    (void)groupKind;
    return rc::BadGroupType;
}

void ServerCore::Answer(TransactionGroup* group) {
    int result = rc::Ok;
    switch (group->GetKind()) {
    case txkind::Get:
    case txkind::Set:
    case txkind::Query:
    case txkind::Change:
        if (group->GetItemList()->Count() == 0) {
            // A request whose items could not be read: never answer it as
            // if it had been carried out.
            result = rc::NotFound;
            break;
        }
        for (Node* n = group->GetItemList()->GetHead(); n; n = n->GetNext()) {
            auto* item = static_cast<TransactionItem*>(n->GetData());
            int r = AnswerItem(group->GetKind(), item);
            item->SetError(r);
            // Every item is answered and keeps its own error, but the header takes only the first
            // failure. For example, items answering 0, 5 and 112 give a result of 5.
            if (r != rc::Ok && result == rc::Ok) result = r;
        }
        break;
    default:
        result = rc::BadGroupType; // no request of the client has another kind
    }
    group->SetResult(result);
    group->SetStatus(0);
}

int ServerCore::Handle(const char* request, std::string& reply, const std::string& sender) {
    reply.clear();
    sender_ = sender;
    std::unique_ptr<TransactionGroup> group(protocol_.DecodeGroup(request));
    // Cleared right after decoding, so the sink names no sender outside this decode.
    sender_.clear();
    if (!group) return rc::NotFound;
    Answer(group.get());
    if (protocol_.BuildRequests(group.get()) != rc::Ok) {
        // The answer does not fit one message: send the request back with
        // empty values and the failure, so the client never mistakes it for
        // an answer.
        for (Node* n = group->GetItemList()->GetHead(); n; n = n->GetNext()) {
            auto* item = static_cast<TransactionItem*>(n->GetData());
            item->SetValue("");
            for (Node* a = item->GetAttributeList()->GetHead(); a; a = a->GetNext())
                static_cast<Attribute*>(a->GetData())->SetValue("");
        }
        group->SetResult(rc::InvalidValue);
        if (protocol_.BuildRequests(group.get()) != rc::Ok) return rc::InvalidValue;
    }
    auto* message = static_cast<Message*>(group->GetMessageList()->First());
    // When no message was built, the reply is empty and 0 is still returned.
    reply = message && message->GetCommand() ? message->GetCommand() : "";
    return rc::Ok;
}
