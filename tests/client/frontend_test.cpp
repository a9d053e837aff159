// The task window: start-up, link states, status flags and UPS family to
// the menus, the busy count and its retry, the menu commands, help, colours
// and registrations.
#include "tests/client/app_fixture.h"
#include "client/app/helplauncher.h"
#include "foundation/dispatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

using namespace apptest;


// The fixture leaves the network setting off by default, so the front end opens the link at once
// with the short host name and enables the commands from the first answer. The FrontEnd singleton
// is gone once Run returns.
TEST_F(AppTest, StartsConnectedToThisHostWhenTheNetworkIsOff) {
    Step([&] {
        ASSERT_NE(Fe(), nullptr);
        EXPECT_EQ(link.openedWith, std::vector<std::string>{ShortHost()});
        EXPECT_TRUE(Fe()->IsConnected());
        EXPECT_TRUE(Fe()->IsConnectDone());
        ASSERT_NE(Fe()->GetModelText(), nullptr);
        EXPECT_STREQ(Fe()->GetModelText(), "AWI");
        EXPECT_TRUE(kitdrv::Boxes().empty());
        EXPECT_FALSE(Enabled(1033));   // 7019 answers NO
        EXPECT_TRUE(Enabled(1040));
        EXPECT_TRUE(Enabled(1058));
        EXPECT_FALSE(Enabled(1063));   // family 7017
        // The main window sits centred, 77 x 24 characters.
        RCT r;
        xvt_vobj_get_client_rect(Main(), &r);
        // A character row is ascent plus descent plus leading of the kit's font metrics, so the
        // height is 24 of those sums.
        EXPECT_EQ(r.right, 77 * kithl::kCharWidth);
        EXPECT_EQ(r.bottom, 24 * (kithl::kAscent + kithl::kDescent + kithl::kLeading));
    });
    Run();
    // Shutdown at the end of Run clears the singleton, so nothing may keep using the FrontEnd
    // pointer past this point.
    EXPECT_EQ(FrontEnd::Instance(), nullptr);
}

// Clearing link.network makes dialog 7 open before any link is made. The handler clicks control 2,
// which closes it without a choice, so no open happens and the menus are the reverse of the
// connected start: 1033 is on and 1040 is off.
TEST_F(AppTest, WithTheNetworkUsableTheServerChooserOpensAtStart) {
    link.network = 0;
    bool opened = false;
    kitdrv::OnDialog(7, [&](WINDOW dlg) {
        opened = true;
        kitdrv::Click(xvt_win_get_ctl(dlg, 2));
    });
    Step([&] {
        EXPECT_TRUE(opened);
        EXPECT_EQ(link.opens, 0);
        EXPECT_FALSE(Fe()->IsConnected());
        EXPECT_TRUE(Enabled(1033));
        EXPECT_FALSE(Enabled(1040));
    });
    Run();
    // Declining the chooser is not treated as an error, so nothing is reported.
    EXPECT_TRUE(kitdrv::Reports().empty());
}

// Link states as the link publishes them reach the FrontEnd and its menus.
TEST_F(AppTest, LinkStatesDriveTheConnectionAndTheMenus) {
    // The watcher records what the FrontEnd publishes for each code it is registered for, so Last
    // and Count can be checked after each update.
    Watcher watcher;
    Step([&] {
        Fe()->Register(1, &watcher);
        Fe()->Register(207, &watcher);
        // Set the status bits so the 301 update has something to clear.
        Flags(0x1);
        ASSERT_EQ(Fe()->GetStatusBits(), 0x1);

        Event upsLost(207, 301);
        Fe()->Update(&upsLost);
        EXPECT_EQ(Fe()->GetStatusBits(), 0);
        EXPECT_EQ(Fe()->GetModelText(), nullptr);
        EXPECT_TRUE(Fe()->IsConnected());   // only the server's loss clears it
        EXPECT_EQ(watcher.Last(207), "301");

        // 302 asks for every registered server code in one group and
        // publishes each, answered or not.
        size_t before = link.requests.size();
        Event up(207, 302);
        Fe()->Update(&up);
        EXPECT_STREQ(Fe()->GetModelText(), "AWI");
        bool asked = false;
        for (size_t i = before; i < link.requests.size(); ++i)
            asked = asked || link.requests[i].find("|1~") != std::string::npos;
        EXPECT_TRUE(asked);
        EXPECT_EQ(watcher.Last(1), "001");
        EXPECT_TRUE(Enabled(1058));

        // The server is lost: the link stops answering and says so.
        link.silent = true;
        Pass(12);
        EXPECT_EQ(watcher.Last(207), "381");
        EXPECT_FALSE(Fe()->IsConnected());
        EXPECT_EQ(Fe()->GetModelText(), nullptr);
        // After the server is lost, every UPS command in this list is disabled.
        for (MENU_TAG tag : {1036, 1040, 1041, 1043, 1047, 1049, 1050, 1058, 1063}) EXPECT_FALSE(Enabled(tag)) << tag;
        EXPECT_EQ(App()->GetController()->GetDevice(), nullptr);
        // Unregister inside the step, while the FrontEnd still exists; once Run returns it is
        // gone.
        Fe()->Unregister(1, &watcher);
        Fe()->Unregister(207, &watcher);
    });
    Run();
}

