// MD5 digest of a text (RFC 1321), kept as 16 raw bytes and a zero byte.
// Digests are handled as zero-terminated strings by both ends of the login,
// so a digest ends, for every purpose, at its first zero byte.
#pragma once

#include <cstddef>
#include <cstdint>

class QorMD5 {
public:
    enum { DigestSize = 16 };

    // With a text, the digest of its bytes up to the terminating NUL; with
    // null, an all-zero digest.
    explicit QorMD5(const char* text);
    virtual ~QorMD5();

    // The 16 bytes followed by a zero byte.
    const char* GetDigest() const { return reinterpret_cast<const char*>(digest_); }

    // 1 when both digests are present and equal as zero-terminated strings
    // over at most 16 bytes, else 0. Good enough for a checksum; a digest
    // that proves a secret is checked with Matches.
    static int Compare(const char* a, const char* b);
    // 1 when the received digest holds exactly 16 bytes and all of them
    // equal this digest's, else 0; the bytes are compared in constant time.
    // A received digest shorter than 16 bytes (cut at a zero byte, or empty)
    // never matches, so a proof cannot be guessed one byte at a time.
    int Matches(const char* received, size_t receivedLength) const;
    // 1 when one of the 16 bytes is zero: such a digest cannot travel whole.
    int HasZeroByte() const;

private:
    void Compute(const void* data, size_t size);

    unsigned char digest_[DigestSize + 1];
};
