// The event-actions editor and its action settings dialogs against the
// stand-in server's core: the letters the boxes make, one change group on
// OK and nothing on Cancel, the fixed rules of some events, reverting, the
// settings dialogs writing into the editor's pending group, the users
// editor opened from a chooser, and the mends: selection by position, no
// query without a selection, radio names beside their buttons, paths that
// refuse shell characters, a group too long refused whole.
#include "client/dialogs/eventactions.h"
#include "tests/client/objects_fixture.h"

using namespace dlgtest;

namespace {

// These are the control ids of the action boxes; each box's settings button is the next id. The
// tests tie each box to a letter of 10002: kL to L, kA to A, kU to U, kS to S and kC to C.
constexpr int kU = 10, kA = 8, kS = 18, kC = 12, kL = 6;

} // namespace

class EventActionsTest : public ObjectsTest {
protected:
    // The configuration is replaced with one where events 1 and 2 share the name "Power failed".
    // Event 4 gets no name.
    void SetUp() override {
        ObjectsTest::SetUp();
        // Two events under one name: only their position tells them apart.
        config.reset();
        dir.Write("pelorin.ini",
                  "[ UserInterface ]\n SoundEffects = No\n[ DuctraEventNames ]\n 1 = Power failed\n"
                  " 2 = Power failed\n 3 = Battery low\n");
        config = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
    }
    // The dialog is passed to the script so tests can call its Get and Set directly. Afterwards
    // none of the four codes may keep a subscriber.
    void RunEditor(std::function<void(WINDOW, XVTEventActionsDialog&)> script) {
        XVTEventActionsDialog dialog(&owner, res::EventActions);
        RunDialog(dialog, [&](WINDOW dlg) { script(dlg, dialog); });
        EXPECT_TRUE(reports.empty());
        for (int code : {10004, 10020, 10024, 6010})
            EXPECT_EQ(Subscribers(code), 0) << code;
    }
    // Reads event n's value for code from the server's model.
    std::string Event(int n, int code) { return owner.core.Model().Events().Get(n, code); }
    // Changes the server's model directly, without the editor. The object id is 20000 + n, so
    // event 1 is 20001, as in the change items.
    void SetOnServer(int n, int code, const char* value) {
        TransactionItem item(txkind::Change, 20000 + n, nullptr);
        item.AddAttribute(code, value);
        ASSERT_EQ(owner.core.Model().Events().Change(&item), 0);
    }
};

TEST_F(EventActionsTest, BoxesMakeTheLettersAndOkSendsThemInOneChangeGroup) {
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
        WINDOW list = Ctl(dlg, 4);
        EXPECT_EQ(kitdrv::ListItem(list, 0), "Power failed");
        EXPECT_EQ(kitdrv::ListItem(list, 2), "Battery low");
        // No name configured: what the configuration manager leaves.
        EXPECT_EQ(kitdrv::ListItem(list, 3), "NoDefault");
        EXPECT_EQ(kitdrv::ShownSelection(list), 0);
        // Event 1: "LA".
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, kL)));
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, kA)));
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, kU)));
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, kU + 1)));
        kitdrv::Click(Ctl(dlg, kU));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, kU + 1)));
        kitdrv::Click(Ctl(dlg, kA));
        kitdrv::Click(Ctl(dlg, kC));
        // Two clicks leave C unchecked, so it adds no letter.
        kitdrv::Click(Ctl(dlg, kC)); // twice: as it was
        // Another event and back: the pending letters show, not the server's.
        kitdrv::ListClick(list, 2);
        kitdrv::ListClick(list, 0);
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, kU)));
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, kA)));
        EXPECT_TRUE(Sent(txkind::Change).empty());
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    auto changes = Sent(txkind::Change);
    // One item, for event 1, with only 10002 set to "LU": A was taken out and U put in, and the
    // letters keep the order L before U.
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_EQ(changes[0].items.size(), 1u);
    EXPECT_EQ(changes[0].items[0].code, 20001);
    EXPECT_EQ(changes[0].items[0].attributes,
              (std::vector<std::pair<int, std::string>>{{10002, "LU"}}));
    EXPECT_EQ(Event(1, 10002), "LU");
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, kU)));
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, kA)));
        // OK with no edits still sends a change group, but it holds no items.
        kitdrv::Click(Ctl(dlg, 1)); // no change: one empty group
    });
    changes = Sent(txkind::Change);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[1].items.empty());
}

