/*
 * Checks the MD5 digest class and the SecurePacket framing built on it. A built packet is a
 * three-digit total length, the message after its own three-digit prefix, an eight-character
 * separator, then the digest; parsing splits at the first separator and writes the message's own
 * length back into its prefix. Digests are handled as zero-terminated text, so a digest holding a
 * zero byte travels cut short, and Compare stops at a zero byte shared by both sides or after 16
 * bytes. Packets over 999 characters and messages under three characters are not built.
 */
#include "comm/packets/qormd5.h"
#include "comm/packets/securepacket.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reads exactly DigestSize bytes, zero bytes included, so a digest with an inner zero still prints
// in full; the unsigned cast keeps bytes above 0x7f at two hex digits.
std::string Hex(const char* digest) {
    std::string out;
    char two[3];
    for (int i = 0; i < QorMD5::DigestSize; ++i) {
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(digest[i]));
        out += two;
    }
    return out;
}

// A digest of 16 printable bytes, so it survives zero-terminated handling.
const char kDigest16[] = "0123456789abcdef";

// Total must be at least 3; the prefix is the total itself, so Message(95) is "095" followed by 92
// 'm' characters.
std::string Message(size_t total) {
    char prefix[4];
    std::snprintf(prefix, sizeof prefix, "%03zu", total);
    return std::string(prefix) + std::string(total - 3, 'm');
}

} // namespace

TEST(QorMD5, Rfc1321TestSuite) {
    struct Case {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        QorMD5 md5(c.text);
        EXPECT_EQ(Hex(md5.GetDigest()), c.hex) << '"' << c.text << '"';
        // The digest buffer carries a terminating zero after its 16 bytes, which is what lets the
        // packet code read it as a string.
        EXPECT_EQ(md5.GetDigest()[QorMD5::DigestSize], '\0');
    }
}

TEST(QorMD5, PaddingBoundaries) {
    // Lengths around the 56-byte padding edge and whole blocks: compare with
    // digests known for runs of "a".
    struct Case {
        size_t n;
        const char* hex;
    } cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},
    };
    for (const Case& c : cases) {
        std::string text(c.n, 'a');
        EXPECT_EQ(Hex(QorMD5(text.c_str()).GetDigest()), c.hex) << c.n;
    }
}

TEST(QorMD5, NullTextGivesZeroDigest) {
    QorMD5 md5(nullptr);
    // The loop runs to DigestSize inclusive, so the terminator is checked too, and a null text
    // reads as an empty digest.
    for (int i = 0; i <= QorMD5::DigestSize; ++i) EXPECT_EQ(md5.GetDigest()[i], '\0');
}

TEST(QorMD5, CompareStopsAtZeroByteAndAtSixteen) {
    char a[17] = "abcdefghijklmnop";
    char b[17] = "abcdefghijklmnop";
    EXPECT_EQ(QorMD5::Compare(a, b), 1);
    b[15] = 'X';
    // Only the last compared byte differs, and that is enough to give 0.
    EXPECT_EQ(QorMD5::Compare(a, b), 0);
    // Differences after a zero byte at the same position do not count.
    a[5] = b[5] = '\0';
    EXPECT_EQ(QorMD5::Compare(a, b), 1);
    // Only 16 bytes are compared.
    char c[20] = "abcdefghijklmnopXYZ", d[20] = "abcdefghijklmnopQRS";
    // The bytes from 17 on differ but are never read.
    EXPECT_EQ(QorMD5::Compare(c, d), 1);
    // A null on either side never matches, not even two nulls.
    EXPECT_EQ(QorMD5::Compare(nullptr, a), 0);
    EXPECT_EQ(QorMD5::Compare(a, nullptr), 0);
    EXPECT_EQ(QorMD5::Compare(nullptr, nullptr), 0);
}

