// The UPS settings dialogs against the stand-in server's core: one Get
// group on open, which controls the UPS family and the EEPROM gate leave
// usable, the Set group and the one-shot items on OK, the checks that keep
// a dialog open, and nothing sent on Cancel or the close box.
#include "client/dialogs/gaugel.h"
#include "client/dialogs/initshutdown.h"
#include "client/dialogs/powerfail.h"
#include "client/dialogs/shutdownparams.h"
#include "client/dialogs/shutdownsched.h"
#include "client/dialogs/upschar.h"
#include "client/dialogs/upstests.h"
#include "tests/client/dialog_fixture.h"

#include <algorithm>

using namespace dlgtest;

namespace {

// The Get groups that asked for more than the gate and family items.
std::vector<Request> LoadGroups(const TestOwner& owner) {
    // Only Get requests with more than one item count as loads, so the small Get requests a dialog
    // may also send stay out of the count that each case expects to be exactly one.
    std::vector<Request> out;
    for (auto& r : owner.OfKind(txkind::Get))
        if (r.items.size() > 1) out.push_back(r);
    return out;
}

// Every Set request the owner recorded, in the order sent; tests read [0], [1] and [2] in that
// order.
std::vector<Request> SetGroups(const TestOwner& owner) {
    return owner.OfKind(txkind::Set);
}

// Clears the field with one backspace per character of its current title, then types the new text
// key by key, so the field's per-key filtering applies to it.
void Retype(WINDOW field, const char* text) {
    kitdrv::Backspace(field, static_cast<int>(kitdrv::Title(field).size()));
    kitdrv::Type(field, text);
}

} // namespace

class UpsSettingsTest : public DialogTest {
protected:
    // Stores the family in owner.locals[107] and the gate in the model's item 119. It must run
    // before a dialog is constructed, since the tests then check the controls the dialog enabled
    // when it opened.
    void Family(const char* family, const char* gate = "YES") {
        owner.locals[107] = family;
        owner.core.Model().SetValue(119, gate);
    }
};

// ---------------------------------------------------------------- every dialog

TEST_F(UpsSettingsTest, EachDialogLoadsInOneGetAndSendsNothingOnCancelOrTheCloseBox) {
    // Family "7017" with the gate at "YES" is the combination that leaves every listed control
    // enabled in the per-dialog tables below.
    Family("7017");
    // One dialog: its resource id, a factory for a fresh instance, and the item codes its single
    // load group must carry, in any order.
    struct Case {
        int resId;
        std::function<XVTDialog*()> make;
        std::vector<int> loaded;
    };
    std::vector<Case> cases = {
        {res::PowerFailParam,
         [&] { return new XVTPowerFailParamDialog(&owner, res::PowerFailParam); },
         {105, 8020, 87, 32, 89, 27, 85, 33, 90, 31, 88}},
        {res::ShutdownSchedule,
         [&] { return new XVTShutdownScheduleDialog(&owner, res::ShutdownSchedule); },
         {8012, 8011, 8016, 8010, 8009, 8014, 8013, 8008, 8001, 32, 89}},
        {res::UpsChar,
         [&] { return new XVTUPSCharDialog(&owner, res::UpsChar); },
         {4, 25, 83, 26, 84, 29, 86, 28, 82, 21, 24, 22, 23}},
        {res::UpsTests,
         [&] { return new XVTUPSTestsDialog(&owner, res::UpsTests); },
         {38, 37, 36, 99, 102, 100}},
        {res::ShutdownParameters,
         [&] { return new XVTShutdownParametersDialog(&owner, res::ShutdownParameters); },
         {8001, 32, 89}},
        {res::Gaugel,
         [&] { return new XVTGaugelDialog(&owner, res::Gaugel); },
         {1028, 1010, 1003, 1011, 1004, 1012, 1005, 1013, 1006, 1022, 1014,
          1018, 1023, 1015, 1019, 1024, 1016, 1020, 1025, 1017, 1021}},
    };
    for (auto& c : cases) {
        // how 0 presses control 2, the Cancel button; how 1 uses the window's close box. Both must
        // close the dialog without sending anything.
        for (int how = 0; how < 2; ++how) {
            // Cleared before each open so the counts below see only this run's groups.
            owner.requests.clear();
            owner.sets.clear();
            // The dialog is owned here and deleted at the end of each pass, so the next pass
            // starts from a new instance.
            std::unique_ptr<XVTDialog> dialog(c.make());
            RunDialog(*dialog, [&](WINDOW dlg) {
                if (how == 0)
                    kitdrv::Click(Ctl(dlg, 2));
                else
                    kitdrv::CloseBox(dlg);
                EXPECT_FALSE(kitdrv::Exists(dlg));
            });
            auto loads = LoadGroups(owner);
            ASSERT_EQ(loads.size(), 1u) << c.resId;
            std::vector<int> codes = loads[0].Codes();
            // Both sides are sorted: this test checks which codes were loaded, not their order.
            std::sort(codes.begin(), codes.end());
            std::vector<int> expected = c.loaded;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(codes, expected) << c.resId;
            // No Set group and no recorded set, for either way of closing.
            EXPECT_TRUE(SetGroups(owner).empty()) << c.resId << " " << how;
            EXPECT_TRUE(owner.sets.empty()) << c.resId;
            EXPECT_TRUE(reports.empty()) << c.resId;
            // The simulated UPS answers every value each dialog loads.
            EXPECT_TRUE(boxes.empty()) << c.resId << ": " << (boxes.empty() ? "" : boxes[0].text);
        }
    }
}

