// The link and client settings dialogs against the stand-in server's core:
// what each asks when it opens, what it shows, what it sends on OK, and
// what it refuses.
#include "client/dialogs/aboutbox.h"
#include "client/dialogs/aiocomm.h"
#include "client/dialogs/configlog.h"
#include "client/dialogs/dialogownerlink.h"
#include "foundation/dispatch.h"
#include "client/dialogs/password.h"
#include "client/dialogs/screenchar.h"
#include "client/dialogs/selectserver.h"
#include "client/dialogs/upscomm.h"
#include "tests/client/dialog_fixture.h"

using namespace dlgtest;

namespace {

// Walks the list from 0 up to its ShownCount and copies each shown entry in order, so an empty
// list gives an empty vector and a test can compare the whole list at once.
std::vector<std::string> Items(WINDOW list) {
    std::vector<std::string> items;
    for (int i = 0; i < kitdrv::ShownCount(list); ++i) items.push_back(kitdrv::ListItem(list, i));
    return items;
}

// The qualified call runs DialogOwner's own Update without virtual dispatch, so any Update
// override in TestOwner is skipped and the event reaches the dialogs that subscribed through the
// owner.
void Publish(TestOwner& owner, int code, const char* value) {
    Event event(code, value);
    owner.DialogOwner::Update(&event);
}

// The chooser shows this one entry while it knows no server; the first announced server takes its
// place.
const char kPlaceholder[] = "Searching for Pelorin servers on the network...";

} // namespace

// ---------------------------------------------------------------- 7: server chooser

