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
#include "tests/support/product_dir.h"

#include <crypt.h>
#include <gtest/gtest.h>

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