// ---------------------------------------------------------------- 9: power-fail parameters

TEST_F(UpsSettingsTest, PowerFailControlsFollowFamilyGateAndRuntimeOption) {
    // enabled names which of the six controls must be enabled; forcedTwenty means the delay list
    // shows "20" and control 3 is disabled.
    struct Case {
        const char* family;
        const char* gate;
        const char* runtime;
        std::vector<int> enabled; // of 17, 12, 13, 15, 14, 16
        bool forcedTwenty;
    };
    // For example, "7016" and a "7017" with the gate "NO" both leave only 17 usable and force 20,
    // runtime "NO" disables only 17, "7018" loses 15, and family "0" leaves nothing enabled.
    const Case cases[] = {
        {"7016", "YES", "YES", {17}, true},
        {"7017", "YES", "YES", {17, 12, 13, 15, 14, 16}, false},
        {"7017", "YES", "NO", {12, 13, 15, 14, 16}, false},
        {"7018", "YES", "YES", {17, 12, 13, 14, 16}, false},
        {"7017", "NO", "YES", {17}, true},
        {"0", "YES", "YES", {}, true},
    };
    for (const Case& c : cases) {
        Family(c.family, c.gate);
        // Model item 120 is the runtime option that decides control 17 for family "7017".
        owner.core.Model().SetValue(120, c.runtime);
        XVTPowerFailParamDialog dialog(&owner, res::PowerFailParam);
        RunDialog(dialog, [&](WINDOW dlg) {
            for (int id : {17, 12, 13, 15, 14, 16}) {
                bool want = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
                // Each of the six controls is checked both ways, so an extra enabled control fails
                // as surely as a missing one.
                EXPECT_EQ(kitdrv::IsEnabled(Ctl(dlg, id)), want)
                    << c.family << c.gate << c.runtime << " id " << id;
            }
            if (c.forcedTwenty) {
                WINDOW delay = Ctl(dlg, 13);
                EXPECT_EQ(kitdrv::ListItem(delay, kitdrv::ShownSelection(delay)), "20");
                EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 3)));
            }
            // Cancel closes the dialog so the next case opens a new one.
            kitdrv::Click(Ctl(dlg, 2));
        });
    }
}

