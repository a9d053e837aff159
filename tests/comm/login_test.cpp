// The four-step network login: the client device's steps against the stand-in
// server's half in the same process, through a channel whose peer is the
// server's login object.
#include "comm/protocols/gcip.h"
#include "comm/link/login.h"
#include "comm/packets/qormd5.h"
#include "comm/packets/securepacket.h"
#include "foundation/configmgr.h"
#include "server/serverlogin.h"
#include "tests/comm/link_doubles.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"

#include <crypt.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace linktest;

constexpr const char* kSalt = "$5$abcdefgh$";

std::string Hash(const char* password, const char* salt) {
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char* h = crypt_r(password, salt, &data);
    return h ? h : "";
}

class LoginTest : public ProductDirTest {
protected:
    LoginTest() : server_(Hash("right", kSalt)) {
        owner_.password = "right";
        owner_.salt = kSalt;
        device_ = std::make_unique<TestDevice>(&owner_);
        channel_ = new ScriptStream;
        channel_->Open();
        channel_->peer = [this](const std::string& text) {
            std::string answer;
            server_.Take(text.c_str(), &answer);
            return answer;
        };
        device_->UsePort(channel_);
    }
    // True when no text the client wrote holds the password or its hash.
    bool SecretsStayed() const {
        std::string hash = Hash("right", kSalt);
        for (const auto& w : channel_->written)
            if (w.find("right") != std::string::npos || w.find(hash) != std::string::npos) return false;
        return true;
    }

    FakeOwner owner_;
    ServerLogin server_;
    std::unique_ptr<TestDevice> device_;
    ScriptStream* channel_; // the device's
};

TEST_F(LoginTest, TheRightPasswordLogsInAndNeitherItNorItsHashTravels) {
    EXPECT_EQ(device_->NetworkLogin(), 0);
    EXPECT_EQ(server_.GetStep(), ServerLogin::Step::Granted);
    ASSERT_EQ(channel_->written.size(), 2u);
    EXPECT_EQ(std::strlen(device_->GetNonce()), 32u);
    EXPECT_TRUE(SecretsStayed());
    EXPECT_EQ(owner_.passwordReads, 1);

    // Step 1: the sign-on items and a challenge, signed with the MD5 of the
    // message alone.
    SecurePacket signOn(channel_->written[0].c_str());
    ASSERT_NE(signOn.GetMessage(), nullptr);
    std::string message = signOn.GetMessage();
    EXPECT_NE(message.find("|vantix|"), std::string::npos);
    EXPECT_NE(message.find("2006~clienthost|2007~GetSetAlert|2008~N/A|40001~"), std::string::npos);
    EXPECT_TRUE(QorMD5::Compare(QorMD5(message.c_str()).GetDigest(), signOn.GetDigest()));
}

TEST_F(LoginTest, AWrongOrEmptyPasswordIsRefusedWith115AtTheLastStep) {
    for (const char* password : {"wrong", ""}) {
        ServerLogin server(Hash("right", kSalt));
        channel_->peer = [&](const std::string& text) {
            std::string answer;
            server.Take(text.c_str(), &answer);
            return answer;
        };
        owner_.password = password;
        channel_->written.clear();
        EXPECT_EQ(device_->NetworkLogin(), rc::DigestMismatch) << password;
        // An empty password still gives a proof: the server decided.
        EXPECT_EQ(channel_->written.size(), 2u);
        EXPECT_EQ(server.GetStep(), ServerLogin::Step::Refused);
    }
}