TEST_F(DialogTest, TheServerChooserFollowsDiscoveryWhileOpen) {
    // The owner's server list is left empty here, so the chooser opens showing only the
    // placeholder.
    XVTSelectServerDialog dialog(&owner, res::SelectServer);
    RunDialog(dialog, [&](WINDOW dlg) {
        WINDOW list = Ctl(dlg, 3);
        EXPECT_EQ(Items(list), (std::vector<std::string>{kPlaceholder}));
        // The placeholder cannot be chosen.
        kitdrv::ListClick(list, 0);
        // OK with the placeholder selected chooses nothing, so the dialog must still exist
        // afterwards.
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_TRUE(kitdrv::Exists(dlg));
        // Code 7025 adds a server line; after two announcements the list holds just those two and
        // no placeholder.
        Publish(owner, 7025, "* alpha On Line");
        Publish(owner, 7025, "* beta On Line");
        EXPECT_EQ(Items(list), (std::vector<std::string>{"* alpha On Line", "* beta On Line"}));
        kitdrv::ListClick(list, 1);
        // Code 7027 changes beta's line in place even though its mark and status text differ, and
        // the selection stays on index 1.
        Publish(owner, 7027, "! beta On Battery");
        EXPECT_EQ(Items(list), (std::vector<std::string>{"* alpha On Line", "! beta On Battery"}));
        EXPECT_EQ(kitdrv::ShownSelection(list), 1);
        // Code 7026 removes by name: "* alpha" drops the "* alpha On Line" line, and beta moves up
        // to index 0.
        Publish(owner, 7026, "* alpha");
        EXPECT_EQ(Items(list), (std::vector<std::string>{"! beta On Battery"}));
        // Removing a name that is not in the list leaves the count at 1 and raises nothing.
        Publish(owner, 7026, "* gamma"); // not listed: nothing
        EXPECT_EQ(kitdrv::ShownCount(list), 1);
        // A double-click chooses the entry and closes the dialog, as OK would.
        kitdrv::ListDoubleClick(list, 0);
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    // The chosen line goes to code 2001 as shown, marks and status included, and only once.
    EXPECT_EQ(owner.LastSet(2001), "! beta On Battery");
    EXPECT_EQ(owner.SetsOf(2001), 1);
    // Gone with the dialog: later announcements reach nobody.
    Publish(owner, 7025, "* delta On Line");
    EXPECT_TRUE(reports.empty());
}

// The host name is 200 characters long, so the line is more than 200 characters, and it has to
// survive matching and the final Set whole.
TEST_F(DialogTest, TheServerChooserStartsFromTheKnownServersAndPassesLongNamesWhole) {
    std::string longHost = "* " + std::string(200, 'h') + " On Line";
    owner.servers = {"* alpha On Line", longHost};
    XVTSelectServerDialog dialog(&owner, res::SelectServer);
    RunDialog(dialog, [&](WINDOW dlg) {
        WINDOW list = Ctl(dlg, 3);
        EXPECT_EQ(kitdrv::ShownCount(list), 2);
        // When known servers exist, the first one starts out selected.
        EXPECT_EQ(kitdrv::ShownSelection(list), 0);
        // The 7027 update is matched to the long entry by its name, so index 1 then holds the "On
        // Battery" text that OK sends.
        Publish(owner, 7027, ("! " + std::string(200, 'h') + " On Battery").c_str());
        kitdrv::ListClick(list, 1);
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(owner.LastSet(2001), "! " + std::string(200, 'h') + " On Battery");
}

// Cancel closes the chooser without any Set of 2001, so no connection is asked for.
TEST_F(DialogTest, TheServerChooserCancelConnectsNowhere) {
    owner.servers = {"* alpha On Line"};
    XVTSelectServerDialog dialog(&owner, res::SelectServer);
    RunDialog(dialog, [&](WINDOW dlg) { kitdrv::Click(Ctl(dlg, 2)); });
    EXPECT_EQ(owner.SetsOf(2001), 0);
}

// ---------------------------------------------------------------- 20: password

TEST_F(DialogTest, ThePasswordIsHiddenAndGoesToTheOwnerOnlyOnOk) {
    // The password field is Ctl 3, and it takes focus when the dialog opens.
    XVTGetPasswordDialog dialog(&owner, res::GetPassword);
    RunDialog(dialog, [&](WINDOW dlg) {
        // Opening drops any earlier password and answer.
        EXPECT_EQ(owner.LastSet(7028), "");
        EXPECT_EQ(owner.LastSet(40006), "FALSE");
        EXPECT_EQ(kitdrv::Focused(), Ctl(dlg, 3));
        kitdrv::Type(Ctl(dlg, 3), "secret7");
        // Each typed character is echoed as one asterisk: 7 characters give 7 asterisks.
        EXPECT_EQ(kitdrv::Shown(Ctl(dlg, 3)), "*******");
        // The field refuses "|" with a beep, so the password stays "secret7".
        kitdrv::Type(Ctl(dlg, 3), "|");
        EXPECT_EQ(kitdrv::Beeps(), 1);
        kitdrv::Click(Ctl(dlg, 1));
    });
    // At least three Sets reach the owner: the two made on open and the password sent on OK. The
    // first of them is the clearing of 7028.
    ASSERT_GE(owner.sets.size(), 3u);
    EXPECT_EQ(owner.sets[0], std::make_pair(7028, std::string()));
    EXPECT_EQ(owner.LastSet(40006), "TRUE");
    EXPECT_EQ(owner.LastSet(7028), "secret7");
    // No message box may show the password text.
    for (auto& b : boxes) EXPECT_EQ(b.text.find("secret7"), std::string::npos);
}

TEST_F(DialogTest, ThePasswordCancelledOrClosedSendsFalseAndNoPassword) {
    // Round 0 leaves by Cancel and round 1 by the close box. Sets are cleared each round so that
    // LastSet sees only that round.
    for (int how = 0; how < 2; ++how) {
        owner.sets.clear();
        XVTGetPasswordDialog dialog(&owner, res::GetPassword);
        RunDialog(dialog, [&](WINDOW dlg) {
            kitdrv::Type(Ctl(dlg, 3), "abc");
            if (how == 0)
                kitdrv::Click(Ctl(dlg, 2));
            else
                kitdrv::CloseBox(dlg);
        });
        EXPECT_EQ(owner.LastSet(40006), "FALSE") << how;
        EXPECT_EQ(owner.LastSet(7028), "") << how; // only the clearing on open
    }
}

TEST_F(DialogTest, APasswordOfMoreThan63CharactersIsCutWithANote) {
    XVTGetPasswordDialog dialog(&owner, res::GetPassword);
    RunDialog(dialog, [&](WINDOW dlg) {
        kitdrv::Type(Ctl(dlg, 3), std::string(70, 'p').c_str());
        kitdrv::Click(Ctl(dlg, 1));
    });
    // 70 characters were typed and only the first 63 were kept, one under the 64 limit that the
    // note names.
    EXPECT_EQ(owner.LastSet(7028), std::string(63, 'p'));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "Password must be less than 64 chars.");
    EXPECT_GE(beeps, 1);
}

// ---------------------------------------------------------------- 11: log settings

TEST_F(DialogTest, LogSettingsLoadInOneGroupAndSendOnlyTheChangedValue) {
    // The owner answers code 107 with 7017. With 7015, in the next test, fields 16 and 18 are
    // disabled.
    owner.locals[107] = "7017";
    XVTConfigLogDialog dialog(&owner, res::ConfigLog, nullptr, nullptr);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 13)));
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 14)), "pelorin.log");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 15)), "50000");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 19)), "600");
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 16)));
        // Two backspaces and "12" turn the loaded "50000" into "500" and then "50012", which is
        // the value stored below.
        kitdrv::Backspace(Ctl(dlg, 15), 2);
        kitdrv::Type(Ctl(dlg, 15), "12");
        kitdrv::Click(Ctl(dlg, 1));
    });
    // All seven values load in a single Get. OK sends only 5003 because it is the only field whose
    // text changed.
    auto gets = owner.OfKind(txkind::Get);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].Codes(), (std::vector<int>{5004, 5002, 5003, 4004, 4001, 4002, 4003}));
    auto sets = owner.OfKind(txkind::Set);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Codes(), (std::vector<int>{5003}));
    std::string stored;
    // The Set reached the server core's model, where 5003 now reads back "50012".
    owner.core.Model().Get(5003, "", stored);
    EXPECT_EQ(stored, "50012");
}

