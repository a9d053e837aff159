/*
 * Computes the MD5 of a text once, at construction: whole 64-byte blocks go straight through
 * Md5State, the rest is padded into one or two final blocks, and the four state words are stored
 * as 16 little-endian bytes and a zero. Compare treats digests as strings, while Matches checks a
 * received proof in constant time. The tail, the state and the digest are wiped with SecretWipe.
 */
#include "comm/packets/qormd5.h"

#include "comm/link/secret.h"

#include <cstring>

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
const uint32_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n is always a kShift value, 4 to 23, so neither shift reaches 32.
inline uint32_t RotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

struct Md5State {
    // These are the standard initial words; each Block adds its result to them.
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

    void Block(const unsigned char* p) {
        uint32_t m[16];
        // Each block is read as 16 little-endian words, so the digest does not depend on the
        // host's byte order.
        for (int i = 0; i < 16; ++i)
            m[i] = uint32_t(p[i * 4]) | uint32_t(p[i * 4 + 1]) << 8 | uint32_t(p[i * 4 + 2]) << 16 |
                   uint32_t(p[i * 4 + 3]) << 24;
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // g picks the message word for the step; step 17, for example, uses word (5*17+1)%16 =
            // 6. Then the four registers rotate by one place.
            uint32_t next = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
};

} // namespace

QorMD5::QorMD5(const char* text) {
    std::memset(digest_, 0, sizeof digest_);
    if (text) Compute(text, std::strlen(text));
}

// A digest may be a login proof: wiped with the object.
QorMD5::~QorMD5() { SecretWipe(digest_, sizeof digest_); }

void QorMD5::Compute(const void* data, size_t size) {
    Md5State state;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // For example, 100 bytes give one whole block here and leave 36 for the tail.
    size_t whole = size / 64 * 64;
    for (size_t off = 0; off < whole; off += 64) state.Block(p + off);

    // Padding: a one bit, zeros, then the bit length, little-endian, so the
    // tail fills one or two final blocks.
    unsigned char tail[128] = {};
    size_t rest = size - whole;
    if (rest) std::memcpy(tail, p + whole, rest);
    tail[rest] = 0x80;
    // With 56 or more bytes left, the 0x80 and the 8-byte length no longer fit one block: 60 left
    // bytes need a 128-byte tail, while 36 need 64. rest is at most 63, so tail[rest] stays inside
    // the array.
    size_t tailSize = rest < 56 ? 64 : 128;
    uint64_t bits = static_cast<uint64_t>(size) * 8;
    for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    state.Block(tail);
    if (tailSize == 128) state.Block(tail + 64);

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest_[i * 4 + j] = static_cast<unsigned char>(state.h[i] >> (8 * j));
    // The extra byte keeps GetDigest a zero-terminated string.
    digest_[DigestSize] = 0;
    // The tail holds the end of the hashed text, which may be a secret.
    SecretWipe(tail, sizeof tail);
    SecretWipe(&state, sizeof state);
}

int QorMD5::Compare(const char* a, const char* b) {
    if (!a || !b) return 0;
    // strncmp stops at the first zero byte, so two digests equal up to a shared zero byte compare
    // equal even when later bytes differ.
    return std::strncmp(a, b, DigestSize) == 0 ? 1 : 0;
}

int QorMD5::Matches(const char* received, size_t receivedLength) const {
    if (!received || receivedLength != DigestSize) return 0;
    unsigned char difference = 0;
    // Every byte is XORed and ORed in with no early exit, so the time taken does not depend on
    // where a difference lies.
    for (size_t i = 0; i < DigestSize; ++i)
        difference |= static_cast<unsigned char>(digest_[i] ^ static_cast<unsigned char>(received[i]));
    return difference == 0 ? 1 : 0;
}

int QorMD5::HasZeroByte() const {
    for (size_t i = 0; i < DigestSize; ++i)
        if (digest_[i] == 0) return 1;
    return 0;
}
