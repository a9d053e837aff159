// The dialogs on the Motif kit under Xvfb, with live values from the
// stand-in server's core: what a person would see (pictures written under
// the build folder) and the typing checks on real widgets.
#include "client/dialogs/configlog.h"
#include "client/dialogs/datalogdlg.h"
#include "client/dialogs/eventlogdlg.h"
#include "client/dialogs/password.h"
#include "client/dialogs/selectserver.h"
#include "client/dialogs/upscomm.h"
#include "client/dialogs/eventactions.h"
#include "tests/client/dialog_fixture.h"
#include "tests/client/objects_fixture.h"

#include "kit/kitcore.h"
#include "kit/motif/mbackend.h"
#include "tests/support/x/screenuser.h"

#include <Xm/Xm.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace dlgtest;

namespace {

// Creates the folder first; mkdir fails harmlessly once it exists. Flush lets pending drawing
// reach the screen before the picture is taken, and the printed path shows in the test log where
// each picture went.
void Shoot(WINDOW w, const std::string& name) {
    std::string dir = DIALOG_SCREENSHOT_DIR;
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + name + ".png";
    kitdrv::Flush();
    EXPECT_TRUE(kitdrv::Screenshot(w, path)) << path;
    std::printf("screenshot: %s\n", path.c_str());
}

// Returns the Motif peer the kit keeps for a kit window, or null when the kit does not know the
// window.
kitmotif::Peer* PeerOf(WINDOW w) {
    kitcore::Win* win = kitcore::Get(w);
    return win ? static_cast<kitmotif::Peer*>(win->peer) : nullptr;
}

// Where on the screen a widget's own area starts.
int ScreenX(Widget w) {
    // XtTranslateCoords maps the widget's own (0,0) into root-window coordinates; only x is used.
    Position x = 0, y = 0;
    XtTranslateCoords(w, 0, 0, &x, &y);
    return x;
}

// Where a static text's label starts drawing its text.
int LabelTextX(WINDOW ctl) {
    Widget w = PeerOf(ctl)->widget;
    Dimension highlight = 0, shadow = 0, margin = 0, left = 0;
    // A Motif label draws its text after its highlight, shadow, margin width and left margin, so
    // their sum is added to the widget's screen x. For example, a widget at x 100 with highlight
    // 2, shadow 2, margin 2 and left margin 0 starts its text at 106.
    XtVaGetValues(w, XmNhighlightThickness, &highlight, XmNshadowThickness, &shadow, XmNmarginWidth, &margin,
                  XmNmarginLeft, &left, nullptr);
    return ScreenX(w) + highlight + shadow + margin + left;
}

// Where a list starts drawing its entries.
int ListTextX(WINDOW ctl) {
    // Uses the peer's list widget, and the list's own XmNlistMarginWidth in place of a label's
    // margins.
    Widget w = PeerOf(ctl)->list;
    Dimension highlight = 0, shadow = 0, margin = 0;
    XtVaGetValues(w, XmNhighlightThickness, &highlight, XmNshadowThickness, &shadow, XmNlistMarginWidth, &margin,
                  nullptr);
    return ScreenX(w) + highlight + shadow + margin;
}

int FontWidth(const std::string& text) {
    // Pixel width in the font the kit's Motif backend holds; both the heading and row positions
    // are measured with it.
    return XTextWidth(kitmotif::M().Font(), text.c_str(), static_cast<int>(text.size()));
}

} // namespace