// One row: the model text, the status flags and server answers, and what
// the menus must show.
struct MenuCase {
    // Used by the name generator to build the test's name, so each row's name must be unique and a
    // valid identifier.
    const char* name;
    // Sent as the server's value for code 4, from which the FrontEnd picks the UPS family.
    const char* model;
    // Applied as status bits after the 302 update.
    int flags;
    const char* eeprom;   // 120
    const char* monitor;  // 1101
    // Tags that must be enabled; the next field lists those that must be disabled.
    std::vector<int> on;
    std::vector<int> off;
    // The expected menu text for each tag; an empty list checks no titles.
    std::vector<std::pair<int, const char*>> titles;
};

class MenuTable : public AppTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuTable, MenusFollowFamilyAndFlags) {
    const MenuCase& c = GetParam();
    // The values go on the server model before the step, so the 302 update reads them back.
    link.server.Model().SetValue(4, c.model);
    link.server.Model().SetValue(120, c.eeprom);
    link.server.Model().SetValue(1101, c.monitor);
    Step([&] {
        Event up(207, 302);
        Fe()->Update(&up);
        // The flags come after the model update, so the menus are checked against both the answers
        // and these bits.
        Flags(c.flags);
        for (int tag : c.on) EXPECT_TRUE(Enabled(static_cast<MENU_TAG>(tag))) << tag;
        for (int tag : c.off) EXPECT_FALSE(Enabled(static_cast<MENU_TAG>(tag))) << tag;
        for (auto& t : c.titles) EXPECT_EQ(Title(static_cast<MENU_TAG>(t.first)), t.second) << t.first;
        // Items the client never touches.
        for (MENU_TAG tag : {1001, 1003, 1054, 32009}) EXPECT_TRUE(Enabled(tag)) << tag;
    });
    Run();
}

