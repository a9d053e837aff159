/*
 * Helper steps of the network login: each message is a one-group request encoded by
 * EncodeLoginGroup and sealed in a SecurePacket whose digest covers the message, the server's
 * nonce and the password hash. LoginHashPassword derives the hash with crypt_r from the advertised
 * salt, and LoginBuildProof picks a challenge whose digest can be carried. LoginReadPacket,
 * LoginSendPacket and LoginReadWait move and check packets on the data channel. Buffers holding
 * the password, the hash or digest inputs are SecretText or are wiped before release.
 */
#include "comm/link/login.h"

#include "comm/engine/protocol.h"
#include "comm/packets/qormd5.h"
#include "comm/link/saltcost.h"
#include "comm/packets/securepacket.h"
#include "comm/transport/stream.h"
#include "comm/request/transact.h"
#include "foundation/configmgr.h"
#include "foundation/globals.h"
#include "foundation/utils.h"

#include <crypt.h>
#include <cstdlib>
#include <cstring>

// Every login group shares the community and group id from the login namespace.
std::unique_ptr<TransactionGroup> NewLoginGroup() {
    auto group = std::make_unique<TransactionGroup>(txkind::Get);
    group->SetCommunity(login::kCommunity);
    group->SetId(login::kGroupId);
    return group;
}

int EncodeLoginGroup(Protocol* protocol, TransactionGroup* group, std::string* text) {
    if (!protocol || !group || !text) return rc::NothingToSend;
    text->clear();
    // Only the first message's command is taken; a build failure, no message or an empty command
    // gives rc::NothingToSend with text left empty.
    if (protocol->BuildRequests(group) != 0) return rc::NothingToSend;
    List* messages = group->GetMessageList();
    Message* first = messages ? static_cast<Message*>(messages->First()) : nullptr;
    if (!first || !first->GetCommand() || !*first->GetCommand()) return rc::NothingToSend;
    *text = first->GetCommand();
    return 0;
}

// back moves the challenge that many seconds into the past: with a time text of "1000" and back 2
// the result is "998"; back 0 returns the text unchanged.
std::string LoginChallenge(long back) {
    char text[login::kChallengeSize] = {0};
    GetSystemTimeString(text, sizeof text);
    if (back == 0) return text;
    long long seconds = std::atoll(text) - back;
    return std::to_string(seconds);
}

std::string LoginGrantWord() {
    if (!gConfigManager) return login::kDefaultGrantWord;
    char word[64] = {0};
    int result = gConfigManager->GetByKey(login::kGrantSection, login::kGrantKey, word, sizeof word);
    // The default word is used without a configuration manager, on a lookup error, or when the
    // stored value is empty; a value that came from defaults is accepted.
    if ((result != rc::Ok && result != rc::FromDefault) || !word[0]) return login::kDefaultGrantWord;
    return word;
}

int LoginHashPassword(const char* password, const char* salt, SecretText* hash) {
    if (!hash) return rc::NothingToSend;
    hash->Assign(nullptr);
    // An empty salt, or one whose cost SaltCostAcceptable rejects, yields no hash.
    if (!salt || !*salt || !SaltCostAcceptable(salt)) return rc::NothingToSend;
    // crypt_r keeps its work area (which holds the password's traces) in
    // memory we own and wipe, not in a static buffer.
    auto data = std::make_unique<struct crypt_data>();
    std::memset(data.get(), 0, sizeof *data);
    const char* result = crypt_r(password ? password : "", salt, data.get());
    int answer = rc::NothingToSend;
    // A null, empty or '*'-prefixed result counts as failure, since crypt returns a '*' string for
    // a salt it cannot use.
    if (result && result[0] && result[0] != '*') {
        hash->Assign(result);
        answer = 0;
    }
    SecretWipe(data.get(), sizeof *data);
    return answer;
}

std::string LoginDigest(const std::string& a, const std::string& b, const std::string& c) {
    // Built in one buffer, so no intermediate copy of a secret is left
    // unwiped.
    SecretText joined;
    joined.Get().reserve(a.size() + b.size() + c.size());
    joined.Get().append(a).append(b).append(c);
    QorMD5 md5(joined.c_str());
    return std::string(md5.GetDigest());
}

