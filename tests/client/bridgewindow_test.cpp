// The main window on the headless kit: panes placed in character units, the
// smart-only panes and conditional fields, resizing, and the relays to the
// owner.
#include "client/windows/bargraphstatuswindow.h"
#include "client/windows/batterystatuswindow.h"
#include "client/windows/bridgewindow.h"
#include "client/windows/messagecenterwindow.h"
#include "client/windows/qortimewindow.h"
#include "client/windows/serverstatuswindow.h"
#include "client/windows/transientstatuswindow.h"
#include "client/windows/qortestdatefield.h"
#include "client/windows/qorupsmodelfield.h"
#include "foundation/configmgr.h"
#include "foundation/keytable.h"
#include "tests/support/product_dir.h"
#include "windows_fixture.h"

#include <algorithm>
#include <string>

#include <memory>

using namespace wintest;
using kittest::RunApp;

namespace {

// Width in pixels of one character on the headless kit; every expected horizontal position below
// is built from it, so the tests follow the kit's font metrics rather than fixed pixel counts.
constexpr int cw = kithl::kCharWidth;
// One text line as ascent plus descent plus leading; vertical positions below are whole multiples
// of it plus a few pixels of frame.
constexpr int lh = kithl::kAscent + kithl::kDescent + kithl::kLeading;

// Made the way the task-window controller makes it: created at 500 x 500,
// then moved to 77 x 24 characters and shown.
std::unique_ptr<BridgeWindow> OpenMain(TestOwner& owner) {
    // The window is first made 500 x 500, and only the later Move gives it its working size, so
    // every test sees the layout as it stands after a resize.
    auto w = std::make_unique<BridgeWindow>(&owner, QorRect{0, 0, 500, 500},
                                            kittest::ScreenWin(), W_DOC, "Pelorin PLUS", 1031,
                                            0x93, 0x8247b);
    // Create must come before Move and Show, which act on the kit window it makes.
    w->Create();
    // QorRect is given as top, left, bottom, right: 24 lines tall and 77 characters wide, with its
    // corner at 100,100.
    w->Move(QorRect{100, 100, 100 + 24 * lh, 100 + 77 * cw});
    w->Show();
    // Flush runs the queued kit events from the move and the show, so pane rectangles are final
    // when a test reads them.
    kitdrv::Flush();
    return w;
}

// Compares in the same field order as the QorRect initialisers: top, left, bottom, right.
bool Same(const QorRect& r, int top, int left, int bottom, int right) {
    return r.top == top && r.left == left && r.bottom == bottom && r.right == right;
}

// Prints a rectangle in that same order for assertion messages, so a failing layout shows which
// edge moved.
std::string Show(const QorRect& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
           "," + std::to_string(r.right);
}

// The answers for signalling type (2022), family (107) and link state (207) are stored before 302
// is published, so the reads that the connection triggers find them; the tests treat 302 as
// connected and 381 as the server lost.
void Connect(TestOwner& owner, const char* signalling, const char* family) {
    owner.values.text[2022] = signalling;
    owner.values.text[107] = family;
    owner.values.text[207] = "302";
    owner.Publish(207, "302");
    kitdrv::Flush();
}

} // namespace

