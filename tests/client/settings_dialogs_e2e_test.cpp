// The UPS settings dialogs and the editors in the real program: xpelorin on
// the Motif kit under a private Xvfb against the stand-in server program,
// each opened from its menu. A user is added, attached to an event's
// notify action and saved; reopened, the editors show it again from the
// server. A picture of every dialog with its live values goes under the
// build folder.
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

std::vector<std::string> Items(WINDOW list) {
    std::vector<std::string> items;
    for (int i = 0; i < kitdrv::ShownCount(list); ++i)
        items.push_back(kitdrv::ListItem(list, i));
    return items;
}

void Retype(WINDOW field, const char* text) {
    kitdrv::Backspace(field, static_cast<int>(kitdrv::Title(field).size()));
    kitdrv::Type(field, text);
}

} // namespace

class SettingsDialogsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        char old[PATH_MAX];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        oldCwd_ = old;
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        kitdrv::Reset();
        dir.Write("pelorin.ini",
                  std::string("[ Network ]\n UseTCP = NO\n[ Server ]\n PasswordHash = ") +
                      HashOf(kPassword, kSalt) +
                      "\n[ ErrorLogging ]\n ErrorLogName = " + dir.File("pelorin.err") +
                      "\n[ UserInterface ]\n SoundEffects = No\n" +
                      // The names the installed settings file gives the events.
                      ReadWholeFile(EVENT_NAMES_FILE));
        server_ = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--pipes", "--trace", dir.File("requests.trace")});
        ASSERT_TRUE(server_->Ready());
    }
    void TearDown() override {
        server_.reset();
        delete gProcessManager;
        gProcessManager = nullptr;
        if (!oldCwd_.empty()) (void)!chdir(oldCwd_.c_str());
    }
    std::string Trace() const { return ReadWholeFile(dir.File("requests.trace")); }
    void Run() {
        static char arg0[] = "xpelorin";
        static char* argv[] = {arg0, nullptr};
        BaseClientApplication* app = new ClientApplication(); // deleted when its task window goes
        app->Init(1, argv);
    }
    // Picks the menu item; the script runs once the dialog is up.
    bool FromMenu(MENU_TAG tag, int resId, std::function<void(WINDOW)> script) {
        bool opened = false;
        kitdrv::OnDialog(resId, [&opened, script](WINDOW dlg) {
            opened = true;
            script(dlg);
        });
        EXPECT_TRUE(kitdrv::MenuEnabled(Main(), tag)) << tag;
        kitdrv::Command(Main(), tag);
        EXPECT_TRUE(opened) << tag;
        return opened;
    }
    // A picture of a dialog as it opened, then Cancel.
    void Picture(MENU_TAG tag, int resId, const char* name) {
        FromMenu(tag, resId, [&](WINDOW dlg) {
            Shot(dlg, name);
            kitdrv::Click(Ctl(dlg, 2));
        });
    }

    TempProductDir dir;
    std::unique_ptr<ServerProcess> server_;
    std::string oldCwd_;
};

