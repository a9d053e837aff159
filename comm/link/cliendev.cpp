#include "comm/link/cliendev.h"

#include "comm/link/alertloop.h"
#include "comm/link/controller.h"
#include "comm/protocols/gcip.h"
#include "comm/link/login.h"
#include "comm/transport/netaddr.h"
#include "comm/transport/resolver.h"
#include "comm/packets/qormd5.h"
#include "comm/packets/securepacket.h"
#include "comm/transport/tcpsocket.h"
#include "comm/request/transact.h"
#include "foundation/clock.h"
#include "foundation/configmgr.h"
#include "foundation/dispatch.h"
#include "foundation/errlogger.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/keytable.h"
#include "foundation/procmgr.h"
#include "foundation/threadable.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace {

constexpr int kUseTcpCode = 402; // UseTCP, section Network
constexpr int kHostNameRoom = 256;
constexpr int kDataConnectTimeoutMs = 10000;
constexpr int kAlertConnectTimeoutMs = 1000;
// How long an open may wait for a name server.
constexpr int kResolveBoundMs = 3000;

// Takes the item out of its group by identity and deletes it; the group's
// cursor is reset so it never points at the freed node.
void RemoveItem(TransactionGroup* group, TransactionItem* item) {
    List* items = group ? group->GetItemList() : nullptr;
    if (!items || !item) return;
    for (Node* n = items->GetHead(); n; n = n->GetNext()) {
        if (n->GetData() == item) {
            items->RemoveNode(n);
            delete item;
            break;
        }
    }
    group->FirstItem();
}

void CloseStream(Stream* stream) {
    if (stream && !stream->IsClosed()) stream->Close();
}