TEST_F(UpsSettingsTest, PowerFailOkSendsTheChangedItemsInListOrderAndNeverTheForcedDelay) {
    Family("7017");
    XVTPowerFailParamDialog dialog(&owner, res::PowerFailParam);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::ListItem(Ctl(dlg, 16), 0), "Power Fail"); // "0" shown by its pair
        kitdrv::ListClick(Ctl(dlg, 16), 3);                         // "N": never beep
        // Index 2 of the delay list is the entry that goes out as 32 = "300" below.
        kitdrv::ListClick(Ctl(dlg, 13), 2);
        // Clicking 17 turns the option off; it is sent as 105 = "No".
        kitdrv::Click(Ctl(dlg, 17));
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    auto sets = SetGroups(owner);
    ASSERT_EQ(sets.size(), 1u);
    // Only the three changed items are sent, and in the dialog's list order rather than the order
    // they were clicked.
    EXPECT_EQ(sets[0].Codes(), (std::vector<int>{105, 32, 31}));
    EXPECT_EQ(sets[0].Value(105), "No");
    EXPECT_EQ(sets[0].Value(32), "300");
    EXPECT_EQ(sets[0].Value(31), "N");

    // A UPS that cannot be programmed: the delay shows 20 and is not sent.
    owner.requests.clear();
    // Family "7016" forces the delay to 20 and disables it, so OK with nothing else changed sends
    // no Set group at all.
    Family("7016");
    XVTPowerFailParamDialog again(&owner, res::PowerFailParam);
    RunDialog(again, [&](WINDOW dlg) { kitdrv::Click(Ctl(dlg, 1)); });
    EXPECT_TRUE(SetGroups(owner).empty());
}

// ---------------------------------------------------------------- 10: shutdown schedule

TEST_F(UpsSettingsTest, ScheduleChecksEnabledTimesAndTheDelayThenTellsTheServer) {
    Family("7017");
    XVTShutdownScheduleDialog dialog(&owner, res::ShutdownSchedule);
    RunDialog(dialog, [&](WINDOW dlg) {
        // The daily times are off: a bad hour there does not block OK...
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 14)));
        // Clicking 5 is what enables the daily hour field 14.
        kitdrv::Click(Ctl(dlg, 5));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 14)));
        // "13" is outside 1 to 12, so OK keeps the dialog open with one message box and one beep.
        Retype(Ctl(dlg, 14), "13");
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_TRUE(kitdrv::Exists(dlg));
        EXPECT_EQ(kitdrv::Boxes().back().text, "Value must be between 1 and 12");
        EXPECT_EQ(kitdrv::Beeps(), 1);
        Retype(Ctl(dlg, 14), "11");
        kitdrv::Click(Ctl(dlg, 17)); // PM
        // The shutdown delay takes four digits at most, none of them signs.
        Retype(Ctl(dlg, 37), "");
        // Typed into an empty field, "-12345" keeps only "1234": the sign is refused and the fifth
        // digit does not fit.
        kitdrv::Type(Ctl(dlg, 37), "-12345");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 37)), "1234");
        Retype(Ctl(dlg, 37), "300");
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    auto sets = SetGroups(owner);
    // Two groups: the changed values first, then the one-shot item 8409 on its own.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].Value(8012), "Yes");
    // Hour 11 with PM clicked is sent in 12-hour form as "11:00 PM".
    EXPECT_EQ(sets[0].Value(8011), "11:00 PM");
    EXPECT_EQ(sets[0].Value(8001), "300");
    // 8010 was not changed here and is expected to be missing from the group.
    EXPECT_EQ(sets[0].Value(8010), "(absent)");
    EXPECT_EQ(sets[1].Codes(), (std::vector<int>{8409}));
    std::string stored;
    // The model now holds "300" for 8001, so the Set reached the core and was applied.
    owner.core.Model().Get(8001, "", stored);
    EXPECT_EQ(stored, "300");
}

TEST_F(UpsSettingsTest, ScheduleOfAUpsThatCannotBeProgrammedForcesTheTurnOffDelay) {
    // The gate "NO" marks a UPS that cannot be programmed; 8009 is seeded with a 24-hour time.
    Family("7017", "NO");
    owner.core.Model().SetValue(8009, "23:00");
    XVTShutdownScheduleDialog dialog(&owner, res::ShutdownSchedule);
    RunDialog(dialog, [&](WINDOW dlg) {
        // With the gate closed, controls 39, 38 and 40 stay disabled.
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 39)));
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 38)));
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 40)));
        // Clicking 22 enables 30 and the hour field 25.
        kitdrv::Click(Ctl(dlg, 22));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 30)));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 25)));
        // The server's "23:00" has no 12-hour form: the hour stays empty and
        // keeps the dialog open until one is typed.
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_TRUE(kitdrv::Exists(dlg));
        Retype(Ctl(dlg, 25), "11");
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    auto sets = SetGroups(owner);
    ASSERT_EQ(sets.size(), 2u);
    // With the gate closed, 32 is never sent, while 8010 goes out as "Yes" after the click on 22.
    EXPECT_EQ(sets[0].Value(32), "(absent)");
    EXPECT_EQ(sets[0].Value(8010), "Yes");
}

