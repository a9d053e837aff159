// The stand-in server's half of the four-step network login on one data
// connection: it answers the sign-on with a nonce, checks the proof against
// the crypt(3) hash held in its settings, and signs its last answer with the
// grant word only when the proof was right.
#pragma once

#include "comm/protocols/gcip.h"
#include "comm/link/secret.h"

#include <functional>
#include <string>

class ServerLogin {
public:
    enum class Step { AwaitSignOn, AwaitProof, Granted, Refused };
    // Item of the last answer: "1" granted, "0" refused (the client does not
    // read it; the digest decides).
    static constexpr int kVerdictItem = 40003;

    // Gives the nonce of one sign-on; empty refuses the sign-on.
    using NonceSource = std::function<std::string()>;

    // passwordHash: the crypt(3) hash from the settings; without one every
    // login is refused. Nonces come from nonces, by default NewNonce.
    explicit ServerLogin(const std::string& passwordHash, NonceSource nonces = NonceSource());

    // Takes one received packet and fills answer with the packet to send
    // (empty when nothing is to be sent). Returns the step reached. A proof
    // is granted only when its digest is the whole expected one, all 16
    // bytes; the grant's header id is varied until its own digest is whole.
    Step Take(const char* packet, std::string* answer);
    // A proof that came while its host must still wait after wrong ones:
    // it is not checked (a guess learns nothing) and is answered at once
    // with a refusal that names the seconds left (item 40004, rounded up),
    // signed as every refusal is, so a client can tell the user to wait.
    // Refused; nothing is answered at any other step.
    Step Defer(long long waitMs, std::string* answer);
    Step GetStep() const { return step_; }

    // The salt part of a crypt(3) hash: up to its last "$" for the "$id$"
    // methods, the first two characters for traditional DES; "" for none.
    static std::string SaltOf(const std::string& hash);
    // 32 hexadecimal digits from the system's random source; empty when it
    // cannot give 16 bytes (the sign-on is then refused).
    static std::string NewNonce();

private:
    std::string Encode(int code, const char* value, int id = 1, int waitSeconds = 0);
    // A signed refusal: the verdict "0", and the wait when one is given.
    std::string Refusal(int waitSeconds);

    SecretText hash_;
    NonceSource nonces_;
    SecretText nonce_;
    GcipProtocol protocol_;
    Step step_ = Step::AwaitSignOn;
};