// After wrong passwords the server took no password for 16 s and held its
// answer that long, past the client's wait: the right password then read
// "invalid password". A server that asks the host to wait says so at once,
// with the seconds, signed as its refusals are; the client tells that apart
// from a refused password (117 and the wait), and nothing else passes for it.
TEST_F(LoginTest, ARefusalThatNamesAWaitIsToldApartFromARefusedPassword) {
    // The server's own answer to a proof that came too early.
    for (long long waitMs : {16000LL, 1LL, 29001LL}) {
        ServerLogin server(Hash("right", kSalt));
        TestDevice device(&owner_);
        auto* channel = new ScriptStream;
        channel->Open();
        channel->peer = [&](const std::string& text) {
            std::string answer;
            if (server.GetStep() == ServerLogin::Step::AwaitProof)
                server.Defer(waitMs, &answer);
            else
                server.Take(text.c_str(), &answer);
            return answer;
        };
        device.UsePort(channel);
        EXPECT_EQ(device.NetworkLogin(), rc::LoginDeferred) << waitMs;
        EXPECT_EQ(device.GetLoginWait(), (waitMs + 999) / 1000);
        EXPECT_EQ(server.GetStep(), ServerLogin::Step::Refused) << "a proof was checked during the wait";
    }

    // Answers to the proof made here: only a wait signed as a refusal, in
    // digits within bounds, is a wait; everything else is a refused password.
    struct Case {
        const char* name;
        const char* wait;
        bool signedWithNonce;
        int expected;
    };
    const Case cases[] = {
        {"a wait", "30", true, rc::LoginDeferred},
        {"no wait item", nullptr, true, rc::DigestMismatch},
        {"signed without the nonce", "30", false, rc::DigestMismatch},
        {"not digits", "3x", true, rc::DigestMismatch},
        {"zero", "0", true, rc::DigestMismatch},
        {"past a day", "86401", true, rc::DigestMismatch},
        {"empty", "", true, rc::DigestMismatch},
    };
    for (const Case& c : cases) {
        ServerLogin server(Hash("right", kSalt));
        TestDevice device(&owner_);
        auto* channel = new ScriptStream;
        channel->Open();
        channel->peer = [&](const std::string& text) {
            std::string answer;
            if (server.GetStep() != ServerLogin::Step::AwaitProof) {
                server.Take(text.c_str(), &answer);
                return answer;
            }
            std::unique_ptr<TransactionGroup> group = NewLoginGroup();
            group->AddItem(new TransactionItem(txkind::Get, ServerLogin::kVerdictItem, "0"));
            if (c.wait) group->AddItem(new TransactionItem(txkind::Get, login::LoginWait, c.wait));
            GcipProtocol gcip;
            std::string message;
            SecretText digest;
            for (int id = 1; id < 256; ++id) {
                group->SetId(id);
                EXPECT_EQ(EncodeLoginGroup(&gcip, group.get(), &message), 0);
                if (LoginWholeDigest(message, c.signedWithNonce ? device.GetNonce() : "", "", &digest)) break;
            }
            return std::string(SecurePacket(message.c_str(), digest.c_str()).GetPacket());
        };
        device.UsePort(channel);
        EXPECT_EQ(device.NetworkLogin(), c.expected) << c.name;
        EXPECT_EQ(device.GetLoginWait(), c.expected == rc::LoginDeferred ? 30 : 0) << c.name;
    }

    // A wrong password is still a refused password, with no wait.
    owner_.password = "wrong";
    EXPECT_EQ(device_->NetworkLogin(), rc::DigestMismatch);
    EXPECT_EQ(device_->GetLoginWait(), 0);
}

TEST_F(LoginTest, NoSaltOrAFailedCryptGives116AndSendsNoProof) {
    struct Case {
        bool hasSalt;
        const char* salt;
    } cases[] = {
        {false, ""},                            // the server is not in the discovery list
        {true, ""},                             // it advertised an empty salt
        {true, "$9$nosuchmethod$"},             // crypt fails
        {true, "*0"},                           // crypt answers a failure text
        {true, "$5$rounds=999999999$costly$"},  // a cost no login may pay
    };
    for (const Case& c : cases) {
        ServerLogin server(Hash("right", kSalt));
        channel_->peer = [&](const std::string& text) {
            std::string answer;
            server.Take(text.c_str(), &answer);
            return answer;
        };
        owner_.hasSalt = c.hasSalt;
        owner_.salt = c.salt;
        channel_->written.clear();
        channel_->pending.clear();
        TestDevice device(&owner_);
        auto* channel = new ScriptStream;
        channel->Open();
        channel->peer = channel_->peer;
        device.UsePort(channel);
        EXPECT_EQ(device.NetworkLogin(), rc::NothingToSend) << c.salt;
        EXPECT_EQ(channel->written.size(), 1u) << c.salt; // the sign-on only
    }
    SecretText hash;
    EXPECT_EQ(LoginHashPassword("x", nullptr, &hash), rc::NothingToSend);
    EXPECT_EQ(LoginHashPassword("x", kSalt, &hash), 0);
    EXPECT_EQ(hash.Get(), Hash("x", kSalt));
}