// ---------------------------------------------------------------- 12: UPS characteristics

TEST_F(UpsSettingsTest, UpsIdAndBatteryDateAreSentAsEightCharactersAndRefuseSigns) {
    Family("7017");
    XVTUPSCharDialog dialog(&owner, res::UpsChar);
    RunDialog(dialog, [&](WINDOW dlg) {
        // The model item as the simulated UPS reports it.
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 14)), "AWI");
        EXPECT_EQ(kitdrv::ListItem(Ctl(dlg, 19), 0), "High");
        // "!" and "," are refused one key at a time: the field keeps "AB" and beeps twice.
        Retype(Ctl(dlg, 21), "AB!,");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 21)), "AB");
        EXPECT_EQ(kitdrv::Beeps(), 2);
        kitdrv::Type(Ctl(dlg, 21), "CDEFGHIJ"); // cut at eight
        Retype(Ctl(dlg, 21), "ABC");
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    auto sets = SetGroups(owner);
    ASSERT_EQ(sets.size(), 1u);
    // Only the UPS id changed, so it is the only item sent.
    EXPECT_EQ(sets[0].Codes(), (std::vector<int>{21}));
    // "ABC" is padded with five spaces to eight characters.
    EXPECT_EQ(sets[0].Value(21), "ABC     ");
}

TEST_F(UpsSettingsTest, UpsCharacteristicsByFamilyAndGate) {
    struct Case {
        const char* family;
        const char* gate;
        std::vector<int> enabled; // of 17, 18, 19, 20, 21, 22, 15, 16
    };
    // "7018" loses only 18, a closed gate leaves only 15 and 16, and "7016" leaves none enabled.
    const Case cases[] = {
        {"7017", "YES", {17, 18, 19, 20, 21, 22, 15, 16}},
        {"7018", "YES", {17, 19, 20, 21, 22, 15, 16}},
        {"7017", "NO", {15, 16}},
        {"7016", "YES", {}},
    };
    for (const Case& c : cases) {
        Family(c.family, c.gate);
        XVTUPSCharDialog dialog(&owner, res::UpsChar);
        RunDialog(dialog, [&](WINDOW dlg) {
            for (int id : {17, 18, 19, 20, 21, 22, 15, 16}) {
                bool want = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
                EXPECT_EQ(kitdrv::IsEnabled(Ctl(dlg, id)), want)
                    << c.family << c.gate << " id " << id;
            }
            kitdrv::Click(Ctl(dlg, 2));
        });
    }
}