TEST_F(DialogTest, LogSettingsFollowTheirSwitchesAndTheUpsFamily) {
    owner.locals[107] = "7015";
    XVTConfigLogDialog dialog(&owner, res::ConfigLog, nullptr, nullptr);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 16)));
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 18)));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 14)));
        // Unticking 13 greys out the fields that depend on it, and a disabled field is never sent.
        kitdrv::Click(Ctl(dlg, 13));
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, 13)));
        for (int id : {14, 15, 5, 6, 10}) EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, id))) << id;
        kitdrv::Click(Ctl(dlg, 1));
    });
    // The switch went; the disabled fields did not.
    auto sets = owner.OfKind(txkind::Set);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Codes(), (std::vector<int>{5004}));
    EXPECT_EQ(sets[0].Value(5004), "No");
}

TEST_F(DialogTest, LogSettingsOutOfRangeKeepTheDialogOpenAndSendNothing) {
    XVTConfigLogDialog dialog(&owner, res::ConfigLog, nullptr, nullptr);
    bool open = false;
    RunDialog(dialog, [&](WINDOW dlg) {
        // The four zeros typed after field 18's loaded text make a value outside 0 to 750000. OK
        // then shows one box, keeps the dialog open and sends no Set, and Cancel closes it.
        kitdrv::Type(Ctl(dlg, 18), "0000");
        kitdrv::Click(Ctl(dlg, 1));
        open = kitdrv::Exists(dlg);
        kitdrv::Click(Ctl(dlg, 2));
    });
    EXPECT_TRUE(open);
    EXPECT_TRUE(owner.OfKind(txkind::Set).empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Value must be between 0 and 750000");
}

namespace {
// The event-action editor as the log settings see it: every pending item
// of object 20003 holds the codes.
class FakeEditor : public XVTListBasedDialog {
public:
    // Resource 22 and the pending group go to the list-based base class, so the log dialog can
    // read and write that group's items through this editor.
    FakeEditor(DialogOwner* owner, TransactionGroup* pending) : XVTListBasedDialog(owner, 22, pending, nullptr) {}
    // Every pending item of object 20003 counts as a match, whatever index is asked for.
    int MatchesItem(int, TransactionItem* item) override { return item->GetCode() == 20003; }
    // Records each write in order instead of passing it on, so the test can check exactly what the
    // log dialog handed its parent.
    int Set(int code, const char* value) override {
        sets.emplace_back(code, value);
        return 0;
    }
    // Answers 4002 with "NoDefault" and every other code with "parent". Both fit the buffer
    // because snprintf bounds them by size.
    int Get(int code, char* out, size_t size) override {
        snprintf(out, size, "%s", code == 4002 ? "NoDefault" : "parent");
        return 0;
    }
    std::vector<std::pair<int, std::string>> sets;
};
} // namespace

// A pending change for object 20003 carries 5003 = 777 and 5004 = No. The dialog shows these in
// place of server values and hands its edits back to the editor.
TEST_F(DialogTest, LogSettingsFromTheEventEditorReadAndWriteItsPendingValues) {
    TransactionGroup pending(txkind::Change);
    auto* item = new TransactionItem(txkind::Change, 20003, "");
    item->AddAttribute(5003, "777");
    item->AddAttribute(5004, "No");
    pending.AddItem(item);
    owner.locals[107] = "7017";
    FakeEditor editor(&owner, &pending);
    XVTConfigLogDialog dialog(&owner, res::ConfigLog, &pending, &editor);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 15)), "777");
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, 13)));
        // Fields 17 and 18 have no pending value, so they come from the editor's Get. "parent" is
        // shown as it is.
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 17)), "parent");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 18)), ""); // "NoDefault" shows nothing
        kitdrv::Click(Ctl(dlg, 13));
        kitdrv::Type(Ctl(dlg, 15), "1");
        // Ticking 13 gives 5004 = Yes, and the "1" typed after "777" gives 5003 = 7771. Both go to
        // the editor in that order, and the owner receives no request.
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_TRUE(owner.requests.empty());
    EXPECT_EQ(editor.sets, (std::vector<std::pair<int, std::string>>{{5004, "Yes"}, {5003, "7771"}}));
}