TEST(SecurePacket, BuildsLengthPrefixedPacket) {
    std::string message = Message(95);
    SecurePacket packet(message.c_str(), kDigest16);
    ASSERT_NE(packet.GetPacket(), nullptr);
    std::string text = packet.GetPacket();
    // 3 for the length field, 92 message characters after its prefix, 8 for the separator and 16
    // for the digest give 119.
    EXPECT_EQ(text.size(), 119u);
    EXPECT_EQ(text.substr(0, 3), "119");
    EXPECT_EQ(text.substr(3, 92), message.substr(3));
    EXPECT_EQ(text.substr(95, 8), "!@#$%^&*");
    EXPECT_EQ(text.substr(103), kDigest16);
}

TEST(SecurePacket, ParseRestoresMessageAndDigest) {
    std::string message = Message(95);
    SecurePacket built(message.c_str(), kDigest16);
    SecurePacket parsed(built.GetPacket());
    ASSERT_NE(parsed.GetMessage(), nullptr);
    EXPECT_EQ(std::string(parsed.GetMessage()), message);
    // The packet's "119" in front is replaced by the message's own length on parsing.
    EXPECT_EQ(std::string(parsed.GetMessage()).substr(0, 3), "095");
    ASSERT_NE(parsed.GetDigest(), nullptr);
    EXPECT_STREQ(parsed.GetDigest(), kDigest16);
    EXPECT_STREQ(parsed.GetPacket(), built.GetPacket());
}

// The length counts the whole packet, not the message alone.
TEST(SecurePacket, LengthFieldRule) {
    // "00%d" up to 9, "0%d" up to 99, "%d" from 100.
    struct Case {
        size_t messageLength;
        const char* digest;
        const char* prefix;
    } cases[] = {
        {3, "", "011"},      // 3 + 8
        {5, "ab", "015"},    // 5 + 8 + 2
        {83, "x", "092"},
        {91, "", "099"},
        {92, "", "100"},
        {3, "abcdefghijklmnop", "027"},
    };
    // Each case: 83 message characters plus 8 separator plus a 1-character digest give "092"; 91
    // plus 8 gives the last two-digit length "099", and 92 plus 8 the first three-digit one.
    for (const Case& c : cases) {
        std::string message = Message(c.messageLength);
        SecurePacket packet(message.c_str(), c.digest);
        ASSERT_NE(packet.GetPacket(), nullptr) << c.messageLength;
        EXPECT_EQ(std::string(packet.GetPacket()).substr(0, 3), c.prefix) << c.messageLength;
        SecurePacket back(packet.GetPacket());
        ASSERT_NE(back.GetMessage(), nullptr);
        EXPECT_EQ(std::string(back.GetMessage()), message);
    }
}

TEST(SecurePacket, MessageAndDigestMissing) {
    SecurePacket noMessage(nullptr, kDigest16);
    EXPECT_EQ(noMessage.GetPacket(), nullptr);
    EXPECT_EQ(noMessage.GetMessage(), nullptr);
    EXPECT_STREQ(noMessage.GetDigest(), kDigest16);

    // With no digest the packet is the message alone, with no separator added.
    std::string message = Message(20);
    SecurePacket noDigest(message.c_str(), nullptr);
    ASSERT_NE(noDigest.GetPacket(), nullptr);
    EXPECT_EQ(std::string(noDigest.GetPacket()), message);
    EXPECT_EQ(noDigest.GetDigest(), nullptr);

    SecurePacket nothing(nullptr);
    EXPECT_EQ(nothing.GetMessage(), nullptr);
    EXPECT_EQ(nothing.GetDigest(), nullptr);
    EXPECT_EQ(nothing.GetPacket(), nullptr);
}

// Without a separator the whole text is the message and its "042" prefix is not rewritten to the
// real length.
TEST(SecurePacket, PacketWithoutSeparatorIsAllMessage) {
    const char* text = "042 not a packet, prefix left as it is";
    SecurePacket packet(text);
    EXPECT_STREQ(packet.GetMessage(), text);
    EXPECT_EQ(packet.GetDigest(), nullptr);
}

// Fewer than three characters before the separator cannot hold a length field, so no message comes
// out, though the digest does.
TEST(SecurePacket, ShortPartBeforeSeparatorIsNoMessage) {
    SecurePacket packet("ab!@#$%^&*digest");
    EXPECT_EQ(packet.GetMessage(), nullptr);
    EXPECT_STREQ(packet.GetDigest(), "digest");
    SecurePacket firstSeparatorWins("0xx!@#$%^&*d1!@#$%^&*d2");
    // Only the first separator splits, so "0xx" becomes "003" and the second separator stays
    // inside the digest.
    EXPECT_STREQ(firstSeparatorWins.GetMessage(), "003");
    EXPECT_STREQ(firstSeparatorWins.GetDigest(), "d1!@#$%^&*d2");
}

