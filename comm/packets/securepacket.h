// A login packet: a GCIP message and an MD5 digest joined into one text,
//   <3-digit packet length><message from its 4th character>!@#$%^&*<digest>
// and split again on receipt.
#pragma once

#include <string>

class SecurePacket {
public:
    // Joins copies of both (either may be null) into the packet.
    SecurePacket(const char* message, const char* digest);
    // Splits a copy of a received packet (may be null).
    explicit SecurePacket(const char* packet);
    virtual ~SecurePacket();

    SecurePacket(const SecurePacket&) = delete;
    SecurePacket& operator=(const SecurePacket&) = delete;

    // Each null when absent.
    const char* GetMessage() const { return hasMessage_ ? message_.c_str() : nullptr; }
    const char* GetDigest() const { return hasDigest_ ? digest_.c_str() : nullptr; }
    const char* GetPacket() const { return hasPacket_ ? packet_.c_str() : nullptr; }
    // Bytes of the digest (0 when absent).
    size_t GetDigestLength() const { return hasDigest_ ? digest_.size() : 0; }

    // The separator between message and digest; it is in no digest.
    static const char* Separator() { return "!@#$%^&*"; }
    // The length field has 3 digits, so nothing longer than this travels.
    enum { MaxPacket = 999 };

private:
    void Build();
    void Parse();

    std::string message_, digest_, packet_;
    bool hasMessage_ = false, hasDigest_ = false, hasPacket_ = false;
};