// ---------------------------------------------------------------- 13: screen settings

TEST_F(DialogTest, ScreenSettingsOfferBarGraphsByFamilyAndModel) {
    // Each case gives the owner's family (code 107) and model (code 4), the bar-graph names
    // expected in list 6, and whether the temperature list, Ctl 5, is enabled.
    struct Case {
        const char* family;
        const char* model;
        std::vector<std::string> bars;
        bool enabled;
    } cases[] = {
        {"7016", "3AX", {"Battery Voltage"}, true},
        {"7016", "3DX", {"Battery Voltage", "Battery Capacity"}, true},
        {"7016", "6GX", {"Battery Voltage"}, true},
        {"7016", "", {"Battery Voltage"}, true},
        {"7018", "0K", {"Battery Voltage", "Battery Capacity", "Run Time Remaining"}, true},
        {"7015", "QX", {}, false},
        {"0", "", {}, false},
    };
    // Family 7016 adds Battery Capacity only for model 3DX. Families 7015 and 0 offer no bar graph
    // and disable the temperature list.
    for (const Case& c : cases) {
        owner.locals[107] = c.family;
        owner.locals[4] = c.model;
        XVTScreenCharDialog dialog(&owner, res::ScreenChar);
        RunDialog(dialog, [&](WINDOW dlg) {
            EXPECT_EQ(Items(Ctl(dlg, 6)), c.bars) << c.family << c.model;
            EXPECT_EQ(kitdrv::IsEnabled(Ctl(dlg, 5)), c.enabled);
            EXPECT_EQ(Items(Ctl(dlg, 5)), (std::vector<std::string>{"Celsius", "Fahrenheit"}));
            EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 5)), 0); // from "pelorin.ini"
            kitdrv::Click(Ctl(dlg, 2));
        });
    }
    // Cancel in every case means no group is sent.
    EXPECT_EQ(owner.groupsSent, 0);
}

// The first run ticks 7 and saves. The second run reads the tick back, then picks Fahrenheit and
// the third bar graph.
TEST_F(DialogTest, ScreenSettingsWriteTheFileAndTellTheOwnerWhatChanged) {
    owner.locals[107] = "7017";
    owner.locals[4] = "4AX";
    {
        XVTScreenCharDialog dialog(&owner, res::ScreenChar);
        RunDialog(dialog, [&](WINDOW dlg) {
            kitdrv::Click(Ctl(dlg, 7));
            kitdrv::Click(Ctl(dlg, 1));
        });
    }
    EXPECT_NE(Ini().find("SoundEffects = Yes"), std::string::npos) << Ini();
    // A change to the sound setting only is written to the file and raises no event for the owner.
    EXPECT_TRUE(owner.events.empty());
    {
        XVTScreenCharDialog dialog(&owner, res::ScreenChar);
        RunDialog(dialog, [&](WINDOW dlg) {
            EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 7)));
            kitdrv::ListClick(Ctl(dlg, 5), 1);
            kitdrv::ListClick(Ctl(dlg, 6), 2);
            kitdrv::Click(Ctl(dlg, 1));
        });
    }
    EXPECT_NE(Ini().find("TemperatureUnits = Fahrenheit"), std::string::npos) << Ini();
    EXPECT_NE(Ini().find("BARGRAPHType = Run Time Remaining"), std::string::npos) << Ini();
    // Only the changed display values are announced: 7020 carries the units and 7021 the bar
    // graph, in that order, and no group goes to the server.
    EXPECT_EQ(owner.events, (std::vector<std::pair<int, std::string>>{{7020, "Fahrenheit"},
                                                                       {7021, "Run Time Remaining"}}));
    EXPECT_EQ(owner.groupsSent, 0);
}

