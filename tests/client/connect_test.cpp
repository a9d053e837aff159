// The connect dialogue: the local server, a remote one with its password
// request and retries, cancelling, and the fall-backs to the local server.
#include "tests/client/app_fixture.h"

using namespace apptest;

namespace {

// The password dialogue answers: the text typed and OK, or Cancel (null).
void Answer(const char* password) {
    kitdrv::OnDialog(20, [password](WINDOW dlg) {
        if (!password) {
            kitdrv::Click(xvt_win_get_ctl(dlg, 2));
            return;
        }
        WINDOW field = xvt_win_get_ctl(dlg, 3);
        kitdrv::Type(field, password);
        EXPECT_EQ(kitdrv::Shown(field), std::string(std::strlen(password), '*'));
        kitdrv::Click(xvt_win_get_ctl(dlg, 1));
    });
}

int Notes(const char* text) {
    int n = 0;
    for (const auto& b : kitdrv::Boxes()) n += b.text == text;
    return n;
}

const char kInvalid[] = "You entered an invalid password. Please try again.";
const char kUnanswered[] = "The server did not answer.";
const char kEntry[] = "**upshost  RX 1400 On Line";

} // namespace

class ConnectTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        link.network = 0;
        // The chooser at start-up is left with Cancel: the test connects.
        kitdrv::OnDialog(7, [](WINDOW dlg) { kitdrv::Click(xvt_win_get_ctl(dlg, 2)); });
    }
};

TEST_F(ConnectTest, RemoteServerWithTheRightPassword) {
    Answer("right");
    Step([&] {
        EXPECT_EQ(Fe()->Set(2001, kEntry), 0);
        EXPECT_EQ(link.openedWith, std::vector<std::string>{"upshost"});
        EXPECT_EQ(link.passwordsTried, std::vector<std::string>{"right"});
        EXPECT_TRUE(Fe()->IsConnected());
        EXPECT_TRUE(Fe()->IsConnectDone());
        EXPECT_TRUE(Enabled(1040));
        EXPECT_EQ(Notes(kInvalid), 0);
    });
    Run();
    EXPECT_TRUE(kitdrv::Reports().empty());
}

TEST_F(ConnectTest, WrongPasswordThenRetries) {
    Answer("wrong");
    Answer("also wrong");
    Answer("right");
    Step([&] {
        EXPECT_EQ(Fe()->Set(2001, kEntry), 0);
        EXPECT_EQ(link.passwordsTried, (std::vector<std::string>{"wrong", "also wrong", "right"}));
        EXPECT_EQ(Notes(kInvalid), 2);
        EXPECT_TRUE(Fe()->IsConnected());
    });
    Run();
}

TEST_F(ConnectTest, CancelConnectsNothing) {
    Answer(nullptr);
    Step([&] {
        Fe()->Set(2001, kEntry);
        EXPECT_EQ(link.opens, 0);
        EXPECT_FALSE(Fe()->IsConnected());
        // Only the connect target was set.
        EXPECT_STREQ(App()->GetController()->GetServerName(), "upshost");
    });
    Run();
}

TEST_F(ConnectTest, CancelAfterAWrongPasswordTriesNoMore) {
    Answer("wrong");
    Answer(nullptr);
    Step([&] {
        EXPECT_NE(Fe()->Set(2001, kEntry), 0);
        EXPECT_EQ(link.passwordsTried, std::vector<std::string>{"wrong"});
        EXPECT_EQ(link.opens, 1);
        EXPECT_EQ(Notes(kInvalid), 1);
        EXPECT_FALSE(Fe()->IsConnected());
        EXPECT_FALSE(Enabled(1040));
    });
    Run();
}

TEST_F(ConnectTest, ShortEntriesNameNoHostAndReadNothingPastTheirEnd) {
    Answer("right");
    Answer("right");
    Step([&] {
        Fe()->Set(2001, "*");
        Fe()->Set(2001, "**");
        ASSERT_EQ(link.openedWith.size(), 2u);
        EXPECT_EQ(link.openedWith[0], "");
        EXPECT_EQ(link.openedWith[1], "");
    });
    Run();
}

TEST_F(ConnectTest, AFailedOpenPublishesServerLostOnce) {
    Watcher watcher;
    Answer("right");
    link.openResult = rc::ConnectFailed;
    kitdrv::AnswerBox(0);
    Step([&] {
        Fe()->Register(207, &watcher);
        Fe()->Register(7008, &watcher);
        EXPECT_EQ(Fe()->Set(2001, kEntry), rc::ConnectFailed);
        EXPECT_EQ(watcher.Count(207), 1);
        EXPECT_EQ(watcher.Last(207), "381");
        EXPECT_EQ(watcher.Count(7008), 0);
        Fe()->Unregister(207, &watcher);
        Fe()->Unregister(7008, &watcher);
    });
    Run();
}

// The login passes but the link's first exchange goes unanswered: the user
// is told so, over the network and locally, and no password is asked again.
TEST_F(ConnectTest, AConnectWhoseFirstExchangeGoesUnansweredSaysSo) {
    Answer("right");
    Step([&] {
        link.silent = true;
        EXPECT_EQ(Fe()->Set(2001, kEntry), rc::NothingReceived);
        EXPECT_EQ(link.passwordsTried, std::vector<std::string>{"right"});
        EXPECT_EQ(Notes(kUnanswered), 1);
        EXPECT_EQ(Notes(kInvalid), 0);
        EXPECT_FALSE(Fe()->IsConnected());
        link.network = rc::NoNetwork;
        Fe()->Set(2001, kEntry);
        EXPECT_EQ(Notes(kUnanswered), 2);
        EXPECT_FALSE(Fe()->IsConnected());
    });
    Run();
}