TEST_F(EventActionsTest, EventsOfTheSameNameAreToldApartByPosition) {
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
        // Events 1 and 2 share a name, so position decides which is edited. S on event 2 turns
        // "LAU" into "LAUS", and event 1 keeps "LA".
        kitdrv::ListClick(Ctl(dlg, 4), 1); // event 2, "LAU"
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, kU)));
        kitdrv::Click(Ctl(dlg, kS));
        kitdrv::ListClick(Ctl(dlg, 4), 0); // event 1 untouched
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, kS)));
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, kU)));
        kitdrv::ListClick(Ctl(dlg, 4), 1);
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, kS)));
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(Event(1, 10002), "LA");
    EXPECT_EQ(Event(2, 10002), "LAUS");
    // No query asks about object 0.
    for (auto& q : Sent(txkind::Query))
        EXPECT_NE(q.items[0].code, 0);
}

TEST_F(EventActionsTest, WithoutEventsNothingIsAskedAndNothingCanBeTicked) {
    // An empty event list from the server.
    owner.locals[10001] = "";
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog& editor) {
        // The list is empty and controls 6 to 20 are all disabled.
        EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 4)), 0);
        for (int id = 6; id <= 20; ++id)
            EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, id))) << id;
        // Even asked directly, it makes no object id up.
        char value[32] = "x";
        EXPECT_NE(editor.Get(10002, value, sizeof value), 0);
        EXPECT_STREQ(value, "");
        EXPECT_NE(editor.Set(10006, "text"), 0);
        // Set with code 10103 fails with rc::NullArgument when no event is selected.
        EXPECT_EQ(editor.Set(10103, "Yes"), rc::NullArgument);
        kitdrv::Click(Ctl(dlg, 1));
    });
    // No query goes out, and OK sends one empty change group.
    EXPECT_TRUE(Sent(txkind::Query).empty());
    auto changes = Sent(txkind::Change);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].items.empty());
}

TEST_F(EventActionsTest, FixedRulesOfSomeEventsChangeOnlyWhatTheBoxesShow) {
    // Six events, shown in this order at positions 0 to 5.
    owner.locals[10001] = "2001,2003,1005,1016,1007,3000";
    struct Case {
        int index;
        bool sChecked, sEnabled, sButton;
    };
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
        // 2001: only the log can be chosen.
        for (int id : {kA, kU, kS, kC, 14, 16})
            EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, id))) << id;
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, kL)));
        // Each row gives whether S is checked, whether it can be changed, and whether its settings
        // button is enabled. Position 1 (2003) shows S checked but fixed with its button on, and
        // position 5 (3000) shows S free but unchecked with its button off.
        const Case cases[] = {{1, true, false, true},
                              {2, false, false, false},
                              {3, false, false, true},
                              {4, false, false, false},
                              {5, false, true, false}};
        for (const Case& c : cases) {
            kitdrv::ListClick(Ctl(dlg, 4), c.index);
            EXPECT_EQ(kitdrv::Checked(Ctl(dlg, kS)), c.sChecked) << c.index;
            EXPECT_EQ(kitdrv::IsEnabled(Ctl(dlg, kS)), c.sEnabled) << c.index;
            EXPECT_EQ(kitdrv::IsEnabled(Ctl(dlg, kS + 1)), c.sButton) << c.index;
        }
        kitdrv::Click(Ctl(dlg, 2));
    });
    // Cancel sends nothing, so these fixed states never became pending edits.
    EXPECT_TRUE(Sent(txkind::Change).empty());
}