// ---------------------------------------------------------------- 14 and 31: ports

TEST_F(DialogTest, PortSettingsLoadSendAndWarnOfTheRestart) {
    // Port settings load as three choice-list Gets followed by one Get of the six values, with
    // radios 6 and 10 ticked and the modem string "ATZ" in Ctl 14.
    XVTUpsCommDialog dialog(&owner, res::UpsComm);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 6)));
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 10)));
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 8)), "/dev/ttyS0");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 12)), "/dev/ttyS1");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 14)), "ATZ");
        EXPECT_EQ(Items(Ctl(dlg, 8)), (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS1"}));
        // Ticking 9 switches the dial type to Pulse. "M0" typed after the loaded "ATZ" makes the
        // modem string "ATZM0".
        kitdrv::Click(Ctl(dlg, 9));
        kitdrv::Type(Ctl(dlg, 14), "M0");
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    auto gets = owner.OfKind(txkind::Get);
    ASSERT_EQ(gets.size(), 4u); // three choice lists, then the values
    EXPECT_EQ(gets[3].Codes(), (std::vector<int>{2022, 2020, 9014, 9018, 9001, 9016}));
    auto sets = owner.OfKind(txkind::Set);
    ASSERT_EQ(sets.size(), 1u);
    // Both radio groups go, since loading selected a button.
    EXPECT_EQ(sets[0].Codes(), (std::vector<int>{2022, 9014, 9001}));
    EXPECT_EQ(sets[0].Value(9014), "Pulse");
    EXPECT_EQ(sets[0].Value(9001), "ATZM0");
    // A successful OK always ends with one warning that a restart is needed.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, kitdrv::Warning);
    EXPECT_EQ(boxes[0].text,
              "These changes will not take effect until you restart the ups daemon and the xpelorin client.");
}

TEST_F(DialogTest, PortSettingsRefuseEqualPortsAndShowAPortTheServerCannotOpen) {
    XVTUpsCommDialog dialog(&owner, res::UpsComm);
    std::vector<bool> open;
    RunDialog(dialog, [&](WINDOW dlg) {
        // Item 1 is /dev/ttyS1, the port the modem already uses, so OK shows the first box and
        // sends nothing.
        kitdrv::ListClick(Ctl(dlg, 8), 1); // the modem's port
        kitdrv::Click(Ctl(dlg, 1));
        open.push_back(kitdrv::Exists(dlg));
        // Adding "9" makes "/dev/ttyS19". That OK is sent, the server cannot open the port, and
        // the dialog stays open with focus back on Ctl 8.
        kitdrv::Type(Ctl(dlg, 8), "9");
        kitdrv::Click(Ctl(dlg, 1));
        open.push_back(kitdrv::Exists(dlg));
        EXPECT_EQ(kitdrv::Focused(), Ctl(dlg, 8));
        kitdrv::Click(Ctl(dlg, 2));
    });
    EXPECT_EQ(open, (std::vector<bool>{true, true}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "UPS Communications port and Modem Communications port must differ");
    EXPECT_EQ(boxes[1].text,
              "Error Occurred Opening Port [/dev/ttyS19]\nCheck That This Is A Valid Serial Port");
    // Only the second OK reached the server.
    EXPECT_EQ(owner.OfKind(txkind::Set).size(), 1u);
}

// The hardware types are listed by name in Ctl 5: seven entries, "COM Port" shown and "Toshiba
// COMx Port" last. The Set carries numbers instead of names.
TEST_F(DialogTest, PortHardwareShowsTypesByNameAndSendsTheirNumbers) {
    XVTAIOCommDialog dialog(&owner, res::AIOComm);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 5)), "COM Port");
        EXPECT_EQ(kitdrv::ListItem(Ctl(dlg, 5), 6), "Toshiba COMx Port");
        EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 5)), 7);
        // Choosing the third entry of list 10 sends 9011 as "3". The typed "8" follows the loaded
        // text of field 7, which is why 2031 reads "08".
        kitdrv::ListClick(Ctl(dlg, 10), 2);
        kitdrv::Type(Ctl(dlg, 7), "8");
        kitdrv::Click(Ctl(dlg, 1));
    });
    auto gets = owner.OfKind(txkind::Get);
    ASSERT_EQ(gets.size(), 3u); // hardware choices, speeds, then the values
    // The first Get asks only for 2029, the hardware choices. The third Get asks for the ten
    // values that the dialog shows.
    EXPECT_EQ(gets[0].Codes(), (std::vector<int>{2029}));
    EXPECT_EQ(gets[2].Codes(), (std::vector<int>{2022, 2028, 2030, 2031, 9014, 9011, 9013, 9012, 9001, 9016}));
    auto sets = owner.OfKind(txkind::Set);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Codes(), (std::vector<int>{2022, 9014, 9011, 2031}));
    EXPECT_EQ(sets[0].Value(9011), "3");
    EXPECT_EQ(sets[0].Value(2031), "08");
}