// The data log's headings stand over the fields of its rows as the screen
// draws both, and a whole row fits the list.
TEST_F(DialogTest, MotifDataLogHeadingsStandOverTheirFields) {
    // One data line of eleven comma-separated fields; each field should come back in the list row
    // and be matched by the heading labels 6 to 16.
    owner.core.Model().AddDataLine("03/14/24,08:00:00,121.0,118.5,120.0,27.60,60.00,42.00,100.00,31.50,52.0");
    XVTDataLogDialog dialog(&owner, res::DataLog);
    RunDialog(dialog, [&](WINDOW dlg) {
        WINDOW list = Ctl(dlg, 4);
        std::string row = kitdrv::ListItem(list, 0);
        const char* fields[] = {"03/14/24", "08:00:00", "121.0", "118.5", "120.0", "27.60",
                                "60.00",    "42.00",    "100.00", "31.50", "52.0"};
        size_t from = 0;
        // `from` moves past each match, so every field is looked for only after the one before it
        // and the match stays in row order.
        for (int i = 0; i < 11; ++i) {
            size_t column = row.find(fields[i], from);
            ASSERT_NE(column, std::string::npos) << fields[i];
            // The field's drawn x is where the list starts its text plus the pixel width of
            // everything in the row before the field. The heading label must start within one
            // pixel of it.
            int fieldX = ListTextX(list) + FontWidth(row.substr(0, column));
            EXPECT_NEAR(LabelTextX(Ctl(dlg, 6 + i)), fieldX, 1) << fields[i];
            from = column + std::strlen(fields[i]);
        }
        Dimension width = 0;
        // The whole row, measured in pixels, must not be wider than the list widget, so no part of
        // it is cut off.
        XtVaGetValues(PeerOf(list)->list, XmNwidth, &width, nullptr);
        EXPECT_LE(FontWidth(row), static_cast<int>(width)) << row;
        kitdrv::Click(Ctl(dlg, 1));
    });
}

TEST_F(DialogTest, MotifLogSettingsShowTheServersValuesAndRefuseWhatTheLinkCannotCarry) {
    // Get for code 107 is answered by the owner from locals with "7017" and never reaches the
    // device.
    owner.locals[107] = "7017";
    XVTConfigLogDialog dialog(&owner, res::ConfigLog, nullptr, nullptr);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 14)), "pelorin.log");
        // Typing "|x" adds only the x, and the refused '|' costs one beep, counted after the run
        // from the kit's record.
        kitdrv::Type(Ctl(dlg, 14), "|x");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 14)), "pelorin.logx");
        Shoot(dlg, "dialog-11-log-settings");
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(beeps, 1);
    // Only one Set group reaches the core after OK, and the name it carries is the edited one.
    auto sets = owner.OfKind(txkind::Set);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Value(5002), "pelorin.logx");
}

TEST_F(DialogTest, MotifPortSettings) {
    XVTUpsCommDialog dialog(&owner, res::UpsComm);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 8)), "/dev/ttyS0");
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 6)));
        Shoot(dlg, "dialog-14-ports");
        kitdrv::Click(Ctl(dlg, 2));
    });
}

TEST_F(DialogTest, MotifServerChooserWithLiveEntries) {
    // GetServerList turns this into a list with one entry, so the dialog opens with one server
    // shown.
    owner.servers = {"* upsbox On Line"};
    XVTSelectServerDialog dialog(&owner, res::SelectServer);
    RunDialog(dialog, [&](WINDOW dlg) {
        Event found(7025, "! backroom On Battery");
        // Calls the base Update directly, so the event reaches the dialog but is not recorded in
        // owner.events. The list then shows the first entry and the found server: two in all.
        owner.DialogOwner::Update(&found);
        EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 3)), 2);
        Shoot(dlg, "dialog-07-servers");
        kitdrv::Click(Ctl(dlg, 2));
    });
}

TEST_F(DialogTest, MotifPasswordShowsStars) {
    XVTGetPasswordDialog dialog(&owner, res::GetPassword);
    RunDialog(dialog, [&](WINDOW dlg) {
        kitdrv::Type(Ctl(dlg, 3), "secret");
        EXPECT_EQ(kitdrv::Shown(Ctl(dlg, 3)), "******");
        Shoot(dlg, "dialog-20-password");
        kitdrv::Click(Ctl(dlg, 1));
    });
    // 7028 is one of the codes TestOwner keeps: the Set is recorded in `sets` but never sent to
    // the device or the core.
    EXPECT_EQ(owner.LastSet(7028), "secret");
}

