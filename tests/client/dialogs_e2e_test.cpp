// The dialogs in the real program: xpelorin on the Motif kit under a
// private Xvfb against the stand-in server program, each dialog opened from
// its menu item, a value changed, OK pressed, and the server's decoded
// request checked in its trace; a picture of each dialog with its live
// values goes under the build folder.
#include "client/app/clientapp.h"
#include "client/app/frontend.h"
#include "client/app/mainwindowlink.h"
#include "client/resources.h"
#include "comm/link/clientcontroller.h"
#include "kit/kitdriver.h"
#include "tests/client/app_e2e.h"
#include "tests/comm/link_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>

#ifndef CLIENT_SCREENSHOT_DIR
#error "CLIENT_SCREENSHOT_DIR must name where screenshots go"
#endif

using namespace linktest;

namespace {

using namespace appe2e;

void Shot(WINDOW dlg, const std::string& name) {
    mkdir(CLIENT_SCREENSHOT_DIR, 0755);
    std::string path = std::string(CLIENT_SCREENSHOT_DIR) + "/xpelorin-dialog-" + name + ".png";
    kitdrv::Flush();
    EXPECT_TRUE(kitdrv::Screenshot(dlg, path)) << path;
}

} // namespace

class DialogsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        char old[PATH_MAX];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        oldCwd_ = old;
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        kitdrv::Reset();
    }
    void TearDown() override {
        server_.reset();
        delete gProcessManager;
        gProcessManager = nullptr;
        if (!oldCwd_.empty()) (void)!chdir(oldCwd_.c_str());
    }
    void Settings(const char* useTcp) {
        dir.Write("pelorin.ini", std::string("[ Network ]\n UseTCP = ") + useTcp + "\n[ Server ]\n PasswordHash = " +
                                     HashOf(kPassword, kSalt) + "\n[ ErrorLogging ]\n ErrorLogName = " +
                                     dir.File("pelorin.err") + "\n[ UserInterface ]\n SoundEffects = No\n");
    }
    void StartServer(std::vector<std::string> args) {
        args.push_back("--trace");
        args.push_back(dir.File("requests.trace"));
        server_ = std::make_unique<ServerProcess>(args);
        ASSERT_TRUE(server_->Ready());
    }
    std::string Trace() const { return ReadWholeFile(dir.File("requests.trace")); }
    void Run() {
        static char arg0[] = "xpelorin";
        static char* argv[] = {arg0, nullptr};
        BaseClientApplication* app = new ClientApplication(); // deleted when its task window goes
        app->Init(1, argv);
        EXPECT_EQ(FrontEnd::Instance(), nullptr);
    }
    // Picks the menu item; the script runs once the dialog is up. False
    // when no dialog opened.
    bool FromMenu(MENU_TAG tag, int resId, std::function<void(WINDOW)> script) {
        bool opened = false;
        kitdrv::OnDialog(resId, [&opened, script](WINDOW dlg) {
            opened = true;
            script(dlg);
        });
        EXPECT_TRUE(kitdrv::MenuEnabled(Main(), tag)) << tag;
        kitdrv::Command(Main(), tag);
        return opened;
    }

    TempProductDir dir;
    std::unique_ptr<ServerProcess> server_;
    std::string oldCwd_;
};

TEST_F(DialogsE2E, EveryDialogOfItsMenuLoadsFromAndSavesToTheServer) {
    Settings("NO");
    StartServer({"--pipes"});
    bool wired = false;
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
        ASSERT_EQ(server_->Command("event UPS on battery"), "ok");
        ASSERT_EQ(server_->Command("event Utility power restored"), "ok");
        ASSERT_EQ(server_->Command("data"), "ok");
        ASSERT_EQ(server_->Command("data"), "ok");

        wired = FromMenu(1043, 11, [&](WINDOW dlg) {
            EXPECT_EQ(kitdrv::Title(Ctl(dlg, 14)), "pelorin.log");
            EXPECT_EQ(kitdrv::Title(Ctl(dlg, 15)), "50000");
            kitdrv::Backspace(Ctl(dlg, 15), 1);
            kitdrv::Type(Ctl(dlg, 15), "1");
            Shot(dlg, "11-log-settings");
            kitdrv::Click(Ctl(dlg, 1));
        });
        if (!wired) return;
        EXPECT_NE(Trace().find("1 5003=50001\n"), std::string::npos) << Trace();

        // The server answers 2027 with YES: the form with port hardware.
        EXPECT_TRUE(FromMenu(1047, 31, [&](WINDOW dlg) {
            EXPECT_EQ(kitdrv::Title(Ctl(dlg, 5)), "COM Port");
            EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 4)));
            kitdrv::ListClick(Ctl(dlg, 10), 2);
            Shot(dlg, "31-ports");
            kitdrv::Click(Ctl(dlg, 1));
        }));
        EXPECT_NE(Trace().find("1 2022=Smart 9014=Tone 9011=3\n"), std::string::npos) << Trace();

        EXPECT_TRUE(FromMenu(1054, 13, [&](WINDOW dlg) {
            kitdrv::Click(Ctl(dlg, 7));
            Shot(dlg, "13-screen");
            kitdrv::Click(Ctl(dlg, 1));
        }));
        EXPECT_NE(dir.Read("pelorin.ini").find("SoundEffects = Yes"), std::string::npos);

        EXPECT_TRUE(FromMenu(1003, 17, [&](WINDOW dlg) {
            EXPECT_EQ(kitdrv::Title(Ctl(dlg, 3)), "Version 4.5.3");
            Shot(dlg, "17-about");
            kitdrv::Click(Ctl(dlg, 1));
        }));

        EXPECT_TRUE(FromMenu(1040, 18, [&](WINDOW dlg) {
            EXPECT_GE(kitdrv::ShownCount(Ctl(dlg, 4)), 2);
            Shot(dlg, "18-event-log");
            kitdrv::Click(Ctl(dlg, 1));
        }));
        EXPECT_NE(Trace().find("1 5006=1\n"), std::string::npos) << Trace();

        EXPECT_TRUE(FromMenu(1041, 19, [&](WINDOW dlg) {
            EXPECT_GE(kitdrv::ShownCount(Ctl(dlg, 4)), 2);
            Shot(dlg, "19-data-log");
            kitdrv::AnswerBox(1); // Erase
            kitdrv::Click(Ctl(dlg, 5));
            EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 4)), 0);
            kitdrv::Click(Ctl(dlg, 1));
        }));
        EXPECT_NE(Trace().find("1 4301=\n"), std::string::npos) << Trace();
        EXPECT_NE(Trace().find("1 4006=1\n"), std::string::npos) << Trace();
    });
    Run();
    EXPECT_TRUE(wired) << "menu item 1043 opened no log settings dialog";
    EXPECT_TRUE(kitdrv::Reports().empty());
    // The stand-in server answers every value these dialogs load.
    for (const kitdrv::Box& b : kitdrv::Boxes())
        EXPECT_EQ(b.text.find("did not answer"), std::string::npos) << b.text;
}