// A load that got nothing used to leave "0" in every control, as if the UPS
// had said so. Now what the load did not get stays empty, the dialog says so
// once, and OK sends nothing for it even when the user typed into it.
TEST_F(UpsSettingsTest, WhatTheLoadDidNotGetStaysEmptyIsSaidOnceAndIsNeverSent) {
    // Every control enabled, so only the load decides what OK may send.
    owner.locals[107] = "7017";
    // Unlike Family(), this sets the gate in owner.locals rather than in the model.
    owner.locals[119] = "YES";
    // The reply of a server that could not answer the whole group: header
    // result 112, every item empty but the UPS id.
    auto failed = [this](const std::string& text) {
        // Each group the dialog sends is decoded here; any group that is not a Get still goes to
        // the core, so the Set sent on OK is answered normally.
        GcipProtocol codec;
        std::unique_ptr<TransactionGroup> group(codec.DecodeGroup(text.c_str()));
        std::string reply;
        if (!group || group->GetKind() != txkind::Get) {
            owner.core.Handle(text.c_str(), reply);
            return reply;
        }
        // Every loaded item comes back empty except 21, which gets a value so the id field has
        // something loaded.
        for (TransactionItem* item = group->FirstItem(); item; item = group->NextItem())
            item->SetValue(item->GetCode() == 21 ? "UPS_IDEN" : "");
        group->SetResult(rc::InvalidValue);
        codec.Encode(group.get(), reply);
        return reply;
    };
    // peer takes the place of the server's answer for each encoded group; idLoaded says whether
    // field 21 should show the loaded id.
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> peer;
        bool idLoaded;
    };
    // The silent server last: its link is lost for good.
    const Case cases[] = {
        {"failed group", failed, true},
        {"silent", [](const std::string&) { return std::string(); }, false},
    };
    for (const Case& c : cases) {
        owner.requests.clear();
        owner.peer = c.peer;
        // Counted before the dialog opens, so the silent case can prove that only the load was
        // sent.
        int groupsBefore = owner.groupsSent;
        XVTUPSCharDialog dialog(&owner, res::UpsChar);
        RunDialog(dialog, [&](WINDOW dlg) {
            // Nothing unloaded may show a placeholder: text fields stay empty, and lists have no
            // entries and no title.
            for (int id : {14, 15, 16, 22})
                EXPECT_EQ(kitdrv::Title(Ctl(dlg, id)), "") << c.name << " id " << id;
            for (int id : {17, 18, 19, 20}) {
                EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, id)), 0) << c.name << " id " << id;
                EXPECT_EQ(kitdrv::Title(Ctl(dlg, id)), "") << c.name << " id " << id;
            }
            EXPECT_EQ(kitdrv::Title(Ctl(dlg, 21)), c.idLoaded ? "UPS_IDEN" : "") << c.name;
            // The user types into both the id and the date, so the checks below show that the load
            // alone decides what is sent.
            Retype(Ctl(dlg, 21), "ABC");
            kitdrv::Type(Ctl(dlg, 22), "01/01/25");
            kitdrv::Click(Ctl(dlg, 1));
            EXPECT_FALSE(kitdrv::Exists(dlg)) << c.name;
        });
        int errors = 0;
        // Exactly one "did not answer" message per dialog, whichever way the load failed.
        for (const kitdrv::Box& b : boxes)
            errors += b.text.find("did not answer") != std::string::npos;
        EXPECT_EQ(errors, 1) << c.name;
        auto sets = SetGroups(owner);
        if (c.idLoaded) {
            ASSERT_EQ(sets.size(), 1u) << c.name;
            // The date was typed but never loaded, so only the loaded id 21 goes out.
            EXPECT_EQ(sets[0].Codes(), (std::vector<int>{21})) << c.name;
        } else {
            EXPECT_TRUE(sets.empty()) << c.name;
            // Not even tried: the load is the only group the dialog sent.
            EXPECT_EQ(owner.groupsSent, groupsBefore + 1) << c.name;
        }
    }
}

// ---------------------------------------------------------------- 8: self-test plan

TEST_F(UpsSettingsTest, WeeklyPlanSendsTheTimeOnceFromTheWeeklyControlThenTellsTheServer) {
    Family("7017");
    XVTUPSTestsDialog dialog(&owner, res::UpsTests);
    RunDialog(dialog, [&](WINDOW dlg) {
        // Clicking 8 selects the weekly plan: 11 goes disabled, while 19 and 17 become enabled.
        kitdrv::Click(Ctl(dlg, 8));
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 11)));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 19)));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 17)));
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 26))); // second test "No"
        // Hour 4, minute 30 and PM are sent as "04:30 PM", with the hour zero-padded.
        Retype(Ctl(dlg, 19), "4");
        Retype(Ctl(dlg, 20), "30");
        kitdrv::Click(Ctl(dlg, 22)); // PM
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    auto sets = SetGroups(owner);
    ASSERT_EQ(sets.size(), 2u);
    std::vector<int> codes = sets[0].Codes();
    // The time item 37 appears once, even though the weekly and other controls could both supply
    // it.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 37), 1);
    EXPECT_EQ(sets[0].Value(37), "04:30 PM");
    EXPECT_EQ(sets[0].Value(38), "Weekly");
    // The second group carries only the one-shot item 413.
    EXPECT_EQ(sets[1].Codes(), (std::vector<int>{413}));
}

