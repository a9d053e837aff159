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
} // namespace login

// A kind-0 group with the login's community and id 1.
std::unique_ptr<TransactionGroup> NewLoginGroup();
// Encodes the group with the protocol (BuildRequests) into text, the
// command of its 999 message: 0, or 116 when nothing was encoded.
int EncodeLoginGroup(Protocol* protocol, TransactionGroup* group, std::string* text);
// The challenge text: the clock's seconds since the epoch.
std::string LoginChallenge();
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
// Reads one login packet within 9000 ms into packet: 0, or the read's
// result (the read buffer is wiped).
int LoginReadPacket(Stream* channel, std::unique_ptr<SecurePacket>* packet);
// Sends SecurePacket (message, digest): 0, 116 when no packet could be
// built, or the write's result.
int LoginSendPacket(Stream* channel, const std::string& message, const std::string& digest);