// With the server silent, UPS Characteristics opened (after the reply wait)
// with "0" in every field while the main window read "No Server". What the
// load did not get stays empty, the dialog says so once, and OK sends none
// of it.
TEST_F(DialogsE2E, WithTheServerSilentUpsCharacteristicsShowsNoValueItDidNotGet) {
    Settings("NO");
    StartServer({"--pipes"});
    bool opened = false;
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
        // The UPS's menu items follow the link state, which may come later.
        ASSERT_TRUE(WaitFor([] { return kitdrv::MenuEnabled(Main(), 1045); }, 10000));
        ASSERT_EQ(server_->Command("mute"), "ok");
        // The dialog's load meets the silence, whatever the wait's length.
        ShortReplyWait wait(2000);
        size_t boxesBefore = kitdrv::Boxes().size();
        size_t traced = Trace().size();
        opened = FromMenu(1045, res::UpsChar, [&](WINDOW dlg) {
            for (int id : {14, 15, 16, 21, 22})
                EXPECT_EQ(kitdrv::Title(Ctl(dlg, id)), "") << id;
            for (int id : {17, 18, 19, 20}) {
                EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, id)), 0) << id;
                EXPECT_EQ(kitdrv::Title(Ctl(dlg, id)), "") << id;
            }
            Shot(dlg, "12-ups-characteristics-silent-server");
            kitdrv::Click(Ctl(dlg, 1));
        });
        int said = 0;
        for (size_t i = boxesBefore; i < kitdrv::Boxes().size(); ++i)
            said += kitdrv::Boxes()[i].text.find("did not answer") != std::string::npos;
        EXPECT_EQ(said, 1);
        // The load was the last the server heard; no Set followed it.
        std::string after = Trace().substr(traced);
        EXPECT_EQ(after.find("\n1 "), std::string::npos) << after;
        EXPECT_NE(after.rfind("0 ", 0), std::string::npos) << after;
    });
    Run();
    EXPECT_TRUE(opened);
}

TEST_F(DialogsE2E, TheServerChooserAndThePasswordOverTcp) {
    Settings("YES");
    StartServer({"--tcp", "--discovery", "--pipes"});
    bool chooser = false, password = false;
    kitdrv::OnDialog(7, [&](WINDOW dlg) {
        WINDOW list = Ctl(dlg, 3);
        if (!WaitFor([&] { return kitdrv::ShownCount(list) > 0 &&
                                  kitdrv::ListItem(list, 0).find("Searching") == std::string::npos; },
                     10000))
            return;
        chooser = true;
        kitdrv::ListClick(list, 0);
        Shot(dlg, "07-servers");
        kitdrv::Click(Ctl(dlg, 1));
    });
    kitdrv::OnDialog(20, [&](WINDOW dlg) {
        kitdrv::Type(Ctl(dlg, 3), kPassword);
        password = kitdrv::Shown(Ctl(dlg, 3)) == std::string(std::strlen(kPassword), '*');
        Shot(dlg, "20-password");
        kitdrv::Click(Ctl(dlg, 1));
    });
    kitdrv::AddStep([&] { EXPECT_TRUE(WaitFor(Connected, 20000)) << "not connected"; });
    Run();
    EXPECT_TRUE(chooser);
    EXPECT_TRUE(password);
}