TEST_F(DialogTest, PortHardwareParametersOutOfRangeKeepTheDialogOpen) {
    XVTAIOCommDialog dialog(&owner, res::AIOComm);
    bool open = false;
    RunDialog(dialog, [&](WINDOW dlg) {
        // Ten nines is more than 2147483647, the largest int and the upper bound the box names, so
        // OK is refused and nothing is sent.
        kitdrv::Type(Ctl(dlg, 11), "9999999999");
        kitdrv::Click(Ctl(dlg, 1));
        open = kitdrv::Exists(dlg);
        kitdrv::Click(Ctl(dlg, 2));
    });
    EXPECT_TRUE(open);
    EXPECT_TRUE(owner.OfKind(txkind::Set).empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Value must be between 0 and 2147483647");
}

// ---------------------------------------------------------------- 17: about

TEST_F(DialogTest, TheAboutBoxShowsNameAndVersion) {
    // The about box sends nothing: its titles are fixed, and OK just closes it.
    XVTAboutBox dialog(&owner, res::AboutBox);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 2)), "Pelorin PLUS for UNIX");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 3)), "Version 4.5.3");
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(owner.groupsSent, 0);
}

// ---------------------------------------------------------------- an owner of another base

namespace {
// The task-window controller's shape: an UpdateObj that is no DialogOwner.
class OtherBase : public UpdateObj {
public:
    // Set, Get, SendGroup, Transact and GetServerList all forward to the TestOwner. This class
    // itself only derives from UpdateObj.
    explicit OtherBase(TestOwner* server) : server_(server) {}
    int Set(int code, const char* value) override { return server_->Set(code, value); }
    int Get(int code, char* out, size_t size) override { return server_->Get(code, out, size); }
    int SendGroup(TransactionGroup* g) { return server_->SendGroup(g); }
    int Transact(TransactionGroup* g) { return server_->Transact(g); }
    std::unique_ptr<ServerList> GetServerList() { return server_->GetServerList(); }
    // Counts the calls and returns the new count, so the first call through the link returns 1.
    int ShowConfigLog(TransactionGroup*, XVTDialog*) { return ++configLogs; }
    int configLogs = 0;

private:
    TestOwner* server_;
};
} // namespace