// The user read "invalid password" after the right one, when the server
// held its answer past the client's wait after wrong passwords, and when
// the chosen server had stopped. The note says what happened: a refused
// password, a server asking to wait (with how long), or a server that
// could not be reached or did not answer; only the first two ask again.
struct RemoteFailure {
    const char* name;
    int result;
    int wait;
    const char* note;
    bool asksAgain;
};

void PrintTo(const RemoteFailure& f, std::ostream* os) { *os << f.name; }

class RemoteFailureNotes : public ConnectTest, public ::testing::WithParamInterface<RemoteFailure> {};

TEST_P(RemoteFailureNotes, SayWhatHappened) {
    const RemoteFailure& f = GetParam();
    int asked = 0;
    kitdrv::OnDialog(20, [&asked](WINDOW dlg) {
        ++asked;
        kitdrv::Type(xvt_win_get_ctl(dlg, 3), "right");
        kitdrv::Click(xvt_win_get_ctl(dlg, 1));
    });
    if (f.asksAgain)
        kitdrv::OnDialog(20, [&asked](WINDOW dlg) {
            ++asked;
            kitdrv::Click(xvt_win_get_ctl(dlg, 2));
        });
    link.openResult = f.result;
    link.loginWait = f.wait;
    Step([&] {
        EXPECT_EQ(Fe()->Set(2001, kEntry), f.result);
        EXPECT_EQ(link.opens, 1);
        EXPECT_EQ(Notes(f.note), 1);
        EXPECT_EQ(Notes(kInvalid), f.result == rc::DigestMismatch ? 1 : 0);
        EXPECT_EQ(asked, f.asksAgain ? 2 : 1);
        EXPECT_FALSE(Fe()->IsConnected());
    });
    Run();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RemoteFailureNotes,
    ::testing::Values(
        RemoteFailure{"WrongPassword", rc::DigestMismatch, 0, kInvalid, true},
        RemoteFailure{"ServerAsksToWait", rc::LoginDeferred, 16,
                      "Too many wrong passwords were tried. The server takes no password from this computer for "
                      "16 seconds: please wait, then try again.",
                      true},
        RemoteFailure{"ServerAsksToWaitASecond", rc::LoginDeferred, 1,
                      "Too many wrong passwords were tried. The server takes no password from this computer for "
                      "1 second: please wait, then try again.",
                      true},
        RemoteFailure{"ConnectionRefused", rc::BadReply, 0, kUnanswered, false},
        RemoteFailure{"NoAnswerWithinTheWait", rc::Timeout, 0, kUnanswered, false},
        RemoteFailure{"ConnectionClosed", rc::NothingReceived, 0, kUnanswered, false},
        RemoteFailure{"NoConnections", rc::ConnectFailed, 0, kUnanswered, false}),
    [](const ::testing::TestParamInfo<RemoteFailure>& info) { return std::string(info.param.name); });

// Without a usable network the client falls back to its own server.
struct FallBack {
    const char* name;
    int network;
    const char* box;   // null: silent
    bool thisHost;     // connects by this host's name, else the local server ("")
};

class FallBackTable : public AppTest, public ::testing::WithParamInterface<FallBack> {};

TEST_P(FallBackTable, ConnectsLocally) {
    const FallBack& c = GetParam();
    link.network = c.network;
    // Start-up's own connect shows the same box.
    Step([&] {
        ASSERT_EQ(link.openedWith.size(), 1u);
        EXPECT_EQ(link.openedWith[0], c.thisHost ? ShortHost() : std::string());
        EXPECT_EQ(Fe()->Set(2001, kEntry), c.network);
        ASSERT_EQ(link.openedWith.size(), 2u);
        EXPECT_EQ(link.openedWith[1], c.thisHost ? ShortHost() : std::string());
        EXPECT_TRUE(Fe()->IsConnected());
        if (c.box) {
            ASSERT_EQ(kitdrv::Boxes().size(), 2u);
            EXPECT_EQ(kitdrv::Boxes()[1].text, c.box);
            EXPECT_EQ(kitdrv::Boxes()[1].kind, kitdrv::Error);
        } else {
            EXPECT_TRUE(kitdrv::Boxes().empty());
        }
    });
    Run();
}

INSTANTIATE_TEST_SUITE_P(
    Networks, FallBackTable,
    ::testing::Values(FallBack{"Disabled", rc::NoNetwork, nullptr, true},
                      FallBack{"Down", rc::NetworkDown, "The Network Is Currently Down. Accessing Local Server For Now.",
                               false},
                      FallBack{"LoginNeeded", rc::NetworkLoginNeeded,
                               "You Must Log Into The Network To Access Pelorin Plus Servers. Accessing Local Server "
                               "For Now.",
                               false},
                      FallBack{"Other", 99, "Unknown Network Error [99] Occurred. Accessing Local Server For Now.",
                               false}),
    [](const ::testing::TestParamInfo<FallBack>& info) { return std::string(info.param.name); });