TEST(BridgeWindow, PanesArePlacedInCharacterUnits) {
    RunApp([] {
        TestOwner owner;
        auto w = OpenMain(owner);
        // The minimum is 70 characters by 24 lines; ShrinkingBelowTheMinimumSnapsBack checks that
        // a smaller move returns to exactly this size.
        EXPECT_EQ(w->GetMinWidth(), 70 * cw);
        EXPECT_EQ(w->GetMinHeight(), 24 * lh);
        // The status panes hold their widest row whole: the model's label,
        // a blank and a name of 20 characters, with the rows' margins.
        const int sr = cw + cw + 32 * cw + cw / 2;
        EXPECT_TRUE(Same(w->GetServerPane()->GetRect(), 2 * lh, cw, 5 * lh, sr))
            << Show(w->GetServerPane()->GetRect());
        EXPECT_TRUE(Same(w->GetBatteryPane()->GetRect(), 6 * lh, cw, 9 * lh, sr));
        EXPECT_TRUE(Same(w->GetTransientPane()->GetRect(), 10 * lh, cw, 17 * lh, sr));
        // After the move to 77 x 24 characters the right-hand panes follow it.
        const int cr = 77 * cw, cb = 24 * lh;
        // The bar graph starts one character right of the status panes and one line from the top.
        // It ends 5 lines above the bottom, and its right edge is cr - 2 * cw + 2, which is 75
        // characters plus 2 pixels for 77 columns.
        EXPECT_TRUE(Same(w->GetBarGraphPane()->GetRect(), lh, sr + cw, cb - 5 * lh, cr - 2 * cw + 2))
            << Show(w->GetBarGraphPane()->GetRect());
        // The message pane ends one line above the window's bottom and is two lines plus 4 pixels
        // tall; with cb = 24 lines its top is 21 lines less 4 pixels.
        const int msgTop = cb - lh - 2 * lh - 4;
        EXPECT_TRUE(Same(w->GetMessagePane()->GetRect(), msgTop, cw, cb - lh, cr - 2 * cw))
            << Show(w->GetMessagePane()->GetRect());
        // The time pane sits two lines plus 6 pixels above the message pane. It is one line tall
        // and 17 characters plus one pixel wide, and TextsFitWhereTheyAreShown expects shown times
        // of up to 17 characters to fit it.
        const int timeTop = msgTop - 2 * lh - 6;
        EXPECT_TRUE(Same(w->GetTimePane()->GetRect(), timeTop, cw, timeTop + lh, cw + 17 * cw + 1))
            << Show(w->GetTimePane()->GetRect());
        // Pane colours and field rows.
        EXPECT_EQ(w->GetServerPane()->GetBackColor(), Color(11));
        // Colours are checked against Color(index) from the owner's table: 11 for pane
        // backgrounds, 12 for the message pane and 13 behind the status value.
        EXPECT_EQ(w->GetMessagePane()->GetBackColor(), Color(12));
        EXPECT_EQ(w->GetServerPane()->GetStatusField()->GetValueBackColor(), Color(13));
        EXPECT_EQ(w->GetServerPane()->GetModelField()->GetBackColor(), Color(11));
        // The status field takes the server pane's first line, from the pane's top-left corner to
        // cw + cw / 2 short of the pane's right edge.
        EXPECT_TRUE(Same(w->GetServerPane()->GetStatusField()->GetRect(), 2 * lh, cw, 3 * lh,
                         sr - cw - cw / 2));
        // Six is the number of panes the getters return; the transient pane's seven are its own
        // field windows.
        EXPECT_EQ(w->CountChildren(), 6);
        EXPECT_EQ(w->GetTransientPane()->CountChildren(), 7);
        // Before any link or server-name event arrives, these three are all visible, including the
        // bar graph, which a non-smart signalling type hides later.
        for (QorWindow* pane : {static_cast<QorWindow*>(w->GetServerPane()),
                                static_cast<QorWindow*>(w->GetMessagePane()),
                                static_cast<QorWindow*>(w->GetBarGraphPane())})
            EXPECT_TRUE(kitdrv::IsVisible(pane->GetWindow()));
    });
}

TEST(BridgeWindow, RepaintFramesFivePanesAndCaptionsTheMessages) {
    RunApp([] {
        TestOwner owner;
        auto w = OpenMain(owner);
        // The drawing record is emptied so that only the lines and texts of this Repaint are
        // counted.
        kithl::ClearDrawing();
        w->Repaint();
        auto lines = Ops(w->GetWindow(), kithl::DrawOp::Line);
        // There are eight lines per framed pane over five panes, so 40 in all; one more framed
        // pane, or a frame with a side missing, changes the count.
        EXPECT_EQ(lines.size(), 5u * 8u);
        QorRect server = w->GetServerPane()->GetRect();
        ASSERT_FALSE(lines.empty());
        // The frame lies outside the pane: the first line starts 2 pixels above and left of the
        // server pane's corner, in colour 10.
        EXPECT_EQ(lines[0].from.h, server.left - 2);
        EXPECT_EQ(lines[0].from.v, server.top - 2);
        EXPECT_EQ(lines[0].tools.pen.color, Color(10));   // sunken
        auto texts = Ops(w->GetWindow(), kithl::DrawOp::Text);
        // The caption over the message pane is the only text the main window draws itself.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "Last Two Events:");
        EXPECT_EQ(texts[0].x, cw);
        // The baseline is the descent plus 3 pixels above the message pane, so descenders end 3
        // pixels over the pane's top.
        EXPECT_EQ(texts[0].y, w->GetMessagePane()->GetRect().top - 3 - kithl::kDescent);
        // Repaints raise the owner's busy count only while they run.
        owner.busyCalls = 0;
        w->Invalidate();
        // Invalidate only queues the repaint; Flush is what runs it.
        kitdrv::Flush();
        EXPECT_GT(owner.busyCalls, 0);
        EXPECT_EQ(owner.busy, 0);
    });
}