// ---------------------------------------------------------------- 15 and 21: shutting down

TEST_F(UpsSettingsTest, StartShutdownSendsNothingItsParametersSendThreeRequestsInOrder) {
    Family("7017");
    XVTInitShutdownDialog start(&owner, res::InitShutdown);
    // OK on the start dialog by itself sends no Set group.
    RunDialog(start, [&](WINDOW dlg) { kitdrv::Click(Ctl(dlg, 1)); });
    EXPECT_TRUE(SetGroups(owner).empty());

    owner.requests.clear();
    XVTInitShutdownDialog again(&owner, res::InitShutdown);
    kittest::RunApp([&] {
        // The parameters handler is registered inside the start dialog's handler, before control 3
        // there opens the parameters dialog, so it is in place when that dialog appears.
        kitdrv::OnDialog(res::InitShutdown, [&](WINDOW dlg) {
            kitdrv::OnDialog(res::ShutdownParameters, [&](WINDOW params) {
                // "45x" reaches the server as "45", with the letter dropped.
                Retype(Ctl(params, 6), "45x");
                kitdrv::Click(Ctl(params, 3));
                EXPECT_FALSE(kitdrv::Exists(params));
            });
            kitdrv::Click(Ctl(dlg, 3));
            EXPECT_FALSE(kitdrv::Exists(dlg));
        });
        again.Run();
        EXPECT_TRUE(kitdrv::Reports().empty());
    });
    auto sets = SetGroups(owner);
    // Three groups in this order: the delay 8001, the one-shot 8409, then 8401 carrying "8402".
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].Codes(), (std::vector<int>{8001}));
    EXPECT_EQ(sets[0].Value(8001), "45");
    EXPECT_EQ(sets[1].Codes(), (std::vector<int>{8409}));
    EXPECT_EQ(sets[2].Codes(), (std::vector<int>{8401}));
    EXPECT_EQ(sets[2].Value(8401), "8402");
}

// ---------------------------------------------------------------- 16: environmental monitor

TEST_F(UpsSettingsTest, EnvironmentalMonitorRowsFollowTheirBoxesAndOkChecksEnabledThresholds) {
    XVTGaugelDialog dialog(&owner, res::Gaugel);
    RunDialog(dialog, [&](WINDOW dlg) {
        // The literal is split because "\xB0C" would be read as one hex escape, 0xB0C, instead of
        // the degree byte followed by "C".
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 29)), "\xB0"
                                               "C");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 4)), "4Ax");
        // Every threshold row starts disabled until its box is ticked.
        for (int id : {8, 10, 12, 14, 18, 19, 21, 28})
            EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, id))) << id;
        // Ticking 9 enables threshold 10; ticking 20 enables 21 and 22.
        kitdrv::Click(Ctl(dlg, 9));
        kitdrv::Click(Ctl(dlg, 20));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 10)));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 21)));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 22)));
        // 120 is rejected for an enabled threshold: one beep, and the dialog stays open.
        Retype(Ctl(dlg, 10), "120");
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_TRUE(kitdrv::Exists(dlg));
        EXPECT_EQ(kitdrv::Beeps(), 1);
        Retype(Ctl(dlg, 10), "35");
        // Index 1 of list 21 is sent below as 1015 = "Closed".
        kitdrv::ListClick(Ctl(dlg, 21), 1);
        kitdrv::Type(Ctl(dlg, 22), "Door");
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    auto sets = SetGroups(owner);
    ASSERT_EQ(sets.size(), 1u);
    // Only the changed and enabled rows are sent, in this fixed order.
    EXPECT_EQ(sets[0].Codes(), (std::vector<int>{1011, 1004, 1023, 1015, 1019}));
    EXPECT_EQ(sets[0].Value(1015), "Closed");
    EXPECT_EQ(sets[0].Value(1019), "Door");
}
