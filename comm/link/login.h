// What both ends of the four-step network login share: the item codes, the
// login group, the grant word setting, the password hash through crypt(3)
// and the digests that travel in the login's signed packets.
#pragma once

#include "comm/link/secret.h"

#include <cstddef>
#include <memory>
#include <string>

class Protocol;
class SecurePacket;
class Stream;
class TransactionGroup;

namespace login {
enum : int {
    LocalHostName = 2001,   // asked from the device's owner
    SignOnHost = 2006,
    SignOnMode = 2007,
    SignOnInfo = 2008,
    LoginPassword = 7028,   // asked from the device's owner
    ClientChallenge = 40001,
    ServerNonce = 40002,
    // In a refusal: the seconds the server takes no password from this
    // host after wrong ones; a client says so instead of "invalid password".
    LoginWait = 40004,
    PasswordSalt = 40005,
};
constexpr const char* kCommunity = "vantix";
constexpr int kGroupId = 1;
constexpr int kReadRoom = 8192;        // one login packet is read into this
constexpr int kReadTimeoutMs = 9000;
constexpr size_t kChallengeSize = 50;
constexpr size_t kMaxNonce = 49;       // a nonce is shorter than 50 characters
constexpr size_t kPasswordSize = 256;
constexpr const char* kModeLanman = "Lanman";
constexpr const char* kModeGetSetAlert = "GetSetAlert";
constexpr const char* kSignOnInfo = "N/A";
// The word the server mixes into the digest of its last answer when it
// accepts a password: a setting, the same on both ends.
constexpr const char* kGrantSection = "Network";
constexpr const char* kGrantKey = "LoginGrantWord";
constexpr const char* kDefaultGrantWord = "GRANTED";
// A proof or grant whose digest holds a zero byte cannot travel whole (the
// packet carries the digest only up to its first zero byte), so the sender
// varies a field of its own message, at most this many times, until the
// digest has none. About one digest in sixteen has a zero byte.
constexpr int kMaxVariations = 256;
// The longest wait a refusal may name (a day); a longer one is no wait.
constexpr long kMaxWaitSeconds = 86400;
} // namespace login

// A kind-0 group with the login's community and id 1.
std::unique_ptr<TransactionGroup> NewLoginGroup();
// Encodes the group with the protocol (BuildRequests) into text, the
// command of its 999 message: 0, or 116 when nothing was encoded.
int EncodeLoginGroup(Protocol* protocol, TransactionGroup* group, std::string* text);
// The challenge text: the clock's seconds since the epoch, less back
// seconds (a proof varies it to keep zero bytes out of its digest).
std::string LoginChallenge(long back = 0);
// The grant word: setting Network/LoginGrantWord, "GRANTED" when the
// setting or the configuration is missing or empty.
std::string LoginGrantWord();
// H = crypt(3) (password, salt) into hash: 0, or 116 when the salt is
// missing or empty, is one whose cost a login must not pay, or crypt failed
// (null, or a result beginning with "*").
int LoginHashPassword(const char* password, const char* salt, SecretText* hash);
// The MD5 digest (as the packets carry it: up to its first zero byte) of the
// plain concatenation a + b + c; the joined text is wiped.
std::string LoginDigest(const std::string& a, const std::string& b, const std::string& c = std::string());
// The whole 16-byte MD5 digest of a + b + c into digest: true, or false
// (digest empty) when a byte of it is zero, so it could not travel whole.
bool LoginWholeDigest(const std::string& a, const std::string& b, const std::string& c, SecretText* digest);
// 1 when the packet's digest is the whole MD5 of a + b + c, all 16 bytes
// (compared in constant time), else 0. A proof or a grant is checked only
// this way: a digest cut at a zero byte, or empty, never passes.
int LoginDigestMatches(const std::string& a, const std::string& b, const std::string& c, const SecurePacket& packet);
// Step 3's signed proof: a login group with a challenge, encoded into
// message, and digest = MD5 (message + nonce + hash) whole; the challenge
// goes back a second at a time until the digest holds no zero byte. 0, or
// 116 when nothing could be encoded, nonce or hash is empty, or no variation
// gave a whole digest.
int LoginBuildProof(Protocol* protocol, const std::string& nonce, const std::string& hash, std::string* message,
                    SecretText* digest);
// Reads one login packet within timeoutMs into packet: 0, or the read's
// result (the read buffer is wiped).
int LoginReadPacket(Stream* channel, std::unique_ptr<SecurePacket>* packet,
                    int timeoutMs = login::kReadTimeoutMs);
// A refusal that says the host must wait: its digest the whole MD5 of its
// message + nonce (as the server signs a refusal), its message a login
// group whose item 40004 holds 1 to kMaxWaitSeconds in digits. 0 with
// *seconds set, else 115.
int LoginReadWait(Protocol* protocol, const SecurePacket& packet, const std::string& nonce, long* seconds);
// Sends SecurePacket (message, digest): 0, 116 when no packet could be
// built, or the write's result.
int LoginSendPacket(Stream* channel, const std::string& message, const std::string& digest);