// The match on the signalling type ignores case ("smart" shows the panes) but takes the whole word
// ("SMARTER" hides them); an empty answer and a failed read hide them too.
TEST(BridgeWindow, SmartOnlyPanesFollowTheSignallingType) {
    struct Case {
        const char* signalling;   // null: the read fails
        bool shown;
    } cases[] = {{"SMART", true}, {"smart", true}, {"Simple", false}, {"", false},
                 {nullptr, false}, {"SMARTER", false}};
    RunApp([&] {
        TestOwner owner;
        auto w = OpenMain(owner);
        for (auto& c : cases) {
            // The earlier case's answer is erased first, so a null case leaves no answer and the
            // read fails.
            owner.values.text.erase(2022);
            if (c.signalling)
                owner.values.text[2022] = c.signalling;
            // A server-name event is enough to make the window read the signalling type again.
            owner.Publish(7008, "upsbox");
            kitdrv::Flush();
            for (QorWindow* pane : {static_cast<QorWindow*>(w->GetBatteryPane()),
                                    static_cast<QorWindow*>(w->GetTransientPane()),
                                    static_cast<QorWindow*>(w->GetBarGraphPane())})
                EXPECT_EQ(kitdrv::IsVisible(pane->GetWindow()), c.shown)
                    << (c.signalling ? c.signalling : "null");
            // These three panes stay visible whatever the signalling type.
            for (QorWindow* pane : {static_cast<QorWindow*>(w->GetServerPane()),
                                    static_cast<QorWindow*>(w->GetMessagePane()),
                                    static_cast<QorWindow*>(w->GetTimePane())})
                EXPECT_TRUE(kitdrv::IsVisible(pane->GetWindow()));
        }
        EXPECT_STREQ(w->GetServerPane()->GetServerNameField()->GetValueText(), "upsbox");
        // An empty server name shows as "Local System".
        owner.Publish(7008, "");
        EXPECT_STREQ(w->GetServerPane()->GetServerNameField()->GetValueText(), "Local System");
    });
}