TEST_F(EventActionsTest, RevertOneOrAllTakesTheDefaultsIntoThePendingGroup) {
    // Events 1 and 3 are set to "L" on the server, so A and U are missing.
    SetOnServer(1, 10002, "L");
    SetOnServer(3, 10002, "L");
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, kA)));
        // AnswerBox picks the answer for the next box; button 20 asks "This One", "All" or
        // "Cancel". Answer 0 reverts only the shown event, and A comes back.
        kitdrv::AnswerBox(0); // this one
        kitdrv::Click(Ctl(dlg, 20));
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, kA)));
        EXPECT_EQ(kitdrv::Boxes().back().buttons,
                  (std::vector<std::string>{"This One", "All", "Cancel"}));
        sent.clear();
        // Answer 1 reverts every event. The test expects twelve queries.
        kitdrv::AnswerBox(1); // all
        kitdrv::Click(Ctl(dlg, 20));
        // One per event; the shown event's letters are pending by then.
        EXPECT_EQ(Sent(txkind::Query).size(), 12u);
        // Answer 2 cancels and changes nothing.
        kitdrv::AnswerBox(2); // cancel
        kitdrv::Click(Ctl(dlg, 20));
        kitdrv::Click(Ctl(dlg, 1));
    });
    // All reverts land in one group of twelve items. Event 1 is back to "LA" and event 3 to "LAU".
    auto changes = Sent(txkind::Change);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].items.size(), 12u);
    EXPECT_EQ(Event(1, 10002), "LA");
    EXPECT_EQ(Event(3, 10002), "LAU");
}

TEST_F(EventActionsTest, CancelAndTheCloseBoxDiscardEveryEdit) {
    // Pass 0 closes with Cancel and pass 1 with the close box. Both discard U.
    for (int how = 0; how < 2; ++how) {
        RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
            kitdrv::Click(Ctl(dlg, kU));
            if (how == 0)
                kitdrv::Click(Ctl(dlg, 2));
            else
                kitdrv::CloseBox(dlg);
        });
    }
    EXPECT_TRUE(Sent(txkind::Change).empty());
    EXPECT_EQ(Event(1, 10002), "LA");
}