TEST_F(LoginTest, ANonceSignedOverAnotherTextEndsTheLoginAt115WithNothingMoreSent) {
    channel_->peer = [](const std::string&) {
        GcipProtocol gcip;
        auto group = NewLoginGroup();
        group->AddItem(new TransactionItem(0, login::ServerNonce, "abcdef"));
        std::string text;
        EncodeLoginGroup(&gcip, group.get(), &text);
        SecurePacket packet(text.c_str(), QorMD5("some other text").GetDigest());
        return std::string(packet.GetPacket());
    };
    EXPECT_EQ(device_->NetworkLogin(), rc::DigestMismatch);
    EXPECT_EQ(channel_->written.size(), 1u);
}

TEST_F(LoginTest, ALastAnswerSignedWithAnotherWordIs115) {
    std::string nonce;
    channel_->peer = [&](const std::string& text) {
        std::string answer;
        if (server_.GetStep() == ServerLogin::Step::AwaitSignOn) {
            server_.Take(text.c_str(), &answer);
            return answer;
        }
        SecurePacket packet("015|1|vantix|0|", LoginDigest("015|1|vantix|0|", device_->GetNonce(), "REFUSED").c_str());
        return std::string(packet.GetPacket());
    };
    EXPECT_EQ(device_->NetworkLogin(), rc::DigestMismatch);
}

TEST_F(LoginTest, TheGrantWordIsASettingBothEndsRead) {
    EXPECT_EQ(LoginGrantWord(), "GRANTED");
    dir.Write("pelorin.ini", "[ Network ]\n LoginGrantWord = PERMITS\n");
    IniConfigManager config(dir.File("pelorin.ini").c_str());
    EXPECT_EQ(LoginGrantWord(), "PERMITS");
    std::string last;
    channel_->peer = [&](const std::string& text) {
        std::string answer;
        server_.Take(text.c_str(), &answer);
        last = answer;
        return answer;
    };
    EXPECT_EQ(device_->NetworkLogin(), 0);
    SecurePacket grant(last.c_str());
    ASSERT_NE(grant.GetMessage(), nullptr);
    std::string word = LoginDigest(grant.GetMessage(), device_->GetNonce(), "PERMITS");
    EXPECT_TRUE(QorMD5::Compare(word.c_str(), grant.GetDigest()));
}

TEST_F(LoginTest, EveryProofDiffersBecauseTheNonceDoes) {
    ASSERT_EQ(device_->NetworkLogin(), 0);
    std::string first = SecurePacket(channel_->written[1].c_str()).GetDigest();
    TestDevice other(&owner_);
    ServerLogin server(Hash("right", kSalt));
    auto* channel = new ScriptStream;
    channel->Open();
    channel->peer = [&](const std::string& text) {
        std::string answer;
        server.Take(text.c_str(), &answer);
        return answer;
    };
    other.UsePort(channel);
    ASSERT_EQ(other.NetworkLogin(), 0);
    EXPECT_NE(std::string(SecurePacket(channel->written[1].c_str()).GetDigest()), first);
}