// For example, "Later" with bit 0x8 and monitor YES enables 1059 titled "Cancel Run Time
// Calibration". "SmallModel" with 0x400 retitles 1036 "Cancel Server Shutdown". Bits 0x800 and
// 0x1000 both title 1063 "Take UPS off Bypass", but only 0x800 on its own leaves it enabled; 0x801
// and the "0400" model disable it.
INSTANTIATE_TEST_SUITE_P(
    Families, MenuTable,
    ::testing::Values(
        MenuCase{"Q", "QX 9", 0, "NO", "NO", {1040, 1043, 1047, 1049, 1050},
                 {1035, 1036, 1041, 1045, 1046, 1052, 1056, 1058, 1059, 1060, 1061, 1063}, {}},
        MenuCase{"NoModel", "", 0, "NO", "NO", {1040}, {1041, 1036, 1058}, {}},
        MenuCase{"Early", "AA 100", 0, "NO", "NO", {1035, 1036, 1041, 1045, 1046, 1056, 1058, 1060, 1061},
                 {1059, 1063, 1052}, {{1036, "Shutdown Server Now..."}, {1059, "Initiate Run Time Calibration"}}},
        MenuCase{"Later", "RX 1400", 0x8, "NO", "YES", {1045, 1046, 1052, 1056, 1058, 1059, 1060, 1061},
                 {1063}, {{1059, "Cancel Run Time Calibration"}}},
        MenuCase{"LowBattery", "RX 1400", 0x3, "NO", "NO", {1059}, {1058}, {}},
        MenuCase{"EepromProgrammable", "RX 1400", 0, "YES", "NO", {1036}, {1035}, {}},
        MenuCase{"SmallModel", "3X 50", 0x400, "NO", "NO", {1035}, {1036}, {{1036, "Cancel Server Shutdown"}}},
        MenuCase{"Bypassable", "5000", 0, "NO", "NO", {1063, 1059}, {}, {{1063, "Put UPS on Bypass"}}},
        MenuCase{"MaintenanceBypass", "5000", 0x800, "NO", "NO", {1063}, {}, {{1063, "Take UPS off Bypass"}}},
        MenuCase{"FailureBypass", "0400", 0x1000, "NO", "NO", {}, {1063}, {{1063, "Take UPS off Bypass"}}},
        MenuCase{"BypassOnBattery", "5000", 0x801, "NO", "NO", {}, {1063}, {{1063, "Take UPS off Bypass"}}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST_F(AppTest, WhileBusyARefreshWaitsForOneRetryTimer) {
    Step([&] {
        // Two calls give a busy count of 2, and three decrements below bring it back down.
        Fe()->SetBusy(1);
        Fe()->SetBusy(1);
        Flags(0x8);   // wants the title "Cancel Run Time Calibration"
        // A menu change while busy arms a retry timer instead of updating the menus.
        long timer = Fe()->GetRetryTimer();
        EXPECT_NE(timer, 0);
        // Asking again while busy keeps the same timer, so there is at most one pending retry.
        Fe()->RefreshMenus();
        EXPECT_EQ(Fe()->GetRetryTimer(), timer);
        EXPECT_EQ(Title(1059), "Initiate Run Time Calibration");
        kitdrv::Advance(500);   // still busy: armed again
        EXPECT_NE(Fe()->GetRetryTimer(), 0);
        EXPECT_EQ(Title(1059), "Initiate Run Time Calibration");
        Fe()->SetBusy(0);
        Fe()->SetBusy(0);
        Fe()->SetBusy(0);   // never below 0
        EXPECT_EQ(Fe()->GetBusyCount(), 0);
        // The retry fires with the count at 0, so it applies the pending title and clears the
        // timer.
        kitdrv::Advance(500);
        EXPECT_EQ(Fe()->GetRetryTimer(), 0);
        EXPECT_EQ(Title(1059), "Cancel Run Time Calibration");
    });
    Run();
}

// Each UPS command of the menu arrives at the server as its Set item.
struct CommandCase {
    const char* name;
    const char* model;
    int flags;
    // The menu tag passed straight to DoCommand, bypassing the enabled check of the menu itself.
    int tag;
    const char* item;   // null: nothing is sent
    const char* box;    // the message box shown, or null
};

class CommandTable : public AppTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, SendsItsSetItem) {
    const CommandCase& c = GetParam();
    link.server.Model().SetValue(4, c.model);
    Step([&] {
        Event up(207, 302);
        Fe()->Update(&up);
        Flags(c.flags);
        // Cleared so that Items(1) sees only the requests the command made.
        link.requests.clear();
        Fe()->DoCommand(Main(), static_cast<MENU_TAG>(c.tag));
        std::vector<std::string> sets = link.Items(1);
        if (c.item)
            EXPECT_EQ(sets, std::vector<std::string>{c.item});
        else
            EXPECT_TRUE(sets.empty());
        // When a box is expected it must be the last one shown; otherwise boxes are not checked.
        if (c.box) {
            ASSERT_FALSE(kitdrv::Boxes().empty());
            EXPECT_EQ(kitdrv::Boxes().back().text, c.box);
        }
    });
    Run();
}

// The same tag can send different items depending on the flags: 1059 sends 408=410, or 408=411
// under 0x8; 1063 sends 220=388, or 220=389 under 0x800. With 0x1 it sends nothing, and with
// 0x2000 it sends nothing but shows the failure box.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTable,
    ::testing::Values(CommandCase{"SelfTest", "RX 1400", 0, 1058, "409=409", nullptr},
                      CommandCase{"Calibrate", "RX 1400", 0, 1059, "408=410", nullptr},
                      CommandCase{"CancelCalibration", "RX 1400", 0x8, 1059, "408=411", nullptr},
                      CommandCase{"SimulatePowerFailure", "RX 1400", 0, 1060, "405=405", nullptr},
                      CommandCase{"LightsTest", "RX 1400", 0, 1061, "402=402", nullptr},
                      CommandCase{"CancelShutdown", "RX 1400", 0x400, 1036, "8401=8403", nullptr},
                      CommandCase{"BypassOn", "5000", 0, 1063, "220=388", nullptr},
                      CommandCase{"BypassOff", "5000", 0x800, 1063, "220=389", nullptr},
                      CommandCase{"BypassRefusedOnBattery", "5000", 0x1, 1063, nullptr, nullptr},
                      CommandCase{"BypassByFailure", "5000", 0x2000, 1063, nullptr,
                                  "Sorry, UPS On Bypass Due To Failure"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// kitdrv::Command goes through the menu the way a user pick does, unlike DoCommand. After the 381
// update has disabled 1058, the pick sends nothing.
TEST_F(AppTest, TheMenuPicksACommandOnlyWhileItIsEnabled) {
    Step([&] {
        link.requests.clear();
        kitdrv::Command(Main(), 1058);
        EXPECT_EQ(link.Items(1), std::vector<std::string>{"409=409"});
        Event lost(207, 381);
        Fe()->Update(&lost);
        link.requests.clear();
        kitdrv::Command(Main(), 1058);
        EXPECT_TRUE(link.Items(1).empty());
    });
    Run();
}

// With family "5000" and code 119 answering NO, command 1045 shows the DIP switch warning instead
// of its dialogue.
TEST_F(AppTest, DipSwitchWarningComesBeforeProgrammingDialogues) {
    link.server.Model().SetValue(4, "5000");
    link.server.Model().SetValue(119, "NO");
    Step([&] {
        Event up(207, 302);
        Fe()->Update(&up);
        Fe()->DoCommand(Main(), 1045);
        ASSERT_EQ(kitdrv::Boxes().size(), 1u);
        EXPECT_EQ(kitdrv::Boxes()[0].text,
                  "Warning: UPS DIP Switches Not Set To Allow\nProgramming. Before Programming the UPS, You Must "
                  "Place All DIP\nSwitches in the \"1\" Position.");
        // The check accepts a lowercase "yes", so 1046 adds no box.
        link.server.Model().SetValue(119, "yes");
        Fe()->DoCommand(Main(), 1046);
        // On failure, the text of the unexpected box is printed.
        EXPECT_EQ(kitdrv::Boxes().size(), 1u) << kitdrv::Boxes().back().text;
        link.server.Model().SetValue(4, "AA 100");   // family 7016 needs no check
        Event again(207, 302);
        Fe()->Update(&again);
        // 119 is NO again, but the new family skips the check, so the box count stays at 1.
        link.server.Model().SetValue(119, "NO");
        Fe()->DoCommand(Main(), 1035);
        EXPECT_EQ(kitdrv::Boxes().size(), 1u);
    });
    Run();
}

TEST_F(AppTest, AnswersFamilyAndTaskSizeItself) {
    Step([&] {
        char out[32];
        struct Row {
            const char* model;
            const char* family;
        };
        // Family 107 follows the model's leading characters: Q gives 7015, 5 or 0 gives 7018, AR
        // gives 7017, A or AA gives 7016, and an empty text gives 0.
        for (Row r : {Row{"", "0"}, Row{"Q1", "7015"}, Row{"5X", "7018"}, Row{"0X", "7018"}, Row{"AR", "7017"},
                      Row{"AA", "7016"}, Row{"A", "7016"}}) {
            Fe()->SetModelText(r.model);
            // Get returns 0 when it can answer the code itself.
            ASSERT_EQ(Fe()->Get(107, out, sizeof out), 0);
            EXPECT_STREQ(out, r.family) << r.model;
        }
        // A null model text answers like an empty one.
        Fe()->SetModelText(nullptr);
        Fe()->Get(107, out, sizeof out);
        EXPECT_STREQ(out, "0");
        RCT task;
        xvt_vobj_get_client_rect(Fe()->GetTaskWindow(), &task);
        // Codes 7012 and 7013 give the task window's client width and height as decimal text.
        Fe()->Get(7012, out, sizeof out);
        EXPECT_EQ(std::atoi(out), task.right - task.left);
        Fe()->Get(7013, out, sizeof out);
        EXPECT_EQ(std::atoi(out), task.bottom - task.top);
        // Bounded by the caller's buffer.
        Fe()->SetModelText("A very long model text that does not fit");
        char small[8];
        std::memset(small, 'x', sizeof small);
        // With a length of 5, four characters and the terminator are written: small[4] becomes the
        // terminator and small[5] keeps its 'x'.
        EXPECT_EQ(Fe()->Get(4, small, 5), 0);
        EXPECT_STREQ(small, "A ve");
        EXPECT_EQ(small[5], 'x');
    });
    Run();
}

// RGB triples keep the low byte of each part: 300 gives 0x2c, -1 gives 0xff, 256 gives 0, and
// 99999999999999 gives 0xff. Names match in any case. Unknown names such as Purple, two parts or
// empty text all give 0x1ff0000.
TEST(FrontEndColors, SettingsToKitColours) {
    struct Row {
        const char* text;
        COLOR color;
    };
    for (Row r : {Row{"300,20,5", 0x2c1405}, Row{"0,128,128", 0x008080}, Row{"LightGray", 0xac0c0c0},
                  Row{"lightgray", 0xac0c0c0}, Row{"DARKGRAY", 0x8404040}, Row{"Purple", 0x1ff0000},
                  Row{"1,2", 0x1ff0000}, Row{"", 0x1ff0000}, Row{"-1,256,99999999999999", 0xff00ff}})
        EXPECT_EQ(FrontEnd::ParseColor(r.text), r.color) << r.text;
}

// Code 10004 stays inside the FrontEnd, so registering it adds no dispatcher subscriber, even when
// a dispatcher exists.
TEST_F(AppTest, RegistrationsReachTheLinkExceptTheLocalCodes) {
    Watcher a, b;
    Step([&] {
        ClientCommController* controller = App()->GetController();
        ASSERT_EQ(Fe()->Register(10004, &a), 0);
        EXPECT_EQ(controller->GetDispatcher() ? controller->GetDispatcher()->SubscriberCount(10004) : 0, 0);
        // A code no window shows.
        const int code = 6998;
        ASSERT_EQ(Fe()->Register(code, &a), 0);
        ASSERT_EQ(Fe()->Register(code, &b), 0);
        // Two windows on one code make a single dispatcher subscription.
        EXPECT_EQ(controller->GetDispatcher()->SubscriberCount(code), 1);
        // One window leaving keeps the code coming for the other.
        Fe()->Unregister(code, &a);
        // The subscription ends only when the last window on the code leaves.
        EXPECT_EQ(controller->GetDispatcher()->SubscriberCount(code), 1);
        Fe()->Unregister(code, &b);
        EXPECT_EQ(controller->GetDispatcher()->SubscriberCount(code), 0);
        Fe()->Unregister(10004, &a);
    });
    Run();
}

TEST_F(AppTest, StatusFlagsTakeOnlyNumbersAndBeepWithSoundOn) {
    // Sound is turned on through the settings file before the application starts.
    ini += "[ UserInterface ]\n SoundEffects = Yes\n";
    dir.Write("pelorin.ini", ini);
    Step([&] {
        int beeps = kitdrv::Beeps();
        Event e(210, "5");
        Fe()->Update(&e);
        // A numeric 210 value replaces the status bits.
        EXPECT_EQ(Fe()->GetStatusBits(), 5);
        Fe()->Update(&e);
        // Each accepted update beeps, even when it repeats the same value.
        EXPECT_EQ(kitdrv::Beeps(), beeps + 2);
        // Letters, a sign, trailing text, a value past 32 bits and empty text are all rejected,
        // leaving the bits at 5.
        for (const char* junk : {"abc", "-1", "1x", "99999999999", ""}) {
            Event bad(210, junk);
            Fe()->Update(&bad);
            EXPECT_EQ(Fe()->GetStatusBits(), 5) << junk;
        }
    });
    Run();
}

TEST_F(AppTest, ExitEndsTheApplicationAndNoEventFollows) {
    Step([&] {
        WINDOW main = Main();
        // 32009 is the exit item; the FrontEnd and the main window are gone before Command
        // returns.
        kitdrv::Command(main, 32009);
        EXPECT_EQ(FrontEnd::Instance(), nullptr);
        EXPECT_FALSE(kitdrv::Exists(main));
        // Nothing of the client hears a late event.
        EVENT ev{};
        ev.type = E_UPDATE;
        // Flush delivers the event posted to the destroyed window, so any client handler still
        // attached would run here.
        kitdrv::Post(main, ev);
        kitdrv::Flush();
    });
    Run();
    EXPECT_EQ(FrontEnd::Instance(), nullptr);
}

TEST_F(AppTest, ClosingTheMainWindowEndsTheApplication) {
    Step([&] {
        // Closing the window ends the application the same way exit does.
        kitdrv::CloseBox(Main());
        EXPECT_EQ(FrontEnd::Instance(), nullptr);
    });
    Run();
}

// Help: each refusal is a fixed note; the text of the setting is only ever
// an argument of it.
class HelpTest : public AppTest {
protected:
    // Appends a Help section to the settings text and rewrites the file that the help command
    // reads.
    void Browser(const std::string& value) {
        ini += "[ Help ]\n WebBrowser = " + value + "\n";
        dir.Write("pelorin.ini", ini);
    }
};

TEST_F(HelpTest, RefusalsAreNotes) {
    std::string noExec = dir.File("plain");
    dir.Write("plain", "x");
    struct Row {
        std::string value;
        std::string note;
    };
    // The "%s%n" row shows that the setting is copied into the note literally, not used as a
    // format. A directory and a file without execute permission both count as not runnable.
    std::vector<Row> rows = {
        {"", "Error retrieving web browser path from pelorin.ini file."},
        {"NOT INSTALLED", "Pelorin Help is not installed"},
        {"/no/such/browser%s%n", "Unable to find web browser /no/such/browser%s%n."},
        {dir.Path(), "Cannot run web browser " + dir.Path() + "."},
        {noExec, "Cannot run web browser " + noExec + "."},
    };
    Step([&] {
        for (const Row& r : rows) {
            // The help command reads the file afresh each time.
            dir.Write("pelorin.ini", ini + "[ Help ]\n WebBrowser = " + r.value + "\n");
            size_t before = kitdrv::Boxes().size();
            Fe()->DoCommand(Main(), 1001);
            ASSERT_EQ(kitdrv::Boxes().size(), before + 1) << r.value;
            EXPECT_EQ(kitdrv::Boxes().back().text, r.note);
            // Refusals appear as notes.
            EXPECT_EQ(kitdrv::Boxes().back().kind, kitdrv::Note);
        }
    });
    Run();
}

TEST_F(HelpTest, StartsTheBrowserWithThePageAndNoneOfTheClientsDescriptors) {
    std::string out = dir.File("browser.out");
    // The script writes its first argument and the names of its open descriptors to a temporary
    // file, then renames it, so the output file only appears once complete.
    dir.Write("browser", "#!/bin/sh\necho \"$1\" > " + out + ".tmp\nls /proc/$$/fd >> " + out +
                             ".tmp\nmv " + out + ".tmp " + out + "\n");
    chmod(dir.File("browser").c_str(), 0755);
    Browser(dir.File("browser"));
    int leaked = open("/dev/null", O_RDONLY);   // as a socket of the link would be
    Step([&] {
        Fe()->DoCommand(Main(), 1001);
        EXPECT_TRUE(kitdrv::Boxes().empty());
    });
    Run();
    std::string text;
    // The browser runs on its own, so this polls for its output for up to 200 rounds of 20 ms
    // each, about four seconds in all.
    for (int i = 0; i < 200 && (text = ReadWholeFile(out)).empty(); ++i) usleep(20000);
    std::string page = HelpLauncher::PagePath(dir.Path().c_str());
    EXPECT_EQ(text.substr(0, text.find('\n')), page);
    // The descriptor opened before start-up must not appear in the child's list, so it was not
    // inherited.
    EXPECT_EQ(text.find("\n" + std::to_string(leaked) + "\n"), std::string::npos) << text;
    close(leaked);
}

TEST(HelpPage, ProductDirectoryPiecesJoined) {
    // The page is the product directory plus "/help/intro.htm". Repeated slashes collapse, a
    // trailing slash is dropped, and a relative directory gains a leading slash.
    EXPECT_EQ(HelpLauncher::PagePath("/usr/lib/pelorin"), "/usr/lib/pelorin/help/intro.htm");
    EXPECT_EQ(HelpLauncher::PagePath("//opt//p/"), "/opt/p/help/intro.htm");
    EXPECT_EQ(HelpLauncher::PagePath("/"), "/help/intro.htm");
    EXPECT_EQ(HelpLauncher::PagePath("rel/dir"), "/rel/dir/help/intro.htm");
}

TEST_F(AppTest, ColoursComeFromTheSettings) {
    ini += "[ UserInterface ]\n INDICATORCOLOR = 300,20,5\n BORDERCOLOR = lightgray\n TICKCOLOR = Purple\n";
    dir.Write("pelorin.ini", ini);
    Step([&] {
        // Indexes 0, 1 and 2 take INDICATORCOLOR, BORDERCOLOR and TICKCOLOR. Purple does not
        // parse, so it falls back to 0x1ff0000.
        EXPECT_EQ(Fe()->GetColor(0), 0x2c1405u);
        EXPECT_EQ(Fe()->GetColor(1), 0xac0c0c0u);
        EXPECT_EQ(Fe()->GetColor(2), 0x1ff0000u);
        EXPECT_EQ(Fe()->GetColor(3), 0x200ff00u);   // the default Green
        EXPECT_EQ(Fe()->GetColor(11), 0xbffffffu);  // the default White
        // An index outside the table gets the same value as an unparsable setting.
        EXPECT_EQ(Fe()->GetColor(15), 0x1ff0000u);  // outside the table
        EXPECT_EQ(Fe()->GetColor(-1), 0x1ff0000u);
    });
    Run();
}

TEST_F(AppTest, ConnectedWithTheUpsLostAnnouncesIt) {
    Watcher watcher;
    // The server reports the UPS as lost before the 7008 update arrives.
    link.server.Model().SetLinkState(301);
    Step([&] {
        Fe()->Register(207, &watcher);
        Fe()->Register(7008, &watcher);
        Event connected(7008, "upshost");
        connected.AddExtra(4, "RX 1400");
        // The 7008 event carries the model as an extra code 4 value. It is published once, and the
        // stored 301 state follows it.
        Fe()->Update(&connected);
        EXPECT_EQ(watcher.Count(7008), 1);
        EXPECT_EQ(watcher.Last(207), "301");
        EXPECT_TRUE(Fe()->IsConnected());
        // Connected to the server, but with the UPS lost the commands stay disabled.
        EXPECT_FALSE(Enabled(1058));
        Fe()->Unregister(207, &watcher);
        Fe()->Unregister(7008, &watcher);
    });
    Run();
}

TEST_F(AppTest, FirstValuesThatGoUnansweredBlankTheirFields) {
    Watcher watcher;
    Step([&] {
        Fe()->Register(17, &watcher);
        Fe()->Register(10004, &watcher);   // stays local: never asked for
        link.requests.clear();
        link.silent = true;
        // With no answers coming, RequestAllAttributes still returns 0 after sending a single
        // request.
        EXPECT_EQ(Fe()->RequestAllAttributes(), 0);
        ASSERT_EQ(link.requests.size(), 1u);
        // Local code 10004 is left out of the request.
        EXPECT_EQ(link.requests[0].find("|10004~"), std::string::npos);
        // Code 17 got no answer, so its field is published blank.
        EXPECT_EQ(watcher.Last(17), "");
        EXPECT_EQ(watcher.Count(10004), 0);
        link.silent = false;
        Fe()->Unregister(17, &watcher);
        Fe()->Unregister(10004, &watcher);
    });
    Run();
}