TEST_F(EventActionsTest, NotifySettingsWithAUserAddedFromTheChooserReachTheServer) {
    // Event 2 is given three radio names on the server.
    SetOnServer(2, 10010, "Everyone,All,Some");
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
        kitdrv::ListClick(Ctl(dlg, 4), 1); // event 2 notifies users
        kitdrv::OnDialog(res::UserNotify, [&](WINDOW settings) {
            EXPECT_EQ(kitdrv::Title(Ctl(settings, 4)), "Power failed");
            // Controls 6 and 8 show and 7 stays hidden. The value saved for 10011 is the name of
            // the button chosen, "Some" for control 8.
            EXPECT_TRUE(kitdrv::IsVisible(Ctl(settings, 6)));
            EXPECT_FALSE(kitdrv::IsVisible(Ctl(settings, 7)));
            EXPECT_TRUE(kitdrv::IsVisible(Ctl(settings, 8)));
            // The settings dialog holds one subscription on 10004 while it is open.
            EXPECT_EQ(Subscribers(10004), 1);
            EXPECT_EQ(ListItems(Ctl(settings, 14)), (std::vector<std::string>{"root"}));
            kitdrv::Click(Ctl(settings, 8)); // "Some"
            EXPECT_TRUE(kitdrv::IsEnabled(Ctl(settings, 14)));
            // The chooser's edit button opens the users editor.
            kitdrv::OnDialog(res::Users, [&](WINDOW users) {
                Retype(Ctl(users, 7), "Ann");
                kitdrv::Click(Ctl(users, 8));
                kitdrv::Click(Ctl(users, 11));
                kitdrv::Click(Ctl(users, 1));
            });
            // Button 13 refreshes chooser 14 with Ann, and button 11 moves the selected Ann into
            // list 10.
            kitdrv::Click(Ctl(settings, 13));
            EXPECT_EQ(ListItems(Ctl(settings, 14)), (std::vector<std::string>{"root", "Ann"}));
            kitdrv::ListClick(Ctl(settings, 14), 1);
            kitdrv::Click(Ctl(settings, 11));
            EXPECT_EQ(ListItems(Ctl(settings, 10)), (std::vector<std::string>{"Ann"}));
            kitdrv::Type(Ctl(settings, 16), "Power is out");
            // Box 19 enables field 20.
            kitdrv::Click(Ctl(settings, 19));
            EXPECT_TRUE(kitdrv::IsEnabled(Ctl(settings, 20)));
            kitdrv::Type(Ctl(settings, 20), "60");
            kitdrv::Click(Ctl(settings, 1));
            EXPECT_FALSE(kitdrv::Exists(settings));
        });
        // This click opens the settings dialog scripted above. Once it closes, no subscriber on
        // 10004 remains.
        kitdrv::Click(Ctl(dlg, kU + 1));
        EXPECT_EQ(Subscribers(10004), 0);
        EXPECT_TRUE(Sent(txkind::Change).size() == 2u); // the users editor's own: Ann and the list
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(UserValue("Ann", 6002), "Yes");
    EXPECT_EQ(Event(2, 10011), "Some"); // the name of the button chosen
    EXPECT_EQ(Event(2, 10012), "Ann");
    EXPECT_EQ(Event(2, 10013), "Power is out");
    EXPECT_EQ(Event(2, 10015), "Yes");
    EXPECT_EQ(Event(2, 10016), "60");

    // Reopened: the settings show what the server now holds.
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
        kitdrv::ListClick(Ctl(dlg, 4), 1);
        kitdrv::OnDialog(res::UserNotify, [&](WINDOW settings) {
            EXPECT_TRUE(kitdrv::Checked(Ctl(settings, 8)));
            EXPECT_EQ(ListItems(Ctl(settings, 10)), (std::vector<std::string>{"Ann"}));
            EXPECT_EQ(kitdrv::Title(Ctl(settings, 16)), "Power is out");
            kitdrv::CloseBox(settings);
        });
        kitdrv::Click(Ctl(dlg, kU + 1));
        kitdrv::Click(Ctl(dlg, 2));
    });
}

TEST_F(EventActionsTest, ACommandFilePathTakesPlainPathCharactersOnly) {
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
        kitdrv::Click(Ctl(dlg, kC));
        kitdrv::OnDialog(res::RunCommandFile, [&](WINDOW settings) {
            WINDOW path = Ctl(settings, 4);
            // The path field drops the leading '-' and ; space line-feed $ ( ) ` | & > '. It keeps
            // '-' inside the text and every slash, which leaves "/usr/bin/xrm-rf/idabcde".
            kitdrv::Type(path, "-/usr/bin/x;rm -rf\n/$(id)`a`|b&c>d 'e'");
            EXPECT_EQ(kitdrv::Title(path), "/usr/bin/xrm-rf/idabcde");
            kitdrv::Type(Ctl(settings, 6), "5");
            kitdrv::Click(Ctl(settings, 1));
        });
        kitdrv::Click(Ctl(dlg, kC + 1));
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(Event(1, 10018), "/usr/bin/xrm-rf/idabcde");
    // Checking C adds its letter: "LA" becomes "LAC".
    EXPECT_EQ(Event(1, 10002), "LAC");
}