TEST_F(LoginTest, ANonceOfFiftyCharactersOrMoreIsNoNonce) {
    channel_->peer = [](const std::string&) {
        GcipProtocol gcip;
        auto group = NewLoginGroup();
        group->AddItem(new TransactionItem(0, login::ServerNonce, std::string(50, 'n').c_str()));
        std::string text;
        EncodeLoginGroup(&gcip, group.get(), &text);
        return std::string(SecurePacket(text.c_str(), QorMD5(text.c_str()).GetDigest()).GetPacket());
    };
    EXPECT_EQ(device_->LoginSignOn(), 0);
    EXPECT_EQ(device_->LoginReadNonce(), 0);
    EXPECT_STREQ(device_->GetNonce(), "");
    EXPECT_EQ(device_->LoginSendProof(), rc::NothingToSend);
}

TEST_F(LoginTest, EveryStepWithoutADataChannelGives118) {
    TestDevice bare(&owner_);
    EXPECT_EQ(bare.LoginSignOn(), rc::NoDataChannel);
    EXPECT_EQ(bare.LoginReadNonce(), rc::NoDataChannel);
    bare.SetNonce("n");
    EXPECT_EQ(bare.LoginSendProof(), rc::NoDataChannel);
    EXPECT_EQ(bare.LoginCheckGrant(), rc::NoDataChannel);
    EXPECT_EQ(bare.NetworkLogin(), rc::NoDataChannel);
}

// The text of a login group with one item, encoded as both ends encode it.
std::string LoginText(int code, const char* value, int id = 1) {
    GcipProtocol gcip;
    auto group = NewLoginGroup();
    group->SetId(id);
    group->AddItem(new TransactionItem(0, code, value));
    std::string text;
    EncodeLoginGroup(&gcip, group.get(), &text);
    return text;
}

// Position of the first zero byte of MD5 (a + b + c), or -1 when none.
int FirstZero(const std::string& a, const std::string& b, const std::string& c) {
    QorMD5 md5((a + b + c).c_str());
    for (int i = 0; i < QorMD5::DigestSize; ++i)
        if (md5.GetDigest()[i] == '\0') return i;
    return -1;
}

// Nonces whose digest over (before + nonce + after) has its first zero byte
// at position zeroAt (-1: no zero byte), found by counting.
std::vector<std::string> NoncesWithZeroAt(const std::string& before, const std::string& after, int zeroAt, size_t count,
                                          long start = 0) {
    std::vector<std::string> found;
    for (long i = start; found.size() < count && i < start + 50000000; ++i) {
        std::string nonce = "n" + std::to_string(i);
        if (FirstZero(before, nonce, after) == zeroAt) found.push_back(nonce);
    }
    return found;
}

// A hostile client that knows no password, as it was found: it signs on,
// takes the nonce and sends a proof it made up. The server's nonces are
// picked so that the expected digest holds an early zero byte, the case in
// which a digest handled as a zero-terminated string is guessed.
class HostileProofTest : public ::testing::Test {
protected:
    HostileProofTest() : hash_(Hash("right", kSalt)), proof_(LoginText(login::ClientChallenge, "1000000000")) {}

    // The server's verdict on one proof digest, with the given nonce.
    ServerLogin::Step Try(const std::string& nonce, const std::string& digest) {
        ServerLogin server(hash_, [&] { return nonce; });
        std::string signOn = LoginText(login::SignOnHost, "evil");
        std::string answer;
        EXPECT_EQ(server.Take(SecurePacket(signOn.c_str(), QorMD5(signOn.c_str()).GetDigest()).GetPacket(), &answer),
                  ServerLogin::Step::AwaitProof);
        SecurePacket proof(proof_.c_str(), digest.c_str());
        EXPECT_NE(proof.GetPacket(), nullptr);
        return server.Take(proof.GetPacket(), &answer);
    }
    std::string Expected(const std::string& nonce) const {
        QorMD5 md5((proof_ + nonce + hash_).c_str());
        return std::string(md5.GetDigest(), QorMD5::DigestSize);
    }

    std::string hash_;
    std::string proof_;
};

