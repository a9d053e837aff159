#include "comm/packets/securepacket.h"

#include "comm/link/secret.h"

#include <cstdio>
#include <cstring>

namespace {

// Writes n (0..999) over the first 3 characters: "00%d", "0%d" or "%d".
void PutLength(std::string& text, size_t n) {
    char field[8];
    std::snprintf(field, sizeof field, "%03u", static_cast<unsigned>(n));
    text.replace(0, 3, field, 3);
}

} // namespace

SecurePacket::SecurePacket(const char* message, const char* digest) {
    if (message) {
        message_ = message;
        hasMessage_ = true;
    }
    if (digest) {
        digest_ = digest; // up to its first zero byte, as both ends handle it
        hasDigest_ = true;
    }
    Build();
}

SecurePacket::SecurePacket(const char* packet) {
    if (packet) {
        packet_ = packet;
        hasPacket_ = true;
    }
    Parse();
}

// A login packet carries a proof or a nonce: nothing of it outlives the
// packet.
SecurePacket::~SecurePacket() {
    SecretWipe(message_);
    SecretWipe(digest_);
    SecretWipe(packet_);
}

void SecurePacket::Build() {
    // A message shorter than its own length field cannot carry one, and a
    // packet over 999 characters would lose a digit of its length.
    if (!hasMessage_ || message_.size() < 3) return;
    if (!hasDigest_) {
        if (message_.size() > MaxPacket) return;
        packet_ = message_;
        hasPacket_ = true;
        return;
    }
    std::string joined = message_ + Separator() + digest_;
    if (joined.size() > MaxPacket) return;
    PutLength(joined, joined.size());
    packet_ = std::move(joined);
    hasPacket_ = true;
}

void SecurePacket::Parse() {
    if (!hasPacket_) return;
    size_t sep = packet_.find(Separator());
    if (sep == std::string::npos) {
        message_ = packet_;
        hasMessage_ = true;
        return;
    }
    // The message gets back the length prefix that Build wrote over; one
    // that cannot hold a 3-digit length is no message.
    if (sep >= 3 && sep <= MaxPacket) {
        message_ = packet_.substr(0, sep);
        PutLength(message_, message_.size());
        hasMessage_ = true;
    }
    // An empty digest stays present: a digest whose first byte is zero
    // travels empty and must still verify against the computed one.
    digest_ = packet_.substr(sep + std::strlen(Separator()));
    hasDigest_ = true;
}