TEST_F(DialogTest, MotifLogViewersWithTheServersLines) {
    owner.core.Model().AddEvent("UPS on battery");
    owner.core.Model().AddEvent("Utility power restored");
    owner.core.Model().AddEvent("Self test passed");
    owner.core.Model().AddDataLine("03/14/24,08:00:00,121.0,118.5,120.0,27.60,60.00,042.00,100.00,31.50,052.0");
    owner.core.Model().AddDataLine("03/14/24,08:10:00,122.5,119.0,120.0,27.55,60.00,041.00,100.00,31.60,052.0");
    {
        XVTEventLogDialog dialog(&owner, res::EventLog);
        RunDialog(dialog, [&](WINDOW dlg) {
            EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 4)), 3);
            Shoot(dlg, "dialog-18-event-log");
            kitdrv::Click(Ctl(dlg, 1));
        });
    }
    {
        XVTDataLogDialog dialog(&owner, res::DataLog);
        RunDialog(dialog, [&](WINDOW dlg) {
            EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 4)), 2);
            Shoot(dlg, "dialog-19-data-log");
            kitdrv::Click(Ctl(dlg, 1));
        });
    }
    // Across both viewers the owner saw exactly one Set of 5006 and exactly one of 4006.
    EXPECT_EQ(owner.SetsOf(5006), 1);
    EXPECT_EQ(owner.SetsOf(4006), 1);
}

// The event-actions editor with the settings file the install writes: every
// event under its name. A chooser that the notify type leaves unusable is
// greyed as a whole, its lists too.
TEST_F(ObjectsTest, MotifEventActionsNameTheirEventsAndGreyAnUnusableChooser) {
    std::ifstream names(EVENT_NAMES_FILE);
    std::stringstream text;
    text << names.rdbuf();
    // The old manager is dropped before the file is rewritten, and a new one is made over the new
    // text. That text is the kit's settings header followed by the event-names file's contents.
    config.reset();
    dir.Write("pelorin.ini", "[ UserInterface ]\n SoundEffects = No\n" + text.str());
    config = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
    XVTEventActionsDialog dialog(&owner, res::EventActions);
    RunDialog(dialog, [&](WINDOW dlg) {
        WINDOW list = Ctl(dlg, 4);
        ASSERT_GT(kitdrv::ShownCount(list), 0);
        EXPECT_EQ(kitdrv::ListItem(list, 0), "Power failed");
        for (int i = 0; i < kitdrv::ShownCount(list); ++i) {
            EXPECT_NE(kitdrv::ListItem(list, i), "NoDefault") << i;
            EXPECT_NE(kitdrv::ListItem(list, i), "Unknown") << i;
        }
        Shoot(dlg, "dialog-22-event-actions");
        kitdrv::ListClick(list, 1);     // event 2 notifies users, not some chosen ones
        // The handler is registered before the click on control 11, so it is in place when the
        // nested settings dialog opens.
        kitdrv::OnDialog(res::UserNotify, [&](WINDOW settings) {
            EXPECT_FALSE(kitdrv::Checked(Ctl(settings, 8)));
            for (int id : {10, 14}) {
                Widget shown = PeerOf(Ctl(settings, id))->list;
                // XtIsSensitive also reflects the parents' sensitivity, while XmNsensitive is the
                // widget's own flag. Both must be false, so greying only a parent does not pass.
                EXPECT_FALSE(XtIsSensitive(shown)) << id;
                Boolean own = True;
                XtVaGetValues(shown, XmNsensitive, &own, nullptr);
                EXPECT_FALSE(own) << id << ": the list itself still looks usable";
            }
            Shoot(settings, "dialog-23-notify-users-all");
            kitdrv::Click(Ctl(settings, 2));
        });
        kitdrv::Click(Ctl(dlg, 11));
        kitdrv::Click(Ctl(dlg, 2));
    });
}