// In these cases bad batteries shows only for 7018, and frequency only for 7017 or 7018 with the
// monitor answer set. The environment fields follow the monitor answer alone, read without regard
// to case ("yes" counts, and family "0" still shows them).
TEST(BridgeWindow, FamilyAndMonitorGateTheConditionalFields) {
    struct Case {
        const char* family;
        const char* monitor;   // 1101; null: the read fails
        bool badBatteries, frequency, environment;
    } cases[] = {
        {"7018", "YES", true, true, true},   {"7017", "yes", false, true, true},
        {"7016", "NO", false, false, false}, {"7015", nullptr, false, false, false},
        {"0", "YES", false, false, true},
    };
    RunApp([&] {
        TestOwner owner;
        // These are answers for codes 13 and 1001, the codes that the frequency and ambient fields
        // report through GetCode once they are shown.
        owner.values.text[13] = "60.0";
        owner.values.text[1001] = "23";
        auto w = OpenMain(owner);
        BatteryStatusWindow* battery = w->GetBatteryPane();
        TransientStatusWindow* transient = w->GetTransientPane();
        // Before the first connection both conditional fields are hidden.
        EXPECT_FALSE(battery->GetBadBatteriesField()->IsVisible());
        EXPECT_FALSE(transient->GetFrequencyField()->IsVisible());
        for (auto& c : cases) {
            // The earlier monitor answer is erased, so the null case makes the read fail.
            owner.values.text.erase(1101);
            if (c.monitor)
                owner.values.text[1101] = c.monitor;
            Connect(owner, "SMART", c.family);
            EXPECT_EQ(battery->GetBadBatteriesField()->IsVisible(), c.badBatteries) << c.family;
            EXPECT_EQ(transient->GetFrequencyField()->IsVisible(), c.frequency) << c.family;
            // A hidden field reports code 0; a shown one reports the value code it listens to.
            EXPECT_EQ(transient->GetFrequencyField()->GetCode(), c.frequency ? 13 : 0);
            EXPECT_EQ(transient->GetAmbientField()->IsVisible(), c.environment) << c.family;
            EXPECT_EQ(transient->GetHumidityField()->IsVisible(), c.environment) << c.family;
            EXPECT_EQ(transient->GetAmbientField()->GetCode(), c.environment ? 1001 : 0);
            EXPECT_EQ(transient->GetHumidityField()->GetCode(), c.environment ? 1002 : 0);
            // Any other link state hides them all.
            owner.Publish(207, "381");
            EXPECT_FALSE(battery->GetBadBatteriesField()->IsVisible());
            EXPECT_FALSE(transient->GetFrequencyField()->IsVisible());
            EXPECT_FALSE(transient->GetAmbientField()->IsVisible());
            EXPECT_FALSE(transient->GetHumidityField()->IsVisible());
        }
    });
}

TEST(BridgeWindow, TemperatureUnitsRewriteTheTemperatures) {
    RunApp([] {
        TestOwner owner;
        owner.values.text[1101] = "YES";
        auto w = OpenMain(owner);
        TransientStatusWindow* t = w->GetTransientPane();
        Connect(owner, "SMART", "7017");
        // The unit name is accepted in any case: "CELSIUS" here, "Fahrenheit" below.
        owner.Publish(7020, "CELSIUS");
        // In Celsius the UPS temperature shows as sent ("25"), and the units use the Latin-1
        // degree sign.
        owner.Publish(12, "25");
        owner.Publish(1001, "23.45");
        EXPECT_STREQ(t->GetUpsTemperatureField()->GetValueText(), "25");
        EXPECT_STREQ(t->GetUpsTemperatureField()->GetUnits(), "\xB0" "C");
        // The ambient value keeps one decimal: "23.45" shows "23.4".
        EXPECT_STREQ(t->GetAmbientField()->GetValueText(), "23.4");
        owner.Publish(7020, "Fahrenheit");
        owner.Publish(12, "25");
        // Fahrenheit converts the stored value and shows one decimal: 25 × 9 / 5 + 32 = 77.0.
        EXPECT_STREQ(t->GetUpsTemperatureField()->GetValueText(), "77.0");
        EXPECT_STREQ(t->GetUpsTemperatureField()->GetUnits(), "\xB0" "F");
        EXPECT_STREQ(t->GetAmbientField()->GetUnits(), "\xB0" "F");
        owner.Publish(1005, "80");
        owner.Publish(1002, "045");
        // Humidity drops its leading zero: "045" shows "45".
        EXPECT_STREQ(t->GetHumidityField()->GetValueText(), "45");
    });
}