// The id and kind in a message's header: true when both are readable.
bool ReadIdAndKind(std::string_view text, int* id, int* kind) {
    if (GcipProtocol::ReadId(text, id) != rc::Ok) return false;
    // ReadId has seen length, version, community and type, none empty: the
    // type is the field after the third "|".
    size_t at = 0;
    for (int bars = 0; bars < 3; ++bars) {
        at = text.find('|', at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    size_t end = text.find('|', at);
    if (end == std::string_view::npos) return false;
    return GcipProtocol::CheckType(text.substr(at, end - at), kind) == rc::Ok;
}

} // namespace

// BaseClientCommDevice -------------------------------------------------------

BaseClientCommDevice::BaseClientCommDevice(UpdateObj* owner, const char* serverName, int mode)
    : CommDevice(owner), mode_(mode), serverName_(serverName ? serverName : "") {
    BaseClientCommDevice::CreateProtocol();
    // The device hears its own link-state events first, so its state is set
    // before any other subscriber reacts.
    BaseClientCommDevice::Register(kLinkStateCode, this);
}

BaseClientCommDevice::~BaseClientCommDevice() {
    StopAlertTask();
    hook_.reset();
}

int BaseClientCommDevice::CreateProtocol() {
    SetProtocol(new GcipProtocol);
    return 0;
}

Stream* BaseClientCommDevice::GetDataChannel() const { return dynamic_cast<Stream*>(GetPort()); }

int BaseClientCommDevice::Update(Event* event) {
    if (event && event->GetCode() == kLinkStateCode && event->GetValue()) {
        switch (std::atoi(event->GetValue())) {
        case kValueUpsLost:
        case kValueUpsLostToo:
        case kValuePortReset:
            SetLinkState(CommDevice::kUpsLinkLost);
            break;
        case kLinkConnected:
            SetLinkState(kLinkNormal);
            SetBusy(0);
            break;
        case kValueServerLost:
            SetLinkState(kServerLost);
            SetBusy(1);
            break;
        default:
            break;
        }
    }
    return CommDevice::Update(event);
}

int BaseClientCommDevice::Register(int code, UpdateObj* observer) {
    UpdateObj::Register(code, observer);
    Protocol* protocol = GetProtocol();
    if (!protocol || !protocol->IsPollable(code)) return 0;

    List* polls = GetPollList();
    TransactionGroup* group = polls ? static_cast<TransactionGroup*>(polls->First()) : nullptr;
    // One item per code: a second observer only subscribes.
    if (group && group->FindItem(code)) return 0;

    std::unique_ptr<TransactionGroup> fresh;
    if (!group) {
        fresh = std::make_unique<TransactionGroup>(txkind::Get);
        group = fresh.get();
    }
    auto* item = new TransactionItem(txkind::Get, code, "0");
    if (group->AddItem(item) != 0) {
        delete item;
        return 0;
    }
    if (protocol->SubmitGroup(group) != 0) {
        // The group keeps the request it had before.
        if (!fresh) RemoveItem(group, item);
        return 0;
    }
    if (fresh)
        AddPollGroup(fresh.release());
    else if (!GetCurrentPollGroup())
        SetCurrentPollGroup(group);
    return 0;
}

int BaseClientCommDevice::Unregister(int code, UpdateObj* observer) {
    UpdateObj::Unregister(code, observer);
    if (GetDispatcher() && GetDispatcher()->SubscriberCount(code) > 0) return 0;
    List* polls = GetPollList();
    if (!polls || polls->Count() == 0) return 0;
    auto* group = static_cast<TransactionGroup*>(polls->First());
    TransactionItem* item = group ? group->FindItem(code) : nullptr;
    if (!item) return 0;
    RemoveItem(group, item);
    List* items = group->GetItemList();
    if (!items || items->Count() == 0) {
        // Nothing left to ask: polling rests until a code is registered.
        RemovePollGroup(group);
        return 0;
    }
    // The request must stop naming the code at once.
    if (Protocol* protocol = GetProtocol()) protocol->SubmitGroup(group);
    return 0;
}

int BaseClientCommDevice::RenewRequest(TransactionGroup* group) {
    Protocol* protocol = GetProtocol();
    if (!group || !protocol) return rc::NoProtocol;
    // A fresh id for every request sent, so a late or repeated reply to an
    // earlier one can never pass for the answer to this one.
    group->SetId(TransactionGroup::TakeNextId());
    return protocol->BuildRequests(group);
}

int BaseClientCommDevice::ReadMessage(Stream* data, long long deadline, std::string* text) {
    if (!readRoom_) readRoom_.reset(new char[kReplyRoom + 1]);
    for (;;) {
        MessageBuffer::Take take = dataBuffer_.Next(text);
        if (take == MessageBuffer::Whole) return 0;
        // A reply must be read whole: one that is not a message leaves the
        // request unanswered, and the stream is not trusted after it.
        if (take == MessageBuffer::Malformed || take == MessageBuffer::Unreadable)
            return kOutOfStep;
        long long left = deadline - ClockNowMs();
        if (left <= 0) return rc::Timeout;
        int length = kReplyRoom;
        int read = data->Read(readRoom_.get(), &length, static_cast<int>(left));
        if (read != 0) return read;
        if (length <= 0) return rc::ReadFailed;
        if (length > kReplyRoom) length = kReplyRoom;
        if (!dataBuffer_.Append(readRoom_.get(), static_cast<size_t>(length))) return kOutOfStep;
    }
}

int BaseClientCommDevice::ReceiveReply(Message* message) {
    if (!message) return rc::NullArgument;
    Stream* data = GetDataChannel();
    if (!data) {
        message->SetError(rc::DeviceBusy);
        return rc::WriteFailed;
    }
    const char* command = message->GetCommand() ? message->GetCommand() : "";
    int wantedId = -1, wantedKind = -1;
    const bool matched = ReadIdAndKind(command, &wantedId, &wantedKind);
    int result = data->Write(command);
    bool outOfStep = false;
    if (result == 0) {
        long long deadline = ClockNowMs() + ReplyTimeoutMs();
        std::string text;
        for (;;) {
            int read = ReadMessage(data, deadline, &text);
            if (read == kOutOfStep) outOfStep = true;
            if (read != 0) {
                result = rc::ReadFailed;
                break;
            }
            int id = -1, kind = -1;
            // Only the reply to this request answers it: its id and its
            // kind (a Get answered as a Get). Anything else (a duplicate, a
            // late reply to an earlier request, another client's reply, the
            // answer to a request someone else wrote with this id) is
            // dropped and the read goes on.
            if (!matched || (ReadIdAndKind(text, &id, &kind) && id == wantedId && kind == wantedKind)) {
                message->SetReply(text.c_str());
                break;
            }
        }
    }
    message->SetError(result == 0 ? 0 : rc::DeviceBusy);
    if (result != 0 && !data->IsClosed()) {
        // Subscribers of 207 in order: this device (lost, busy), then the
        // controller, which closes the connection later, outside this call.
        ReportServerLost();
        // Bytes out of step are never read again: what follows them could
        // pass for a reply.
        if (outOfStep) {
            data->Close();
            dataBuffer_.Clear();
        }
    }
    return result;
}

namespace {
std::atomic<long> gReplyTimeoutMs{BaseClientCommDevice::kReplyTimeoutMs};
} // namespace

long BaseClientCommDevice::ReplyTimeoutMs() {
    return gReplyTimeoutMs.load();
}

void BaseClientCommDevice::SetReplyTimeoutMs(long ms) {
    gReplyTimeoutMs = ms > 0 ? ms : static_cast<long>(kReplyTimeoutMs);
}

void BaseClientCommDevice::ReportServerLost() {
    Event lost(kLinkStateCode, static_cast<int>(kValueServerLost));
    UpdateObj::Update(&lost);
}

int BaseClientCommDevice::RunHook() {
    if (!hook_) return 0;
    char unused[8] = "";
    return hook_->Get(0, unused, sizeof unused);
}

int BaseClientCommDevice::StartHook() {
    if (!hook_) return 0;
    return hook_->Update(nullptr);
}

int BaseClientCommDevice::DispatchReply(const char* text) {
    Protocol* protocol = GetProtocol();
    if (!protocol || !text) return rc::NotFound;
    std::unique_ptr<TransactionGroup> group(protocol->DecodeGroup(text));
    if (!group) return rc::NotFound;
    for (TransactionItem* item = group->FirstItem(); item; item = group->NextItem()) {
        if (item->GetError() != 0) continue;
        Event event(item->GetCode(), item->GetValue() ? item->GetValue() : "");
        if (List* attributes = item->GetAttributeList())
            for (Node* n = attributes->GetHead(); n; n = n->GetNext())
                if (auto* attribute = static_cast<Attribute*>(n->GetData()))
                    event.AddExtraAttribute(new Attribute(*attribute));
        UpdateObj::Update(&event);
    }
    return 0;
}

std::string BaseClientCommDevice::LocalHost() {
    char host[kHostNameRoom] = "";
    if (UpdateObj* owner = GetOwner()) owner->Get(login::LocalHostName, host, sizeof host);
    host[sizeof host - 1] = '\0';
    return host;
}

int BaseClientCommDevice::AddSignOnItems(TransactionGroup* group) {
    std::string host = LocalHost();
    group->AddItem(new TransactionItem(txkind::Get, login::SignOnHost, host.c_str()));
    group->AddItem(new TransactionItem(txkind::Get, login::SignOnMode,
                                       mode_ == 1 ? login::kModeLanman : login::kModeGetSetAlert));
    group->AddItem(new TransactionItem(txkind::Get, login::SignOnInfo, login::kSignOnInfo));
    return 0;
}

int BaseClientCommDevice::LocalSignOn() {
    auto group = NewLoginGroup();
    AddSignOnItems(group.get());
    std::string text;
    if (EncodeLoginGroup(GetProtocol(), group.get(), &text) != 0) return rc::SignOnNothingToSend;
    Stream* data = GetDataChannel();
    if (!data) return rc::NoDataChannel;
    int result = data->Write(text.c_str());
    if (result != 0) return result;
    std::unique_ptr<char[]> buffer(new char[kReplyRoom + 1]);
    int length = kReplyRoom;
    result = data->Read(buffer.get(), &length, static_cast<int>(ReplyTimeoutMs()));
    if (result == 0 && length > 0) {
        buffer[length < kReplyRoom ? length : kReplyRoom] = '\0';
        // Read only to keep the channel in step; the answer is not used.
        std::unique_ptr<TransactionGroup> answer(GetProtocol()->DecodeGroup(buffer.get()));
    }
    return result;
}

int BaseClientCommDevice::NetworkLogin() {
    int result = LoginSignOn();
    if (result == 0) result = LoginReadNonce();
    if (result == 0) result = LoginSendProof();
    if (result == 0) result = LoginCheckGrant();
    return result;
}

int BaseClientCommDevice::LoginSignOn() {
    auto group = NewLoginGroup();
    AddSignOnItems(group.get());
    group->AddItem(new TransactionItem(txkind::Get, login::ClientChallenge, LoginChallenge().c_str()));
    std::string t1;
    if (EncodeLoginGroup(GetProtocol(), group.get(), &t1) != 0) return rc::NothingToSend;
    Stream* data = GetDataChannel();
    if (!data) return rc::NoDataChannel;
    return LoginSendPacket(data, t1, LoginDigest(t1, std::string()));
}

int BaseClientCommDevice::LoginReadNonce() {
    Stream* data = GetDataChannel();
    if (!data) return rc::NoDataChannel;
    std::unique_ptr<SecurePacket> packet;
    int result = LoginReadPacket(data, &packet, static_cast<int>(ReplyTimeoutMs()));
    if (result != 0) return result;
    const char* message = packet ? packet->GetMessage() : nullptr;
    if (!message) return rc::NothingToSend;
    std::string expected = LoginDigest(message, std::string());
    if (!QorMD5::Compare(expected.c_str(), packet->GetDigest())) return rc::DigestMismatch;
    std::unique_ptr<TransactionGroup> group(GetProtocol() ? GetProtocol()->DecodeGroup(message) : nullptr);
    if (!group) return 0;
    for (TransactionItem* item = group->FirstItem(); item; item = group->NextItem()) {
        const char* value = item->GetValue();
        // A nonce is shorter than 50 characters; a longer one is no nonce.
        if (item->GetCode() == login::ServerNonce && value && std::strlen(value) <= login::kMaxNonce)
            SetNonce(value);
        if (item->GetCode() == login::ServerNonce && value) SecretWipe(const_cast<char*>(value), std::strlen(value));
    }
    return 0;
}

int BaseClientCommDevice::LoginSendProof() {
    SecretText hash;
    std::string salt;
    auto* controller = dynamic_cast<Controller*>(GetOwner());
    if (controller && controller->GetServerSalt(&salt) == 0 && !salt.empty()) {
        char password[login::kPasswordSize] = "";
        GetOwner()->Get(login::LoginPassword, password, sizeof password);
        password[sizeof password - 1] = '\0';
        LoginHashPassword(password, salt.c_str(), &hash);
        SecretWipe(password, sizeof password);
    }
    // The challenge is varied until the proof's digest travels whole.
    std::string t3;
    SecretText proof;
    if (LoginBuildProof(GetProtocol(), nonce_.Get(), hash.Get(), &t3, &proof) != 0) return rc::NothingToSend;
    Stream* data = GetDataChannel();
    if (!data) return rc::NoDataChannel;
    return LoginSendPacket(data, t3, proof.Get());
}

int BaseClientCommDevice::LoginCheckGrant() {
    Stream* data = GetDataChannel();
    if (!data) return rc::NoDataChannel;
    std::unique_ptr<SecurePacket> packet;
    int result = LoginReadPacket(data, &packet, static_cast<int>(ReplyTimeoutMs()));
    if (result != 0) return result;
    const char* message = packet ? packet->GetMessage() : nullptr;
    if (!message || nonce_.empty()) return rc::NothingToSend;
    // All 16 bytes must match: a grant cut short at a zero byte is none.
    if (LoginDigestMatches(message, nonce_.Get(), LoginGrantWord(), *packet)) return 0;
    // A server that takes no password for a while after wrong ones says
    // so, and how long: the user is told to wait, not that the password
    // was wrong.
    long seconds = 0;
    if (LoginReadWait(GetProtocol(), *packet, nonce_.Get(), &seconds) == 0) {
        loginWait_ = seconds;
        return rc::LoginDeferred;
    }
    return rc::DigestMismatch;
}

int BaseClientCommDevice::StartAlertTask() {
    if (alertTask_) return 0;
    if (!GetAlertChannel()) return rc::NoDataChannel;
    auto* loop = new AlertLoop(this);
    alertTask_ = std::make_unique<Thread>(loop);
    int result = alertTask_->Start();
    Stream* channel = loop->GetChannel();
    if (gProcessManager && channel) {
        int added = gProcessManager->AddFile(loop, channel->GetFd());
        if (result == 0) result = added;
    }
    return result;
}

void BaseClientCommDevice::StopAlertTask() { alertTask_.reset(); }

// ClientCommDevice -----------------------------------------------------------

ClientCommDevice::ClientCommDevice(UpdateObj* owner, const char* serverName, int mode)
    : BaseClientCommDevice(owner, serverName, mode) {}

ClientCommDevice::~ClientCommDevice() {
    SetPort(nullptr);
    StopAlertTask();
    DropChannels();
}

bool ClientCommDevice::UseTcp() {
    char value[32] = "";
    if (gConfigManager) {
        gConfigManager->Get(kUseTcpCode, value, sizeof value);
    } else if (const KeyTableRow* row = FindKeyRowByCode(kUseTcpCode)) {
        std::snprintf(value, sizeof value, "%s", row->defaultValue ? row->defaultValue : "");
    }
    return strcasecmp(value, "YES") == 0;
}

std::unique_ptr<Stream> ClientCommDevice::ReleaseAlertChannel() { return std::move(alertChannel_); }

Stream* ClientCommDevice::GetAlertChannel() {
    if (alertChannel_) return alertChannel_.get();
    Thread* task = GetAlertTask();
    auto* loop = task ? dynamic_cast<AlertLoop*>(task->GetTask()) : nullptr;
    return loop ? loop->GetChannel() : nullptr;
}

void ClientCommDevice::CloseListenPipes() {
    if (fifos_.dataListen) CloseStream(fifos_.dataListen.get());
    if (fifos_.alertListen) CloseStream(fifos_.alertListen.get());
    fifos_.dataListen.reset();
    fifos_.alertListen.reset();
}

void ClientCommDevice::DropChannels() {
    StopAlertTask();
    if (alertChannel_) CloseStream(alertChannel_.get());
    alertChannel_.reset();
    SetPort(nullptr);
    fifos_.data.reset();
    fifos_.alert.reset();
    CloseListenPipes();
}

int ClientCommDevice::Open() {
    const bool tcp = UseTcp();
    // Alerts keep the framing of the channel they were opened on.
    SetAlertsFramed(tcp ? 1 : 0);
    int result;
    if (tcp) {
        // The address discovery saw this server answer from, so the salt of
        // the login and the address belong to the same server; a name that
        // discovery never saw is resolved once, within a bound.
        std::string dotted;
        auto* controller = dynamic_cast<Controller*>(GetOwner());
        if (!controller || controller->GetServerAddress(&dotted) != 0 || dotted.empty())
            ResolveHostBounded(GetServerName(), kResolveBoundMs, &dotted);
        NetAddr server(dotted.c_str());
        auto data = std::make_unique<TcpSocket>(server, SocketClient, SocketDataPort);
        auto alert = std::make_unique<TcpSocket>(server, SocketClient, SocketAlertPort);
        data->Initialize();
        alert->Initialize();
        SetPort(data.release());
        alertChannel_ = std::move(alert);
        result = OpenNetwork();
    } else {
        result = OpenPipes();
    }
    if (result != 0) {
        // Nothing of a failed attempt stays open.
        DropChannels();
        SetStatus(result);
        return result;
    }

    // The link probe: a server that lost its UPS keeps the device asking
    // for 207 until it reads 302. A probe whose exchange lost the server
    // leaves the device lost and busy for the controller to close.
    char value[16] = "";
    int probe = CommDevice::Get(kLinkStateCode, value, sizeof value);
    if (GetLinkState() != kServerLost)
        SetLinkState(probe == 0 && std::strcmp(value, "302") == 0 ? CommDevice::kLinkNormal : CommDevice::kUpsLinkLost);

    if (!HasPollTask()) StartPolling();
    SignalPollTask();
    SetStatus(0);
    return 0;
}

int ClientCommDevice::OpenNetwork() {
    if (!UseTcp()) return 0;
    auto* data = dynamic_cast<TcpSocket*>(GetDataChannel());
    auto* alert = dynamic_cast<TcpSocket*>(alertChannel_.get());
    if (!data || !alert) return rc::NoDataChannel;

    int result = data->Open();
    if (result == rc::OpenFailed) LogErrorText("Unable to open connection with server", __FILE__, __LINE__, 0);
    if (result != 0) return result;
    result = data->Connect(kDataConnectTimeoutMs);
    if (result == 0) {
        result = alert->Open();
        if (result == 0) result = alert->Connect(kAlertConnectTimeoutMs);
        if (result == 0) result = StartAlertTask();
        if (result == 0) result = NetworkLogin();
        if (result != 0) {
            StopAlertTask();
            if (alertChannel_) CloseStream(alertChannel_.get());
        }
    }
    if (result != 0) CloseStream(data);
    return result;
}

int ClientCommDevice::OpenPipes() {
    int result = FifoClientAttach(&fifos_);
    if (result != 0) return result;
    return ConnectFifos(fifos_.dataPath.c_str(), fifos_.alertPath.c_str());
}

int ClientCommDevice::ConnectFifos(const char* dataPath, const char* alertPath) {
    if (dataPath) fifos_.dataPath = dataPath;
    if (alertPath) fifos_.alertPath = alertPath;
    return FifoClientConnect(&fifos_, [this]() {
        // Both channels are verified: they become the device's.
        SetPort(fifos_.data.release());
        alertChannel_ = std::move(fifos_.alert);
        int result = StartAlertTask();
        if (result == 0) result = LocalSignOn();
        if (result != 0) StopAlertTask();
        return result;
    });
}