TEST_F(HostileProofTest, EmptyAndShortProofsNeverLogInWhateverTheNonce) {
    // For each position of the first zero byte, nonces that put it there:
    // every cut of the expected digest, the empty one first, is refused.
    for (int zeroAt = 0; zeroAt < 4; ++zeroAt) {
        std::vector<std::string> nonces = NoncesWithZeroAt(proof_, hash_, zeroAt, zeroAt == 0 ? 40 : 8);
        ASSERT_FALSE(nonces.empty()) << zeroAt;
        for (const std::string& nonce : nonces) {
            std::string expected = Expected(nonce);
            for (int cut = 0; cut <= zeroAt; ++cut)
                EXPECT_EQ(Try(nonce, expected.substr(0, static_cast<size_t>(cut))), ServerLogin::Step::Refused)
                    << "nonce " << nonce << ", " << cut << " bytes";
        }
    }
    // A digest free of zero bytes, cut anywhere, is refused as well.
    std::string nonce = NoncesWithZeroAt(proof_, hash_, -1, 1).at(0);
    std::string expected = Expected(nonce);
    for (size_t cut = 0; cut < QorMD5::DigestSize; ++cut)
        EXPECT_EQ(Try(nonce, expected.substr(0, cut)), ServerLogin::Step::Refused) << cut << " bytes";
}

TEST_F(HostileProofTest, AProofOneByteOffOrLongerIsRefusedAndTheWholeOneIsGranted) {
    for (const std::string& nonce : NoncesWithZeroAt(proof_, hash_, -1, 4)) {
        std::string expected = Expected(nonce);
        for (size_t i = 0; i < QorMD5::DigestSize; ++i) {
            std::string off = expected;
            off[i] = static_cast<char>(off[i] ^ ((off[i] ^ 1) == 0 ? 2 : 1));
            EXPECT_EQ(Try(nonce, off), ServerLogin::Step::Refused) << "byte " << i;
        }
        EXPECT_EQ(Try(nonce, expected + "x"), ServerLogin::Step::Refused);
        EXPECT_EQ(Try(nonce, expected), ServerLogin::Step::Granted); // the harness itself is right
    }
}

TEST_F(LoginTest, AGrantWhoseDigestIsCutShortIsNoGrant) {
    // A server that knows neither the password nor the grant word picks a
    // nonce that puts a zero byte early in the grant's digest and sends the
    // digest up to there.
    std::string verdict = LoginText(ServerLogin::kVerdictItem, "1");
    for (int zeroAt = 0; zeroAt < 3; ++zeroAt) {
        std::string nonce = NoncesWithZeroAt(verdict, LoginGrantWord(), zeroAt, 1).at(0);
        std::string grantDigest(QorMD5((verdict + nonce + LoginGrantWord()).c_str()).GetDigest());
        ASSERT_EQ(grantDigest.size(), static_cast<size_t>(zeroAt));
        channel_->written.clear();
        channel_->peer = [&](const std::string& text) {
            std::string reply;
            if (channel_->written.size() == 1) {
                reply = LoginText(login::ServerNonce, nonce.c_str());
                return std::string(SecurePacket(reply.c_str(), QorMD5(reply.c_str()).GetDigest()).GetPacket());
            }
            (void)text;
            return std::string(SecurePacket(verdict.c_str(), grantDigest.c_str()).GetPacket());
        };
        TestDevice device(&owner_);
        auto* channel = new ScriptStream;
        channel->Open();
        channel->peer = [&](const std::string& text) {
            channel_->written.push_back(text);
            return channel_->peer(text);
        };
        device.UsePort(channel);
        EXPECT_EQ(device.NetworkLogin(), rc::DigestMismatch) << zeroAt;
    }
}