TEST(BridgeWindow, ValuesReachTheFieldsThroughTheTree) {
    RunApp([] {
        TestOwner owner;
        // Code 4 is the model key; it is stored before the window opens so that the read on
        // connection finds it.
        owner.values.text[4] = "AR";
        auto w = OpenMain(owner);
        Connect(owner, "SMART", "7017");
        // Code 210 at "1" makes the status read "On Battery"; the Motif test sees "On Line" for
        // "0".
        owner.Publish(210, "1");
        owner.Publish(41, "313");
        owner.Publish(17, "119.0");
        owner.Publish(16, "117.5");
        owner.Publish(14, "121.0");
        owner.Publish(18, "042");
        owner.Publish(5007, "0000001 UPS on battery");
        owner.Publish(2026, "06/15/24  12:00");
        EXPECT_STREQ(w->GetServerPane()->GetStatusField()->GetValueText(), "On Battery");
        // Code 41 at "313" shows as "Passed" in the self-test field.
        EXPECT_STREQ(w->GetBatteryPane()->GetSelfTestField()->GetValueText(), "Passed");
        EXPECT_STREQ(w->GetTransientPane()->GetOutputVoltageField()->GetValueText(), "119.0");
        EXPECT_STREQ(w->GetTransientPane()->GetLineMinimumField()->GetValueText(), "117.5");
        // The second bar graph shows code 14's value as sent. Field 3 shows code 18 without its
        // leading zero.
        EXPECT_STREQ(w->GetBarGraphPane()->GetGraph(2)->GetValueText(), "121.0");
        EXPECT_STREQ(w->GetBarGraphPane()->GetField(3)->GetValueText(), "42");
        EXPECT_EQ(w->GetMessagePane()->GetText(), "0000001 UPS on battery");
        EXPECT_EQ(w->GetTimePane()->GetText(), "06/15/24  12:00");
        // Losing the server clears the fields in different ways: output voltage becomes an empty
        // string, the bar graph value becomes null and the time pane is left empty.
        owner.Publish(207, "381");
        EXPECT_STREQ(w->GetServerPane()->GetStatusField()->GetValueText(), "No Server");
        EXPECT_STREQ(w->GetTransientPane()->GetOutputVoltageField()->GetValueText(), "");
        EXPECT_EQ(w->GetBarGraphPane()->GetGraph(2)->GetValueText(), nullptr);
        EXPECT_EQ(w->GetTimePane()->GetText(), "");
    });
}

// Every text that a field or pane can show stays inside what a user sees:
// a value inside its field (the pane cuts what passes it), a coloured date
// inside its value column, the server's date and time inside the time pane.
TEST(BridgeWindow, TextsFitWhereTheyAreShown) {
    // The config over a file whose UPSModel section is empty is made outside RunApp, so it lives
    // for the whole run of the window.
    TempProductDir dir;
    dir.Write("pelorin.ini", "[ UPSModel ]\n");
    IniConfigManager config(dir.File("pelorin.ini").c_str());
    RunApp([] {
        TestOwner owner;
        auto w = OpenMain(owner);
        // Width in pixels of a shown text, without its padding blanks.
        auto width = [](const char* text) {
            // Counts characters times cw and drops trailing blanks; a null text counts as empty.
            // For an all-blank text, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // whole text is erased.
            std::string t = text ? text : "";
            t.erase(t.find_last_not_of(' ') + 1);
            return static_cast<int>(t.size()) * cw;
        };
        // Every model name of the key table fits the model field as shown.
        QorUpsModelField* model = w->GetServerPane()->GetModelField();
        const QorRect& m = model->GetRect();
        // Each UPSModel row of the key table is tried as the model key, with a fresh connection
        // for each, since the model is read on connection.
        for (int i = 0; i < KeyTableRowCount(); ++i) {
            const KeyTableRow& row = kKeyTable[i];
            if (std::string(row.section) != "UPSModel") continue;
            owner.values.text[4] = row.key;
            Connect(owner, "SMART", "7017");
            // Every key in the table gives a name, never the padded "Unknown UPS" text.
            EXPECT_STRNE(model->GetValueText(), "Unknown UPS           ") << row.key;
            // The field's rectangle is in pane coordinates, so its width is right minus left; the
            // value column's left edge is measured inside the field.
            EXPECT_LE(model->GetValueRect().left + width(model->GetValueText()), m.right - m.left)
                << row.key << " " << model->GetValueText();
        }
        // Test dates as the server writes them, two- or four-digit years.
        struct DateCase {
            const char* sent;
            const char* shown;
        } dates[] = {
            {" 1/15/2024", " 1/15/24"}, {"12/31/2024", "12/31/24"}, {"01/15/24", "01/15/24"},
            {" 1/ 5/2000", " 1/ 5/00"}, {"2/29/2024", "2/29/24"},  {"1/15/24", "1/15/24"},
        };
        QorTestDateField* date = w->GetBatteryPane()->GetTestDateField();
        for (const DateCase& c : dates) {
            owner.Publish(39, c.sent);
            // A four-digit year is cut to two digits; leading blanks and single digits stay as
            // sent, so " 1/ 5/2000" shows " 1/ 5/00".
            EXPECT_STREQ(date->GetValueText(), c.shown) << c.sent;
            const QorRect& v = date->GetValueRect();
            EXPECT_LE(v.left + width(date->GetValueText()), v.right) << c.sent;
            // An old date is coloured: the colour lies under the whole text.
            EXPECT_EQ(date->GetValueBackColor(), Color(13)) << c.sent;
        }
        // The time pane shows the server's date and time whole.
        struct TimeCase {
            const char* sent;
            const char* shown;
        } times[] = {
            {"06/15/24  12:00", "06/15/24  12:00"},
            {"12/14/2026 14:50:17", "12/14/26  14:50"},
            {"12/14/2026 9:05:00", "12/14/26  09:05"},
            {"a server's very long date and time", "a server's very long date and time"},
        };
        QorTimeWindow* time = w->GetTimePane();
        const int paneWidth = time->GetRect().right - time->GetRect().left;
        for (const TimeCase& c : times) {
            owner.Publish(2026, c.sent);
            // GetText keeps the text as sent. ShownText cuts the year to two digits, drops the
            // seconds and pads the hour, with two blanks before the time: "12/14/2026 9:05:00"
            // shows "12/14/26  09:05". Text it cannot read is shown unchanged.
            EXPECT_EQ(time->GetText(), c.sent);
            EXPECT_EQ(time->ShownText(), c.shown);
            // Only shown texts of up to 17 characters are held to the pane's width; the long
            // free-form case is only checked to be shown unchanged.
            if (std::string(c.shown).size() <= 17) {
                EXPECT_LE(width(time->ShownText().c_str()), paneWidth) << c.sent;
            }
        }
    });
}

