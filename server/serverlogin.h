// The stand-in server's half of the four-step network login on one data
// connection: it answers the sign-on with a nonce, checks the proof against
// the crypt(3) hash held in its settings, and signs its last answer with the
// grant word only when the proof was right.
#pragma once

#include "comm/protocols/gcip.h"
#include "comm/link/secret.h"

#include <string>

class ServerLogin {
public:
    enum class Step { AwaitSignOn, AwaitProof, Granted, Refused };
    // Item of the last answer: "1" granted, "0" refused (the client does not
    // read it; the digest decides).
    static constexpr int kVerdictItem = 40003;

    // passwordHash: the crypt(3) hash from the settings; without one every
    // login is refused.
    explicit ServerLogin(const std::string& passwordHash);

    // Takes one received packet and fills answer with the packet to send
    // (empty when nothing is to be sent). Returns the step reached.
    Step Take(const char* packet, std::string* answer);
    Step GetStep() const { return step_; }

    // The salt part of a crypt(3) hash: up to its last "$" for the "$id$"
    // methods, the first two characters for traditional DES; "" for none.
    static std::string SaltOf(const std::string& hash);
    // 32 hexadecimal digits from the system's random source; empty when it
    // cannot give 16 bytes (the sign-on is then refused).
    static std::string NewNonce();

private:
    std::string Encode(int code, const char* value);

    SecretText hash_;
    SecretText nonce_;
    GcipProtocol protocol_;
    Step step_ = Step::AwaitSignOn;
};