TEST_F(LoginTest, AThousandHonestLoginsInARowAllPass) {
    // The clock stands still, so the client's first proof text is known and
    // nonces can be picked that force each side to vary its own message:
    // the proof's challenge, the grant's header id.
    ScopedFakeClock clock;
    std::string hash = Hash("right", kSalt);
    std::string firstProof = LoginText(login::ClientChallenge, LoginChallenge().c_str());
    std::string firstGrant = LoginText(ServerLogin::kVerdictItem, "1");
    std::vector<std::string> proofHard, grantHard;
    for (int zeroAt = 0; zeroAt < 16; ++zeroAt) {
        for (const auto& n : NoncesWithZeroAt(firstProof, hash, zeroAt, 12)) proofHard.push_back(n);
        for (const auto& n : NoncesWithZeroAt(firstGrant, LoginGrantWord(), zeroAt, 12)) grantHard.push_back(n);
    }
    int varied = 0;
    for (int i = 0; i < 1000; ++i) {
        std::string nonce;
        if (i % 3 == 0) nonce = proofHard[static_cast<size_t>(i / 3) % proofHard.size()];
        else if (i % 3 == 1) nonce = grantHard[static_cast<size_t>(i / 3) % grantHard.size()];
        else nonce = ServerLogin::NewNonce();
        ServerLogin server(hash, [&] { return nonce; });
        TestDevice device(&owner_);
        auto* channel = new ScriptStream;
        channel->Open();
        std::string grant;
        channel->peer = [&](const std::string& text) {
            std::string answer;
            server.Take(text.c_str(), &answer);
            grant = answer;
            return answer;
        };
        device.UsePort(channel);
        ASSERT_EQ(device.NetworkLogin(), 0) << "login " << i << " nonce " << nonce;
        ASSERT_EQ(server.GetStep(), ServerLogin::Step::Granted);
        // Proof and grant both travelled whole.
        SecurePacket proof(channel->written.at(1).c_str());
        EXPECT_EQ(proof.GetDigestLength(), static_cast<size_t>(QorMD5::DigestSize));
        EXPECT_EQ(SecurePacket(grant.c_str()).GetDigestLength(), static_cast<size_t>(QorMD5::DigestSize));
        if (i % 3 == 0) {
            EXPECT_NE(std::string(proof.GetMessage()), firstProof);
            ++varied;
        }
        if (i % 3 == 1) {
            EXPECT_NE(std::string(SecurePacket(grant.c_str()).GetMessage()), firstGrant);
        }
    }
    EXPECT_GT(varied, 300);
}

TEST(ServerLoginSalt, TheSaltIsTheHashUpToItsLastDollarOrTwoCharacters) {
    EXPECT_EQ(ServerLogin::SaltOf("$5$abcdefgh$XYZ"), "$5$abcdefgh$");
    EXPECT_EQ(ServerLogin::SaltOf("$5$rounds=6000$abc$XYZ"), "$5$rounds=6000$abc$");
    EXPECT_EQ(ServerLogin::SaltOf("abXYZ0123"), "ab");
    EXPECT_EQ(ServerLogin::SaltOf(""), "");
    EXPECT_NE(ServerLogin::NewNonce(), ServerLogin::NewNonce());
}

TEST(ServerLoginRefusal, ASignOnWithABadDigestIsRefusedAndAServerWithoutHashGrantsNothing) {
    ServerLogin server("$5$abcdefgh$XYZ");
    std::string answer;
    SecurePacket bad("022|1|vantix|0|2008~x|", "0123456789abcdef");
    EXPECT_EQ(server.Take(bad.GetPacket(), &answer), ServerLogin::Step::Refused);
    EXPECT_TRUE(answer.empty());

    ServerLogin empty("");
    SecurePacket signOn("022|1|vantix|0|2008~x|", QorMD5("022|1|vantix|0|2008~x|").GetDigest());
    EXPECT_EQ(empty.Take(signOn.GetPacket(), &answer), ServerLogin::Step::AwaitProof);
    SecurePacket proof("023|1|vantix|0|40001~1|", "whatever proof!!");
    EXPECT_EQ(empty.Take(proof.GetPacket(), &answer), ServerLogin::Step::Refused);
    EXPECT_FALSE(answer.empty()); // an unsigned refusal, so the client reads 115
}

} // namespace