TEST_F(SettingsDialogsE2E, AUserAttachedToAnEventsNotifyActionSurvivesAReopen) {
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";

        FromMenu(1050, res::Users, [&](WINDOW dlg) {
            EXPECT_EQ(Items(Ctl(dlg, 6)), (std::vector<std::string>{"root"}));
            // The pager services, opened from the users editor.
            kitdrv::OnDialog(res::PagerServices, [&](WINDOW services) {
                Retype(Ctl(services, 4), "Pager Co");
                kitdrv::Click(Ctl(services, 5));
                Retype(Ctl(services, 8), "3");
                Shot(services, "28-pager-services");
                kitdrv::Click(Ctl(services, 1));
            });
            kitdrv::Click(Ctl(dlg, 21));
            Retype(Ctl(dlg, 7), "Ann Lee");
            kitdrv::Click(Ctl(dlg, 8));
            kitdrv::Click(Ctl(dlg, 11));
            kitdrv::Click(Ctl(dlg, 14));
            kitdrv::Type(Ctl(dlg, 16), "555-0101");
            Shot(dlg, "27-users");
            kitdrv::Click(Ctl(dlg, 1));
        });
        EXPECT_NE(Trace().find("9 10032= 6010=Pager Co\n"), std::string::npos) << Trace();
        EXPECT_NE(Trace().find("9 10003=root,Ann Lee\n"), std::string::npos) << Trace();

        FromMenu(1049, res::EventActions, [&](WINDOW dlg) {
            EXPECT_EQ(kitdrv::ListItem(Ctl(dlg, 4), 1), "Running on battery");
            kitdrv::ListClick(Ctl(dlg, 4), 1);
            EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 10)));
            kitdrv::OnDialog(res::UserNotify, [&](WINDOW settings) {
                EXPECT_EQ(Items(Ctl(settings, 14)), (std::vector<std::string>{"root", "Ann Lee"}));
                kitdrv::Click(Ctl(settings, 8)); // some users
                kitdrv::ListClick(Ctl(settings, 14), 1);
                kitdrv::Click(Ctl(settings, 11));
                kitdrv::Type(Ctl(settings, 16), "On battery");
                Shot(settings, "23-user-notify");
                kitdrv::Click(Ctl(settings, 1));
            });
            kitdrv::Click(Ctl(dlg, 11));
            kitdrv::Click(Ctl(dlg, 14)); // and e-mail
            Shot(dlg, "22-event-actions");
            kitdrv::Click(Ctl(dlg, 1));
        });
        EXPECT_NE(Trace().find("9 20002=\n"), std::string::npos) << Trace();

        // Reopened: both editors show what the server now holds.
        FromMenu(1049, res::EventActions, [&](WINDOW dlg) {
            kitdrv::ListClick(Ctl(dlg, 4), 1);
            EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 14)));
            kitdrv::OnDialog(res::UserNotify, [&](WINDOW settings) {
                EXPECT_TRUE(kitdrv::Checked(Ctl(settings, 8)));
                EXPECT_EQ(Items(Ctl(settings, 10)), (std::vector<std::string>{"Ann Lee"}));
                EXPECT_EQ(kitdrv::Title(Ctl(settings, 16)), "On battery");
                kitdrv::Click(Ctl(settings, 2));
            });
            kitdrv::Click(Ctl(dlg, 11));
            struct Settings {
                int button, resId;
                const char* name;
            };
            const Settings others[] = {{9, res::AdminNotify, "30-admin-notify"},
                                       {15, res::SendEMail, "29-email"},
                                       {13, res::RunCommandFile, "26-command-file"},
                                       {17, res::Page, "24-page"},
                                       {19, res::DuctraShutdown, "25-shutdown-action"}};
            for (const Settings& s : others) {
                // Each needs its action ticked first.
                if (!kitdrv::IsEnabled(Ctl(dlg, s.button))) kitdrv::Click(Ctl(dlg, s.button - 1));
                kitdrv::OnDialog(s.resId, [&](WINDOW settings) {
                    Shot(settings, s.name);
                    kitdrv::Click(Ctl(settings, 2));
                });
                kitdrv::Click(Ctl(dlg, s.button));
            }
            kitdrv::Click(Ctl(dlg, 2)); // the ticks go with Cancel
        });
        FromMenu(1050, res::Users, [&](WINDOW dlg) {
            EXPECT_EQ(Items(Ctl(dlg, 6)), (std::vector<std::string>{"root", "Ann Lee"}));
            kitdrv::ListClick(Ctl(dlg, 6), 1);
            EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 11)));
            EXPECT_EQ(kitdrv::Title(Ctl(dlg, 16)), "555-0101");
            EXPECT_EQ(kitdrv::ListItem(Ctl(dlg, 20), kitdrv::ShownSelection(Ctl(dlg, 20))),
                      "Pager Co");
            kitdrv::Click(Ctl(dlg, 2));
        });

        // The UPS settings with live values.
        FromMenu(1046, res::PowerFailParam, [&](WINDOW dlg) {
            Shot(dlg, "09-power-fail");
            kitdrv::ListClick(Ctl(dlg, 16), 1);
            kitdrv::Click(Ctl(dlg, 1));
        });
        EXPECT_NE(Trace().find("1 31="), std::string::npos) << Trace();
        Picture(1045, res::UpsChar, "12-ups-characteristics");
        Picture(1056, res::UpsTests, "08-self-test");
        Picture(1052, res::Gaugel, "16-environment");
        FromMenu(1036, res::InitShutdown, [&](WINDOW dlg) {
            EXPECT_FALSE(kitdrv::Title(Ctl(dlg, 7)).empty());
            kitdrv::OnDialog(res::ShutdownParameters, [&](WINDOW params) {
                Shot(params, "21-shutdown-parameters");
                kitdrv::Click(Ctl(params, 2));
            });
            Shot(dlg, "15-shutdown-server");
            kitdrv::Click(Ctl(dlg, 3));
        });
        // The schedule is offered while the run-time option is not allowed;
        // the menus follow at the next change of the status flags.
        ASSERT_EQ(server_->Command("set 120 NO"), "ok");
        ASSERT_EQ(server_->Command("state onbattery"), "ok");
        ASSERT_TRUE(WaitFor([] { return kitdrv::MenuEnabled(Main(), 1035); }, 15000));
        FromMenu(1035, res::ShutdownSchedule, [&](WINDOW dlg) {
            EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 39)));
            kitdrv::Click(Ctl(dlg, 5));
            Retype(Ctl(dlg, 14), "11");
            Shot(dlg, "10-shutdown-schedule");
            kitdrv::Click(Ctl(dlg, 1));
        });
        EXPECT_NE(Trace().find("1 8012=Yes"), std::string::npos) << Trace();
        EXPECT_NE(Trace().find("1 8409=\n"), std::string::npos) << Trace();
    });
    Run();
    EXPECT_TRUE(kitdrv::Reports().empty());
    // The stand-in server answers every value these dialogs load.
    for (const kitdrv::Box& b : kitdrv::Boxes())
        EXPECT_EQ(b.text.find("did not answer"), std::string::npos) << b.text;
}