TEST_F(DialogTest, ALinkLendsTheOwnersFaceToAnObjectOfAnotherBase) {
    OtherBase frontEnd(&owner);
    // The link wraps an OtherBase so that dialogs can take it as their owner.
    DialogOwnerLink<OtherBase> link(&frontEnd);
    XVTSelectServerDialog chooser(&link, res::SelectServer);
    RunDialog(chooser, [&](WINDOW dlg) {
        Event found(7025, "* alpha On Line");
        frontEnd.Update(&found); // published by the target, heard through the link
        EXPECT_EQ(Items(Ctl(dlg, 3)), (std::vector<std::string>{"* alpha On Line"}));
        kitdrv::ListDoubleClick(Ctl(dlg, 3), 0);
    });
    EXPECT_EQ(owner.LastSet(2001), "* alpha On Line");
    // After the chooser closes, the target's dispatcher has no subscriber left for 7025. Closing
    // the chooser therefore dropped its subscription.
    ASSERT_NE(frontEnd.GetDispatcher(), nullptr);
    EXPECT_EQ(frontEnd.GetDispatcher()->SubscriberCount(7025), 0);

    XVTConfigLogDialog settings(&link, res::ConfigLog, nullptr, nullptr);
    RunDialog(settings, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 14)), "pelorin.log");
        kitdrv::Click(Ctl(dlg, 2));
    });
    EXPECT_EQ(owner.OfKind(txkind::Get).size(), 2u); // the values, then 107
    // The link passes ShowConfigLog on to the target, whose counter goes from 0 to 1.
    EXPECT_EQ(link.ShowConfigLog(nullptr, nullptr), 1);
}

TEST_F(DialogTest, CancelAfterEditsSendsAndWritesNothingInAnySettingsDialog) {
    owner.locals[107] = "7017";
    owner.locals[4] = "4AX";
    // Each case builds one dialog, makes edits that OK would send or write, and the loop then
    // presses Cancel.
    struct Case {
        int res;
        std::function<std::unique_ptr<XVTDialog>()> make;
        std::function<void(WINDOW)> edit;
    } cases[] = {
        {res::ConfigLog, [&] { return std::make_unique<XVTConfigLogDialog>(&owner, res::ConfigLog, nullptr, nullptr); },
         [](WINDOW d) {
             kitdrv::Click(Ctl(d, 13));
             kitdrv::Type(Ctl(d, 19), "0");
         }},
        {res::ScreenChar, [&] { return std::make_unique<XVTScreenCharDialog>(&owner, res::ScreenChar); },
         [](WINDOW d) {
             kitdrv::Click(Ctl(d, 7));
             kitdrv::ListClick(Ctl(d, 5), 1);
         }},
        {res::UpsComm, [&] { return std::make_unique<XVTUpsCommDialog>(&owner, res::UpsComm); },
         [](WINDOW d) {
             kitdrv::Click(Ctl(d, 5));
             kitdrv::Type(Ctl(d, 14), "X");
         }},
        {res::AIOComm, [&] { return std::make_unique<XVTAIOCommDialog>(&owner, res::AIOComm); },
         [](WINDOW d) {
             kitdrv::Click(Ctl(d, 3));
             kitdrv::Type(Ctl(d, 6), "5");
         }},
    };
    for (auto& c : cases) {
        // Requests are cleared and the ini file is saved before each case, so every check covers
        // one dialog only.
        owner.requests.clear();
        std::string before = Ini();
        std::unique_ptr<XVTDialog> dialog = c.make();
        RunDialog(*dialog, [&](WINDOW dlg) {
            c.edit(dlg);
            kitdrv::Click(Ctl(dlg, 2));
            EXPECT_FALSE(kitdrv::Exists(dlg));
        });
        EXPECT_TRUE(owner.OfKind(txkind::Set).empty()) << c.res;
        EXPECT_EQ(Ini(), before) << c.res;
        EXPECT_TRUE(owner.events.empty()) << c.res;
        EXPECT_TRUE(reports.empty()) << c.res;
    }
}

// Without a parent editor, the pending item of 20003 (10002 = Yes) matches nothing, so the shown
// values come from the owner. OK sends the pending group once as a Change and sends no Set.
TEST_F(DialogTest, LogSettingsWithAPendingGroupButNoParentSendThatGroupOnOk) {
    owner.locals[107] = "7017";
    TransactionGroup pending(txkind::Change);
    auto* item = new TransactionItem(txkind::Change, 20003, "");
    item->AddAttribute(10002, "Yes");
    pending.AddItem(item);
    XVTConfigLogDialog dialog(&owner, res::ConfigLog, &pending, nullptr);
    RunDialog(dialog, [&](WINDOW dlg) {
        // Nothing matches without a parent: the owner answers each code.
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 14)), "pelorin.log");
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_TRUE(owner.OfKind(txkind::Set).empty());
    auto changes = owner.OfKind(txkind::Change);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Codes(), (std::vector<int>{20003}));
}