// Every question box the program shows, under a window manager: Escape
// and Return take the question back. They send nothing and change nothing,
// in the server's logs and actions or in the dialog (before, Escape pressed
// the box's second button: Erase, or All of a revert; Return pressed the
// first: This One of a revert).
TEST_F(ObjectsTest, MotifEscapeOrReturnInEveryQuestionBoxSendsAndChangesNothing) {
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << "mwm did not start";
    config.reset();
    dir.Write("pelorin.ini", "[ UserInterface ]\n SoundEffects = No\n[ DuctraEventNames ]\n 1 = Power failed\n"
                             " 2 = Battery low\n");
    config = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
    // Three events and three data lines, with distinct seconds in their timestamps, so an erase
    // that got through would change the counts checked at the end.
    for (int i = 0; i < 3; ++i) {
        owner.core.Model().AddEvent("Event " + std::to_string(i));
        owner.core.Model().AddDataLine("03/14/24,08:00:0" + std::to_string(i) + ",121.0,118.5,120.0,27.60,60.00,42.00,100.00,31.50,52.0");
    }
    // Reads the fourteen check boxes 6 to 19 as a string of '0'/'1', so any toggled box changes
    // the state compared below.
    auto checks = [](WINDOW dlg) {
        std::string s;
        for (int id = 6; id <= 19; ++id)
            s += kitdrv::Checked(Ctl(dlg, id)) ? '1' : '0';
        return s;
    };
    struct Case {
        const char* what;
        std::function<std::unique_ptr<XVTDialog>()> make;
        int button;         // the button that asks
        std::vector<std::string> buttons;
        std::function<std::string(WINDOW)> state;   // what Escape must leave as it was
    } cases[] = {
        {"event log erase", [&] { return std::make_unique<XVTEventLogDialog>(&owner, res::EventLog); }, 5,
         {"Cancel", "Erase"},
         [&](WINDOW dlg) {
             return std::to_string(owner.core.Model().EventLog().Count()) + "/" +
                    std::to_string(kitdrv::ShownCount(Ctl(dlg, 4)));
         }},
        {"data log erase", [&] { return std::make_unique<XVTDataLogDialog>(&owner, res::DataLog); }, 5,
         {"Cancel", "Erase"},
         [&](WINDOW dlg) {
             return std::to_string(owner.core.Model().DataLog().Count()) + "/" +
                    std::to_string(kitdrv::ShownCount(Ctl(dlg, 4)));
         }},
        {"event actions revert",
         [&] { return std::make_unique<XVTEventActionsDialog>(&owner, res::EventActions); }, 20,
         {"This One", "All", "Cancel"},
         [&](WINDOW dlg) { return checks(dlg) + "/" + owner.core.Model().Events().Get(1, 10002); }},
    };
    // Every case runs once with Escape and once with Return as the box's answer, each time with a
    // fresh dialog.
    for (int key : {kitdrv::kEscape, kitdrv::kReturn}) {
        for (auto& c : cases) {
            std::string what = std::string(key == kitdrv::kReturn ? "Return in " : "Escape in ") + c.what;
            auto dialog = c.make();
            size_t asked = 0, sentBefore = 0, setsBefore = 0;
            RunDialog(*dialog, [&](WINDOW dlg) {
                // Flushing first lets the dialog finish its load and drawing before the state is
                // read.
                kitdrv::Flush();
                std::string before = c.state(dlg);
                sentBefore = sent.size();
                setsBefore = owner.sets.size();
                // The key is queued as the answer before the click that raises the question box.
                kitdrv::AnswerBox(key);
                kitdrv::Click(Ctl(dlg, c.button));
                asked = kitdrv::Boxes().size();
                EXPECT_EQ(c.state(dlg), before) << what;
                EXPECT_EQ(sent.size(), sentBefore) << what << ": the key sent a request";
                EXPECT_EQ(owner.sets.size(), setsBefore) << what << ": the key set a value";
                kitdrv::Click(Ctl(dlg, 1));
            });
            // Exactly one question box must appear per run, with the case's button labels.
            ASSERT_EQ(asked, 1u) << what;
            ASSERT_EQ(boxes.size(), 1u) << what;
            EXPECT_EQ(boxes[0].buttons, c.buttons) << what;
            // The answer is a button index. For example, Escape on an erase box must give index 0,
            // "Cancel"; on the revert box it must give 2.
            EXPECT_EQ(c.buttons[static_cast<size_t>(boxes[0].answer)], "Cancel") << what;
            // What OK sent afterwards carries no change either.
            for (auto& g : Sent(txkind::Change))
                EXPECT_TRUE(g.items.empty()) << what << ": " << g.items.size() << " items, first " << g.items[0].code;
            EXPECT_EQ(owner.SetsOf(5313) + owner.SetsOf(4301), 0) << what;
            // Sent groups and recorded Sets are cleared after each case, so every case is judged
            // only on what it caused.
            sent.clear();
            owner.sets.clear();
        }
    }
    // After all six runs the core still holds all three events and all three data lines.
    EXPECT_EQ(owner.core.Model().EventLog().Count(), 3);
    EXPECT_EQ(owner.core.Model().DataLog().Count(), 3);
}