TEST_F(EventActionsTest, SettingsDialogsCheckTheirFieldsAndLeaveNoRegistration) {
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
        kitdrv::Click(Ctl(dlg, kS)); // event 1 may shut the server down
        kitdrv::OnDialog(res::DuctraShutdown, [&](WINDOW settings) {
            // 99999999999 is out of range, so the shutdown dialog stays open and shows the limits.
            Retype(Ctl(settings, 4), "99999999999");
            kitdrv::Click(Ctl(settings, 1));
            EXPECT_TRUE(kitdrv::Exists(settings));
            EXPECT_EQ(kitdrv::Boxes().back().text, "Value must be between 0 and 2147483647");
            Retype(Ctl(settings, 4), "30");
            kitdrv::Click(Ctl(settings, 1));
        });
        kitdrv::Click(Ctl(dlg, kS + 1));
        // AdminNotify is closed by OK, Cancel and the close box in turn. Each must leave no
        // subscriber on 10004.
        for (int how = 0; how < 3; ++how) {
            kitdrv::OnDialog(res::AdminNotify, [&](WINDOW settings) {
                EXPECT_EQ(Subscribers(10004), 1);
                if (how == 0) kitdrv::Click(Ctl(settings, 1));
                if (how == 1) kitdrv::Click(Ctl(settings, 2));
                if (how == 2) kitdrv::CloseBox(settings);
            });
            kitdrv::Click(Ctl(dlg, kA + 1));
            EXPECT_EQ(Subscribers(10004), 0) << how;
        }
        // L's settings button opens the configuration log, counted once.
        kitdrv::Click(Ctl(dlg, kL + 1));
        EXPECT_EQ(owner.configLogOpened, 1);
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(Event(1, 10017), "30");
    EXPECT_EQ(Event(1, 10002), "LAS");
}

TEST_F(EventActionsTest, AGroupTooLongForOneRequestIsRefusedWholeAndTheEditorStaysOpen) {
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog& editor) {
        // A 127-character 10006 value is set for each of nine events. The group is too long to
        // send, so OK shows an error box and leaves the editor open.
        std::string text(127, 'm');
        for (int i = 0; i < 9; ++i) {
            kitdrv::ListClick(Ctl(dlg, 4), i);
            EXPECT_EQ(editor.Set(10006, text.c_str()), 0);
        }
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_TRUE(kitdrv::Exists(dlg));
        EXPECT_EQ(kitdrv::Boxes().back().kind, kitdrv::Error);
        kitdrv::Click(Ctl(dlg, 2));
    });
    // After Cancel nothing has been sent, and event 1's 10006 is still empty.
    EXPECT_TRUE(Sent(txkind::Change).empty());
    EXPECT_EQ(Event(1, 10006), "");
}

TEST_F(EventActionsTest, ALinkLostWhileOpenClosesCleanlyAndChangesNothing) {
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog&) {
        kitdrv::OnDialog(res::AdminNotify, [&](WINDOW settings) {
            // The link goes silent while the settings dialog is open. Its OK still closes it.
            silent = true;
            kitdrv::Type(Ctl(settings, 15), "lost");
            kitdrv::Click(Ctl(settings, 1));
            EXPECT_FALSE(kitdrv::Exists(settings));
        });
        kitdrv::Click(Ctl(dlg, kA + 1));
        EXPECT_EQ(Subscribers(10004), 0);
        // Another event cannot be read now: its boxes show no action.
        kitdrv::ListClick(Ctl(dlg, 4), 2);
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, kL)));
        // OK closes the editor, and event 1 keeps "LA" with no 10006 text.
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    EXPECT_EQ(Event(1, 10006), "");
    EXPECT_EQ(Event(1, 10002), "LA");
}

TEST_F(EventActionsTest, AnEventListOfGarbageShowsOnlyWholeEventNumbers) {
    // A mixed event list; the test expects only the entries 1, 2147483647 and 3 to be shown.
    owner.locals[10001] = "1,,abc,-3,2x,99999999999,2147483647,2147463647,2147463648,3";
    RunEditor([&](WINDOW dlg, XVTEventActionsDialog& editor) {
        EXPECT_EQ(ListItems(Ctl(dlg, 4)),
                  (std::vector<std::string>{"Power failed", "NoDefault", "Battery low"}));
        kitdrv::ListClick(Ctl(dlg, 4), 1);
        // Position 1 maps to object 2147483647 itself, and position 2, event 3, maps to 20003.
        EXPECT_EQ(editor.SelectedObject(), 2147483647);
        kitdrv::ListClick(Ctl(dlg, 4), 2);
        EXPECT_EQ(editor.SelectedObject(), 20003);
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, kU)));
        kitdrv::Click(Ctl(dlg, 2));
    });
}
