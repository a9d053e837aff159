/*
 * Answers discovery queries that arrive on UDP. The constructor opens and binds the socket and
 * routes the GCIP decoder's complaints into the rated log. Datagrams come in two ways: Poll waits
 * for one through the UdpSocket, and ServeReady drains the ones already queued on the raw
 * descriptor without blocking. Both paths hand the datagram to AnswerTo, which decodes it, takes
 * only a group whose first item is a query, fills Facts from the callback and encodes them with
 * BuildAnswer. sender_ is set only while a datagram is being decoded, so the log sink can name its
 * source.
 */
#include "server/discoveryserver.h"

#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"
#include "foundation/errlogger.h"

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <string>

namespace {
// Datagrams answered per call at most.
constexpr int kDatagramsPerTurn = 32;
} // namespace

DiscoveryServer::DiscoveryServer(FactSource facts) : facts_(std::move(facts)) {
    socket_ = std::make_unique<UdpSocket>(NetAddr(), SocketBindAny, SocketBinderyPort);
    int result = socket_->Open();
    if (result == 0) result = socket_->Bind();
    if (result != 0) SetStatus(result);
    // The sink is hooked only when the protocol is GCIP. Its lines are keyed by sender_, so each
    // sender is rated on its own.
    if (auto* gcip = dynamic_cast<GcipProtocol*>(GetProtocol()))
        gcip->SetLogSink([this](const char* line) {
            log_.Note("undecodable", sender_, "Server: discovery query from " + sender_ + " not decoded: " + line);
        });
}

int DiscoveryServer::LocalHostName(char* buffer, size_t size) { return GetShortHostName(buffer, size); }

std::string DiscoveryServer::BuildAnswer(const Facts& facts) {
    Protocol* protocol = GetProtocol();
    if (!protocol) return std::string();
    std::string host = facts.host;
    // The buffer starts empty, so a failed host-name lookup leaves the host as "" rather than
    // garbage.
    if (host.empty()) {
        char name[80] = "";
        LocalHostName(name, sizeof name);
        host = name;
    }
    TransactionGroup group(txkind::Change);
    auto* item = new TransactionItem(txkind::Change, bindery::Answer, host.c_str());
    item->AddAttribute(bindery::ModelName, facts.model.c_str());
    item->AddAttribute(bindery::LinkState, std::to_string(facts.linkState).c_str());
    item->AddAttribute(bindery::StatusFlags, std::to_string(facts.statusFlags).c_str());
    item->AddAttribute(bindery::PasswordSalt, facts.salt.c_str());
    // The group keeps the item only when AddItem accepts it; a refused item is deleted here so it
    // does not leak.
    if (group.AddItem(item) != 0) {
        delete item;
        return std::string();
    }
    if (protocol->BuildRequests(&group) != 0) return std::string();
    List* messages = group.GetMessageList();
    // The answer is the command text of the first built message. With no message or no command
    // there is no answer.
    auto* m = messages ? static_cast<Message*>(messages->First()) : nullptr;
    if (!m || !m->GetCommand()) return std::string();
    std::string text = m->GetCommand();
    // A client reads at most 255 bytes of an answer.
    if (text.size() >= static_cast<size_t>(bindery::kDatagramSize)) return std::string();
    return text;
}

int DiscoveryServer::Poll(long timeoutMs) {
    char buffer[bindery::kDatagramSize + 1] = {};
    AddressType sender;
    int port = 0;
    int length = sizeof buffer;
    int result = socket_->RecvFrom(&sender, &port, buffer, &length, static_cast<int>(timeoutMs));
    // A timeout is reported as "nothing came" so the caller can tell it apart from a socket error.
    if (result == rc::Timeout) return rc::NothingReceived;
    if (result != 0) return result;
    Protocol* protocol = GetProtocol();
    std::string from = sender.GetDottedText() ? sender.GetDottedText() : "";
    sender_ = from;
    std::unique_ptr<TransactionGroup> query(protocol ? protocol->DecodeGroup(buffer) : nullptr);
    // sender_ is cleared right after decoding, so a later decoder complaint is not charged to this
    // sender.
    sender_.clear();
    TransactionItem* first = query ? query->FirstItem() : nullptr;
    if (!first || first->GetCode() != bindery::Query) return rc::NotFound;
    std::string answer = AnswerTo(buffer, from);
    // AnswerTo gives "" when the facts cannot be encoded, and Poll reports that as a failed write.
    if (answer.empty()) return rc::WriteFailed;
    int size = static_cast<int>(answer.size());
    return socket_->SendTo(&sender, port, answer.c_str(), &size);
}

std::string DiscoveryServer::AnswerTo(const char* datagram, const std::string& sender) {
    Protocol* protocol = GetProtocol();
    sender_ = sender;
    std::unique_ptr<TransactionGroup> query(protocol ? protocol->DecodeGroup(datagram) : nullptr);
    sender_.clear();
    TransactionItem* first = query ? query->FirstItem() : nullptr;
    if (!first || first->GetCode() != bindery::Query) return std::string();
    Facts facts;
    // Without a fact source the defaults stand: link state 302, flags 0, empty strings, and
    // BuildAnswer turns the empty host into the short host name.
    if (facts_) facts_(&facts);
    std::string answer = BuildAnswer(facts);
    // Every query would say it again.
    if (answer.empty()) log_.Note("no answer", "Server: discovery answer does not fit");
    return answer;
}

int DiscoveryServer::ServeReady() {
    int fd = socket_ ? socket_->GetFd() : -1;
    if (fd < 0) return 0;
    int answered = 0;
    // At most 32 datagrams are read per call. The rest stay queued, keep the descriptor readable,
    // and are served on later turns.
    for (int i = 0; i < kDatagramsPerTurn; ++i) {
        char buffer[bindery::kDatagramSize + 1] = {};
        struct sockaddr_in from;
        socklen_t size = sizeof from;
        ssize_t n;
        do {
            // At most kDatagramSize bytes are read into a buffer one byte larger, so the
            // terminator written below always fits. MSG_DONTWAIT makes the call fail once the
            // queue is empty, which ends the loop; EINTR is retried.
            n = ::recvfrom(fd, buffer, bindery::kDatagramSize, MSG_DONTWAIT, reinterpret_cast<struct sockaddr*>(&from),
                           &size);
        } while (n < 0 && errno == EINTR);
        if (n < 0) break;
        buffer[n] = '\0';
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        std::string answer = AnswerTo(buffer, text);
        // A datagram that is no query, or whose answer does not fit, gets no reply, and the loop
        // moves on to the next one.
        if (answer.empty()) continue;
        // A send that would block is dropped instead of stalling the loop. Only sends that succeed
        // are counted.
        if (::sendto(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                     reinterpret_cast<const struct sockaddr*>(&from), size) >= 0)
            ++answered;
    }
    return answered;
}