bool LoginWholeDigest(const std::string& a, const std::string& b, const std::string& c, SecretText* digest) {
    digest->Assign(nullptr);
    SecretText joined;
    joined.Get().reserve(a.size() + b.size() + c.size());
    joined.Get().append(a).append(b).append(c);
    QorMD5 md5(joined.c_str());
    // The raw digest is later handed to SecurePacket as a C string, so a zero byte inside it would
    // cut it short; such a digest is refused.
    if (md5.HasZeroByte()) return false;
    digest->Get().assign(md5.GetDigest(), QorMD5::DigestSize);
    return true;
}

int LoginDigestMatches(const std::string& a, const std::string& b, const std::string& c, const SecurePacket& packet) {
    SecretText joined;
    joined.Get().reserve(a.size() + b.size() + c.size());
    joined.Get().append(a).append(b).append(c);
    QorMD5 md5(joined.c_str());
    // The expected digest comes from the packet with its length and is compared through Matches,
    // not as text.
    return md5.Matches(packet.GetDigest(), packet.GetDigestLength());
}

int LoginBuildProof(Protocol* protocol, const std::string& nonce, const std::string& hash, std::string* message,
                    SecretText* digest) {
    if (!message || !digest) return rc::NothingToSend;
    message->clear();
    digest->Assign(nullptr);
    if (nonce.empty() || hash.empty()) return rc::NothingToSend;
    // Up to kMaxVariations challenges are tried, each one second further back, until the digest
    // over message, nonce and hash has no zero byte; an encode failure stops at once.
    for (long back = 0; back < login::kMaxVariations; ++back) {
        auto group = NewLoginGroup();
        group->AddItem(new TransactionItem(txkind::Get, login::ClientChallenge, LoginChallenge(back).c_str()));
        if (EncodeLoginGroup(protocol, group.get(), message) != 0) return rc::NothingToSend;
        if (LoginWholeDigest(*message, nonce, hash, digest)) return 0;
    }
    // When no challenge qualifies, the message is cleared so nothing half-built is sent.
    message->clear();
    return rc::NothingToSend;
}

int LoginReadPacket(Stream* channel, std::unique_ptr<SecurePacket>* packet, int timeoutMs) {
    if (!channel || !packet) return rc::NoDataChannel;
    packet->reset();
    // The extra byte keeps room for the terminator when a read fills kReadRoom.
    std::unique_ptr<char[]> buffer(new char[login::kReadRoom + 1]);
    std::memset(buffer.get(), 0, login::kReadRoom + 1);
    int length = login::kReadRoom;
    int result = channel->Read(buffer.get(), &length, timeoutMs);
    if (result == 0) {
        // The reported length is clamped into 0..kReadRoom before the terminator is placed, so the
        // index stays inside the buffer.
        if (length < 0) length = 0;
        if (length > login::kReadRoom) length = login::kReadRoom;
        buffer[length] = '\0';
        packet->reset(new SecurePacket(buffer.get()));
    }
    // The raw bytes are wiped after the packet is built, whether or not the read succeeded.
    SecretWipe(buffer.get(), login::kReadRoom + 1);
    return result;
}

int LoginSendPacket(Stream* channel, const std::string& message, const std::string& digest) {
    if (!channel) return rc::NoDataChannel;
    SecurePacket packet(message.c_str(), digest.c_str());
    // A packet that could not be built is not written.
    if (!packet.GetPacket()) return rc::NothingToSend;
    return channel->Write(packet.GetPacket());
}

int LoginReadWait(Protocol* protocol, const SecurePacket& packet, const std::string& nonce, long* seconds) {
    const char* message = packet.GetMessage();
    if (!protocol || !seconds || !message || nonce.empty()) return rc::DigestMismatch;
    // The wait reply's digest covers only the message and the nonce, with an empty third part.
    if (!LoginDigestMatches(message, nonce, std::string(), packet)) return rc::DigestMismatch;
    std::unique_ptr<TransactionGroup> group(protocol->DecodeGroup(message));
    TransactionItem* item = group ? group->FindItem(login::LoginWait) : nullptr;
    const char* text = item ? item->GetValue() : nullptr;
    if (!text || !*text) return rc::DigestMismatch;
    long value = 0;
    // Only decimal digits are accepted and the running value is checked after each one, so it
    // never passes kMaxWaitSeconds: "45" gives 4, then 45. A sign, any other character or a value
    // of zero gives rc::DigestMismatch.
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return rc::DigestMismatch;
        value = value * 10 + (*p - '0');
        if (value > login::kMaxWaitSeconds) return rc::DigestMismatch;
    }
    if (value < 1) return rc::DigestMismatch;
    *seconds = value;
    return 0;
}
