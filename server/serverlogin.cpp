/*
 * Runs the server's side of one login as a state machine held in step_. Take answers a sign-on
 * whose digest matches with a fresh nonce and moves to AwaitProof. It then checks the proof
 * against that nonce and the stored hash, and answers with a grant or a refusal. Defer ends
 * AwaitProof early with a refusal that names a wait. Each answer is an encoded login group wrapped
 * in a SecurePacket. The nonce is cleared once a proof is settled, and Granted or Refused ignore
 * later packets.
 */
#include "server/serverlogin.h"

#include "comm/link/login.h"
#include "comm/packets/qormd5.h"
#include "comm/packets/securepacket.h"
#include "comm/request/transact.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <utility>

ServerLogin::ServerLogin(const std::string& passwordHash, NonceSource nonces)
    : hash_(passwordHash), nonces_(std::move(nonces)) {}

std::string ServerLogin::SaltOf(const std::string& hash) {
    if (hash.empty()) return std::string();
    if (hash[0] == '$') {
        // For "$6$salt$hash" the last "$" is at 7, giving "$6$salt$". A hash whose only "$" is its
        // first gives no salt.
        size_t last = hash.rfind('$');
        return last == 0 ? std::string() : hash.substr(0, last + 1);
    }
    return hash.size() >= 2 ? hash.substr(0, 2) : std::string();
}

std::string ServerLogin::NewNonce() {
    unsigned char bytes[16] = {0};
    size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may return fewer bytes than asked, so the loop continues until all 16 are
        // filled. It retries on EINTR and stops on an error or a zero return.
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // A nonce the random source did not fill would be guessable: none at
    // all makes the sign-on fail instead.
    if (got < sizeof bytes) {
        SecretWipe(bytes, sizeof bytes);
        return std::string();
    }
    std::string text;
    char hex[3];
    // Each byte becomes two lowercase hex digits, so 16 bytes give 32 characters. hex has room for
    // the two digits and the terminator.
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += hex;
    }
    SecretWipe(bytes, sizeof bytes);
    return text;
}

std::string ServerLogin::Encode(int code, const char* value, int id, int waitSeconds) {
    auto group = NewLoginGroup();
    group->SetId(id);
    group->AddItem(new TransactionItem(txkind::Get, code, value));
    // A wait item is added only for a positive number of seconds, so a plain verdict carries one
    // item.
    if (waitSeconds > 0)
        group->AddItem(new TransactionItem(txkind::Get, login::LoginWait, std::to_string(waitSeconds).c_str()));
    std::string text;
    EncodeLoginGroup(&protocol_, group.get(), &text);
    return text;
}

ServerLogin::Step ServerLogin::Take(const char* text, std::string* answer) {
    answer->clear();
    SecurePacket packet(text);
    const char* message = packet.GetMessage();
    switch (step_) {
    case Step::AwaitSignOn: {
        // A sign-on without a message, or with a digest that does not match, is refused before any
        // nonce is made.
        if (!message || !QorMD5::Compare(LoginDigest(message, std::string()).c_str(), packet.GetDigest())) {
            step_ = Step::Refused;
            break;
        }
        // A NonceSource given to the constructor replaces NewNonce. Either one returning empty
        // refuses the sign-on.
        nonce_.Get() = nonces_ ? nonces_() : NewNonce();
        if (nonce_.empty()) {
            step_ = Step::Refused;
            break;
        }
        SecretText reply(Encode(login::ServerNonce, nonce_.c_str()));
        SecurePacket out(reply.c_str(), LoginDigest(reply.Get(), std::string()).c_str());
        if (out.GetPacket()) *answer = out.GetPacket();
        // If no packet could be built, nothing is sent and the login is refused.
        step_ = answer->empty() ? Step::Refused : Step::AwaitProof;
        break;
    }
    case Step::AwaitProof: {
        // Without a stored hash, a proof is never granted.
        bool granted = message && !hash_.empty() && LoginDigestMatches(message, nonce_.Get(), hash_.Get(), packet);
        std::string verdict;
        SecretText digest;
        if (granted) {
            // The client checks all 16 bytes of the grant: its id is varied
            // until the digest holds no zero byte and so travels whole.
            granted = false;
            // If no id up to kMaxVariations gives a whole digest, a correct proof still ends as a
            // refusal.
            for (int id = 1; id <= login::kMaxVariations && !granted; ++id) {
                verdict = Encode(kVerdictItem, "1", id);
                granted = !verdict.empty() && LoginWholeDigest(verdict, nonce_.Get(), LoginGrantWord(), &digest);
            }
        }
        if (granted) {
            SecurePacket out(verdict.c_str(), digest.c_str());
            if (out.GetPacket()) *answer = out.GetPacket();
        } else {
            // A refusal is signed without the grant word, so the client
            // reads 115.
            *answer = Refusal(0);
        }
        // The nonce is cleared whatever the verdict, so it cannot serve a second proof.
        nonce_.Assign(nullptr);
        step_ = granted ? Step::Granted : Step::Refused;
        break;
    }
    default:
        break;
    }
    return step_;
}

ServerLogin::Step ServerLogin::Defer(long long waitMs, std::string* answer) {
    answer->clear();
    if (step_ != Step::AwaitProof) return step_;
    // The wait is rounded up to whole seconds and kept between 1 and kMaxWaitSeconds. For example,
    // 1500 ms gives 2 s, and 0 ms is raised to 1 s.
    long long seconds = (waitMs + 999) / 1000;
    if (seconds < 1) seconds = 1;
    if (seconds > login::kMaxWaitSeconds) seconds = login::kMaxWaitSeconds;
    *answer = Refusal(static_cast<int>(seconds));
    nonce_.Assign(nullptr);
    step_ = Step::Refused;
    return step_;
}

std::string ServerLogin::Refusal(int waitSeconds) {
    std::string verdict;
    SecretText digest;
    // A refusal that names a wait is read only when its digest is whole:
    // its id is varied as the grant's is.
    for (int id = 1; id <= login::kMaxVariations; ++id) {
        verdict = Encode(kVerdictItem, "0", id, waitSeconds);
        if (verdict.empty()) return std::string();
        // With no wait, the first id is taken as it is. With a wait, ids are tried until the
        // digest made without the grant word is whole.
        if (waitSeconds == 0 || LoginWholeDigest(verdict, nonce_.Get(), std::string(), &digest)) break;
    }
    // When the loop leaves digest empty, the last verdict is signed with the ordinary login digest
    // instead.
    if (digest.empty()) digest.Get() = LoginDigest(verdict, nonce_.Get());
    SecurePacket out(verdict.c_str(), digest.c_str());
    return out.GetPacket() ? out.GetPacket() : std::string();
}