// A value that does not fit its field shows that it was cut: its first
// characters and the cut mark, never a shorter value that reads as whole
// (before, 1234567890123 V showed "12345"). A model name of up to the 20
// characters of its field shows whole, inside the pane.
TEST(BridgeWindow, AValueCutToItsFieldShowsTheCut) {
    TempProductDir dir;
    // With Fahrenheit set in the config, the temperature cases are cut after conversion: "31.5"
    // shows 31.5 × 1.8 + 32 = 88.7.
    dir.Write("pelorin.ini", "[ UserInterface ]\n TemperatureUnits = Fahrenheit\n");
    IniConfigManager config(dir.File("pelorin.ini").c_str());
    RunApp([] {
        TestOwner owner;
        auto w = OpenMain(owner);
        Connect(owner, "SMART", "7017");
        TransientStatusWindow* t = w->GetTransientPane();
        QorFieldWindow* load = w->GetBarGraphPane()->GetField(3);
        QorFieldWindow* model = w->GetServerPane()->GetModelField();
        const std::string mark = QorTextWindow::kCutMark;
        struct Case {
            QorFieldWindow* field;
            int code;
            const char* sent;
            std::string shown;
        } cases[] = {
            {t->GetOutputVoltageField(), 17, "1234567890123", "1234" + mark},
            {t->GetOutputVoltageField(), 17, "120.5", "120.5"},
            {t->GetOutputVoltageField(), 17, "123456", "1234" + mark},
            {load, 18, "100000000.5", "1000" + mark},
            {load, 18, "042", "42"},
            {t->GetUpsTemperatureField(), 12, "1e20", "1799" + mark},
            {t->GetUpsTemperatureField(), 12, "31.5", "88.7"},
            {model, 78, "Pelorin Sim 1400", "Pelorin Sim 1400    "},
            {model, 78, "Pelorin Sim 1400 XLT", "Pelorin Sim 1400 XLT"},
            {model, 78, "Pelorin Sim 1400 XLT Rack", "Pelorin Sim 1400 XL" + mark},
        };
        for (const Case& c : cases) {
            // The drawing record is emptied for each case, so Texts finds only what this case
            // drew.
            kithl::ClearDrawing();
            owner.values.text[c.code] = c.sent;
            // The model is read only on connection, so its case publishes 207 instead of code 78.
            if (c.code == 78)
                owner.Publish(207, "302");   // the model is read on connection
            else
                owner.Publish(c.code, c.sent);
            kitdrv::Flush();
            auto texts = Texts(c.field->GetWindow());
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.shown), texts.end())
                << c.sent << ": shown " << ::testing::PrintToString(texts);
            // Inside the value column, and the column inside the field's
            // window and the pane: no glyph is cut by an edge.
            const QorRect& v = c.field->GetValueRect();
            const QorRect& f = c.field->GetRect();
            // The headless kit's font has a fixed width, so the shown length times cw is the
            // text's width in pixels.
            EXPECT_LE(static_cast<int>(c.shown.size()) * cw, v.right - v.left) << c.sent;
            EXPECT_LE(v.right, f.right - f.left) << c.sent;
            // The field's parent is its pane, whose width bounds the field's right edge.
            auto* pane = c.field->GetParent();
            ASSERT_NE(pane, nullptr);
            EXPECT_LE(f.right, pane->GetRect().right - pane->GetRect().left) << c.sent;
        }
    });
}