// With the server silent, Users, Pager Services and Event Actions opened
// (after the reply wait) on empty lists with no word, which read as "no
// users". Each says once that the server did not answer, and OK sends
// nothing of what was typed over a list never loaded.
TEST_F(SettingsDialogsE2E, ListEditorsOfASilentServerSaySoAndOkSendsNothing) {
    auto saidUnanswered = [](size_t from) {
        int said = 0;
        for (size_t i = from; i < kitdrv::Boxes().size(); ++i)
            said += kitdrv::Boxes()[i].text.find("The server did not answer.") != std::string::npos;
        return said;
    };
    // What the server heard after `from`: loads only, never a Set (1) or a
    // change (9).
    auto onlyLoads = [this](size_t from) {
        std::string after = Trace().substr(from);
        return after.find("1 ") != 0 && after.find("\n1 ") == std::string::npos && after.find("9 ") != 0 &&
               after.find("\n9 ") == std::string::npos;
    };
    kitdrv::AddStep([&] {
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "not connected";
        ASSERT_TRUE(WaitFor([] { return kitdrv::MenuEnabled(Main(), 1050); }, 10000));
        ASSERT_EQ(server_->Command("mute"), "ok");
        ShortReplyWait wait(2000);
        size_t boxes = kitdrv::Boxes().size();
        size_t traced = Trace().size();
        FromMenu(1050, res::Users, [&](WINDOW dlg) {
            EXPECT_EQ(saidUnanswered(boxes), 1);
            EXPECT_TRUE(Items(Ctl(dlg, 6)).empty());
            Shot(dlg, "27-users-silent-server");
            size_t before = kitdrv::Boxes().size();
            kitdrv::OnDialog(res::PagerServices, [&](WINDOW services) {
                EXPECT_EQ(saidUnanswered(before), 1);
                EXPECT_TRUE(Items(Ctl(services, 3)).empty());
                Retype(Ctl(services, 4), "Intruder Paging");
                kitdrv::Click(Ctl(services, 5));
                kitdrv::Click(Ctl(services, 1));
                EXPECT_FALSE(kitdrv::Exists(services));
            });
            kitdrv::Click(Ctl(dlg, 21));
            Retype(Ctl(dlg, 7), "intruder");
            kitdrv::Click(Ctl(dlg, 8));
            kitdrv::Click(Ctl(dlg, 1));
            EXPECT_FALSE(kitdrv::Exists(dlg));
        });
        EXPECT_TRUE(onlyLoads(traced)) << Trace().substr(traced);

        // Back on line, then silent again for the event actions.
        ASSERT_EQ(server_->Command("unmute"), "ok");
        Fe()->Set(BaseClientApplication::kConnectServer, "localhost");
        ASSERT_TRUE(WaitFor(Connected, 20000)) << "no reconnect";
        ASSERT_TRUE(WaitFor([] { return kitdrv::MenuEnabled(Main(), 1049); }, 10000));
        ASSERT_EQ(server_->Command("mute"), "ok");
        boxes = kitdrv::Boxes().size();
        traced = Trace().size();
        FromMenu(1049, res::EventActions, [&](WINDOW dlg) {
            EXPECT_EQ(saidUnanswered(boxes), 1);
            EXPECT_TRUE(Items(Ctl(dlg, 4)).empty());
            kitdrv::Click(Ctl(dlg, 1));
            EXPECT_FALSE(kitdrv::Exists(dlg));
        });
        EXPECT_TRUE(onlyLoads(traced)) << Trace().substr(traced);
        ASSERT_EQ(server_->Command("unmute"), "ok");
    });
    Run();
}