TEST(SecurePacket, NothingOver999IsBuilt) {
    // 983 + 8 + 8 = 999 still fits; one more character does not.
    std::string fits = Message(983);
    SecurePacket ok(fits.c_str(), "12345678");
    ASSERT_NE(ok.GetPacket(), nullptr);
    EXPECT_EQ(std::strlen(ok.GetPacket()), 999u);
    EXPECT_EQ(std::string(ok.GetPacket()).substr(0, 3), "999");

    std::string tooLong = Message(984);
    SecurePacket refused(tooLong.c_str(), "12345678");
    EXPECT_EQ(refused.GetPacket(), nullptr);

    // Even with no digest and no separator, 1000 characters exceed the three-digit length.
    std::string longPlain(1000, '9');
    SecurePacket plain(longPlain.c_str(), nullptr);
    EXPECT_EQ(plain.GetPacket(), nullptr);

    // Nor does a message too short to carry its length field.
    SecurePacket tiny("12", kDigest16);
    EXPECT_EQ(tiny.GetPacket(), nullptr);
}

TEST(SecurePacket, DigestWithZeroFirstByteStillVerifies) {
    // Find a text whose MD5 begins with a zero byte: its digest travels empty.
    std::string message;
    // Up to 100000 candidates are tried; Message(20) plus six digits gives 26 characters, hence
    // the prefix "026".
    for (int i = 0; i < 100000; ++i) {
        std::string candidate = Message(20) + std::to_string(100000 + i); // 26 characters
        candidate.replace(0, 3, "026");
        if (QorMD5(candidate.c_str()).GetDigest()[0] == '\0') {
            message = candidate;
            break;
        }
    }
    ASSERT_FALSE(message.empty());
    QorMD5 sent(message.c_str());
    SecurePacket packet(message.c_str(), sent.GetDigest());
    ASSERT_NE(packet.GetPacket(), nullptr);
    // A digest whose first byte is zero reads as empty, so the packet ends right at the separator.
    EXPECT_EQ(std::string(packet.GetPacket()).substr(3), message.substr(3) + "!@#$%^&*");

    SecurePacket received(packet.GetPacket());
    ASSERT_NE(received.GetMessage(), nullptr);
    ASSERT_NE(received.GetDigest(), nullptr);
    QorMD5 computed(received.GetMessage());
    // Both sides begin with a zero byte, so Compare stops at once and reports a match.
    EXPECT_EQ(QorMD5::Compare(computed.GetDigest(), received.GetDigest()), 1);

    // An empty digest does not verify a digest that does not start with zero.
    QorMD5 other("abc");
    EXPECT_EQ(QorMD5::Compare(other.GetDigest(), received.GetDigest()), 0);
}

TEST(SecurePacket, LoginStyleRoundTrip) {
    // A message and its digest: the receiver recomputes it over the message.
    std::string message = "000vantix|0|1|0|2006=host|2007=GetSetAlert|40001=100000000";
    // The message is 58 characters long, so the prefix becomes "058"; this only works while the
    // length has two digits.
    message.replace(0, 3, "0" + std::to_string(message.size()));
    QorMD5 digest(message.c_str());
    SecurePacket sent(message.c_str(), digest.GetDigest());
    SecurePacket received(sent.GetPacket());
    ASSERT_NE(received.GetMessage(), nullptr);
    EXPECT_EQ(std::string(received.GetMessage()), message);
    EXPECT_EQ(QorMD5::Compare(QorMD5(received.GetMessage()).GetDigest(), received.GetDigest()), 1);
    // A changed message no longer matches.
    std::string changed = message;
    changed.back() = '1';
    EXPECT_EQ(QorMD5::Compare(QorMD5(changed.c_str()).GetDigest(), received.GetDigest()), 0);
}