TEST(BridgeWindow, ShrinkingBelowTheMinimumSnapsBack) {
    RunApp([] {
        // The screen size is fixed so the place the window snaps back to can be checked in pixels.
        kithl::SetScreenSize(1280, 1024);
        TestOwner owner;
        auto w = OpenMain(owner);
        // 60 characters is below the 70-character minimum width.
        RCT small{100, 100, static_cast<short>(100 + 24 * lh), static_cast<short>(100 + 60 * cw)};
        xvt_vobj_move(w->GetWindow(), &small);
        kitdrv::Flush();
        RCT now;
        xvt_vobj_get_client_rect(w->GetWindow(), &now);
        // The client area returns to exactly 70 characters by 24 lines.
        EXPECT_EQ(now.right, 70 * cw);
        EXPECT_EQ(now.bottom, 24 * lh);
        RCT outer;
        xvt_vobj_get_outer_rect(w->GetWindow(), &outer);
        // The window is placed at a fifth of the screen: left 1280 / 5 = 256, and top plus the
        // menu bar 1024 / 5 = 204 with integer division.
        EXPECT_EQ(outer.left, 1280 / 5);
        EXPECT_EQ(outer.top + kithl::kMenuBarHeight, 1024 / 5);
        // Growing moves the right-hand panes, not the status panes.
        RCT big{50, 50, static_cast<short>(50 + 30 * lh), static_cast<short>(50 + 90 * cw)};
        xvt_vobj_move(w->GetWindow(), &big);
        kitdrv::Flush();
        // The right-hand panes follow the new size: the bar graph ends at 88 characters plus 2
        // pixels, and the message pane ends at 29 lines. The server pane keeps its first place.
        EXPECT_EQ(w->GetBarGraphPane()->GetRect().right, 90 * cw - 2 * cw + 2);
        EXPECT_EQ(w->GetMessagePane()->GetRect().bottom, 30 * lh - lh);
        EXPECT_TRUE(Same(w->GetServerPane()->GetRect(), 2 * lh, cw, 5 * lh, cw + cw + 32 * cw + cw / 2));
    });
}

TEST(BridgeWindow, CommandsDoubleClicksAndRegistrationsGoToTheOwner) {
    RunApp([] {
        TestOwner owner;
        auto w = OpenMain(owner);
        // Each of these codes has at least one subscriber once the window is open; code 0 has
        // none.
        for (int code : {207, 210, 7008, 41, 39, 14, 18, 5007, 2026, 1, 2, 7020, 7021})
            EXPECT_GE(owner.Subscribers(code), 1) << code;
        EXPECT_EQ(owner.Subscribers(0), 0);
        // Menu command 1054 reaches the owner once and unchanged.
        kitdrv::Command(w->GetWindow(), 1054);
        kitdrv::Flush();
        EXPECT_EQ(owner.commands, std::vector<int>{1054});
        // A double click on the message pane makes one event-log request and shows one busy
        // cursor.
        kitdrv::DoubleClick(w->GetMessagePane()->GetWindow(), PNT{5, 5});
        kitdrv::Flush();
        EXPECT_EQ(owner.eventLogs, 1);
        EXPECT_EQ(kitdrv::BusyCursors(), 1);
        // Deleting the window takes every registration off the owner.
        std::vector<int> codes = owner.registered;
        WINDOW kitWin = w->GetWindow();
        // Deleting the BridgeWindow object removes its registrations; the kit window is kept in
        // kitWin and destroyed separately afterwards.
        w.reset();
        for (int code : codes)
            EXPECT_EQ(owner.Subscribers(code), 0) << code;
        // A publish after the delete must find no subscriber left to call.
        owner.Publish(207, "302");   // reaches nobody
        xvt_vobj_destroy(kitWin);
    });
}

TEST(BridgeWindow, CloseBoxEndsTheApplication) {
    bool ended = false;
    RunApp([&] {
        TestOwner owner;
        auto w = OpenMain(owner);
        // A click on the close box ends the application, so the task window becomes NULL_WIN.
        kitdrv::CloseBox(w->GetWindow());
        kitdrv::Flush();
        ended = kitdrv::TaskWindow() == NULL_WIN;
    });
    // The flag is checked after RunApp returns, once the event loop has ended.
    EXPECT_TRUE(ended);
}

TEST(BridgeWindow, HostileValuesForEveryCodeNeitherCrashNorOverrun) {
    // The hostile inputs include empty and huge texts, format directives, non-ASCII bytes,
    // out-of-range and non-finite numbers, impossible dates and long multi-line messages.
    const std::string huge(10000, '7');
    const std::string longLines = std::string(500, 'a') + "\n" + std::string(500, 'b') + "\n";
    const char* hostile[] = {"",           "9999",         "0000000",        "-99999999999999999999",
                             "1e400",      "-1e400",       "nan",            "inf",
                             "\xff\xfe\xb0", "%s%n%x",     "\n\n\n",         "12/34/5678",
                             "99/99/9999", "1/1/1",        "00/00/0000",     "2147483648",
                             "-2147483649", "0x7fffffff", "1,2,3",          huge.c_str(),
                             longLines.c_str()};
    RunApp([&] {
        TestOwner owner;
        owner.values.text[1101] = "YES";
        auto w = OpenMain(owner);
        // Family 7018 with the monitor answer YES shows every conditional field, so each one
        // receives the hostile values.
        Connect(owner, "SMART", "7018");
        std::vector<int> codes = owner.registered;
        for (const char* v : hostile) {
            // The answers to the windows' own reads are hostile too.
            for (int code : {4, 5, 78, 107, 2022, 1010, 1011, 1012, 1013})
                owner.values.text[code] = v;
            // Every code the window registered receives the same hostile value.
            for (int code : codes)
                owner.Publish(code, v);
            // A null value tests an event that carries no text at all.
            owner.Publish(210, nullptr);   // an event without a value
            owner.Publish(7021, v);
            owner.Publish(7020, v);
            // The connection is published again after the answers change, so the reads made on
            // connection run over the hostile answers too.
            owner.Publish(207, "302");
            owner.Publish(7008, v);
            w->Invalidate();
            kitdrv::Flush();
            const char* status = w->GetServerPane()->GetStatusField()->GetValueText();
            ASSERT_NE(status, nullptr);
            // The status text never exceeds 15 characters; each bar graph value is either null or
            // under 128 characters.
            EXPECT_LE(std::strlen(status), 15u);
            for (int i = 1; i <= 3; ++i) {
                const char* g = w->GetBarGraphPane()->GetGraph(i)->GetValueText();
                EXPECT_TRUE(!g || std::strlen(g) < 128);
            }
        }
        // After all the hostile input, link state 381 still gives "No Server", so the window goes
        // on handling events.
        owner.Publish(207, "381");
        kitdrv::Flush();
        EXPECT_STREQ(w->GetServerPane()->GetStatusField()->GetValueText(), "No Server");
    });
}
