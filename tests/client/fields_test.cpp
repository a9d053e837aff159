// Value fields on the headless kit: texts and colours as tables of cases.
#include "client/windows/messagecenterwindow.h"
#include "client/windows/qorbadbatteriesfield.h"
#include "client/windows/qorlatchfield.h"
#include "client/windows/qorselftestfield.h"
#include "client/windows/qorservernamefield.h"
#include "client/windows/qorstatusfield.h"
#include "client/windows/qortestdatefield.h"
#include "client/windows/qorthresholdfield.h"
#include "client/windows/qortimewindow.h"
#include "client/windows/qorupsmodelfield.h"
#include "client/windows/textformat.h"
#include "foundation/configmgr.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"
#include "windows_fixture.h"

#include <algorithm>
#include <memory>

using namespace wintest;
using kittest::RunApp;

namespace {

// Back() turns this into the host's own background colour, so a row can expect the unalarmed look
// without knowing that colour; it differs from every palette index the tables use.
constexpr int kPlain = -1;   // the window background

// Builds a field of type F on a 16 by 300 rect inside the host's kit window and adds it to the
// host's children before Create. Extra arguments go after the window. Tests that delete a field
// themselves first take it out of the host's children.
template <class F, class... A> F* Make(HostWindow& host, A... args) {
    auto* f = new F(&host, QorRect{0, 0, 16, 300}, host.GetWindow(), args...);
    host.AddChild(f);
    f->Create();
    return f;
}

// Fields whose widths come before the kit window.
template <class F, class... A> F* MakeSized(HostWindow& host, int lw, int vw, int uw, A... args) {
    auto* f = new F(&host, QorRect{0, 0, 16, 300}, lw, vw, uw, host.GetWindow(), args...);
    host.AddChild(f);
    f->Create();
    return f;
}

// Maps a row's colour to a COLOR. kPlain gives whatever GetBackColor reports and any other number
// goes through Color, so both compare like GetValueBackColor and LastValueFill.
COLOR Back(HostWindow& host, int colour) {
    return colour == kPlain ? host.GetBackColor() : Color(colour);
}

// The colour of the last fill of the value column.
COLOR LastValueFill(QorFieldWindow* f) {
    // Walks every recorded rectangle fill on the field's window in order and keeps the brush
    // colour of the last one whose left edge is the value column's left edge. Fills of the label
    // or units column start elsewhere and are skipped. The result is 0 when no such fill is among
    // the recorded ops.
    COLOR c = 0;
    for (auto& op : Ops(f->GetWindow(), kithl::DrawOp::Rect))
        if (op.rect.left == f->GetValueRect().left)
            c = op.tools.brush.color;
    return c;
}

// Returns "" when nothing was drawn, so a value that never drew compares equal to an empty
// expectation instead of reaching back() on an empty list.
std::string LastText(QorFieldWindow* f) {
    auto t = Texts(f->GetWindow());
    return t.empty() ? "" : t.back();
}

} // namespace

// Each row publishes one value on code 210 (flags) or 207 (link state) and names the text and
// background that must follow. Combined bits are ranked: "17" is 16 plus 1 and shows "On Battery",
// not "Repl Battery"; "3" is 1 plus 2 and shows "Low Battery". Bits 1024 and 16384 alone have no
// text of their own and fall back to "On Line".
TEST(StatusField, FlagsAndLinkStatesGiveTextAndBackground) {
    struct Case {
        int code;
        const char* value;
        const char* text;
        int colour;
    } cases[] = {
        {210, "129", "Alarm Test", 14},       // 0x81: the alarm test wins over battery
        {210, "32", "Self Test", 14},         {210, "8", "Calibrating", 14},
        {210, "512", "Abnormal Cond", 13},    {210, "3", "Low Battery", 13},
        {210, "2", "Battery Disch", 13},      {210, "1", "On Battery", 14},
        {210, "256", "UPS Overloaded", 13},   {210, "4", "Liftara", 14},
        {210, "2048", "Bypass, Maint", 14},   {210, "4096", "Bypass, Module", 13},
        {210, "8192", "Bypass, Supply", 13},  {210, "16", "Repl Battery", 13},
        {210, "0", "On Line", kPlain},        {210, "1024", "On Line", kPlain},
        {210, "16384", "On Line", kPlain},    {210, "17", "On Battery", 14},
        // Flags that are no whole number are no status: nothing is shown,
        // least of all "On Line".
        {210, "junk", "", kPlain},            {210, "", "", kPlain},
        {210, "1x", "", kPlain},              {210, "-1", "", kPlain},
        {210, " 1", "", kPlain},              {210, "99999999999", "", kPlain},
        {207, "301", "No Comm", 13},          {207, "337", "No Comm", 13},
        {207, "381", "No Server", 13},        {207, "383", "Resetting Port", 14},
        // 302 shows the flags again; a value that is no link state changes
        // nothing.
        {207, "302", "On Battery", 14},       {207, "999", "On Battery", 14},
        {207, "junk", "On Battery", 14},
    };
    RunApp([&] {
        HostWindow host;
        host.Open();
        auto* f = Make<QorStatusField>(host);
        // Before any event the field already shows "No Server" on colour 13, and it has subscribed
        // exactly once to code 7008.
        EXPECT_STREQ(f->GetValueText(), "No Server");
        EXPECT_EQ(f->GetValueBackColor(), Color(13));
        EXPECT_EQ(host.Subscribers(7008), 1);
        for (auto& c : cases) {
            // Resetting to link 302 and flags "1" before each row makes every row a change from
            // "On Battery". A row ending on "On Line" or "" thus proves its own value replaced the
            // text, and every 207 row starts from a live link.
            host.Publish(207, "302");
            host.Publish(210, "1");   // something else first
            host.Publish(c.code, c.value);
            EXPECT_STREQ(f->GetValueText(), c.text) << c.code << "=" << c.value;
            EXPECT_EQ(f->GetValueBackColor(), Back(host, c.colour)) << c.code << "=" << c.value;
            // The text colour stays Color(5) whatever the background becomes.
            EXPECT_EQ(f->GetValueTextColor(), Color(5));
        }
    });
}

// The status alert of a UPS link that is lost carries the link state and
// then the flags the server still holds: "On Line" under blank values. The
// state stands until 302 comes; then the last flags show.
TEST(StatusField, ALostLinkIsShownWhateverFlagsComeWithItOrAfterIt) {
    // These are the link states that override the flags; "383" differs from the rest by its colour
    // 14.
    struct Case {
        const char* state;
        const char* text;
        int colour;
    } cases[] = {
        {"301", "No Comm", 13},
        {"337", "No Comm", 13},
        {"381", "No Server", 13},
        {"383", "Resetting Port", 14},
    };
    RunApp([&] {
        HostWindow host;
        host.Open();
        auto* f = Make<QorStatusField>(host);
        for (auto& c : cases) {
            host.Publish(207, "302");
            host.Publish(210, "1");
            ASSERT_STREQ(f->GetValueText(), "On Battery") << c.state;
            host.Publish(207, c.state);
            // Blank, alarm and unreadable flags sent after the lost state all stay hidden while
            // that state stands.
            for (const char* flags : {"0", "1", "3", "junk", "0"}) {
                host.Publish(210, flags);
                EXPECT_STREQ(f->GetValueText(), c.text) << c.state << " then " << flags;
                EXPECT_EQ(f->GetValueBackColor(), Back(host, c.colour)) << c.state << " then " << flags;
            }
            // Junk where a link state belongs keeps the link lost.
            host.Publish(207, "12345");
            // Flags "0" sent now are held; they are what the following 302 brings back as "On
            // Line".
            host.Publish(210, "0");
            EXPECT_STREQ(f->GetValueText(), c.text) << c.state;
            host.Publish(207, "302");
            EXPECT_STREQ(f->GetValueText(), "On Line") << c.state;
            // Once the link is back, new flags show at once: "3" gives "Low Battery".
            host.Publish(210, "3");
            EXPECT_STREQ(f->GetValueText(), "Low Battery") << c.state;
        }
    });
}

// Code 7008 makes the field read code 207 from host.values itself instead of waiting for a 207
// event; what it finds there decides the text.
TEST(StatusField, ConnectedEventChecksTheLinkState) {
    RunApp([] {
        HostWindow host;
        host.Open();
        auto* f = Make<QorStatusField>(host);
        // Flags before any link state are kept, not shown; a lost server
        // takes them with it.
        host.Publish(210, "3");
        host.Publish(207, "381");
        EXPECT_STREQ(f->GetValueText(), "No Server");
        // With 302 read after a lost server, the flags published before the loss are gone, so the
        // field shows nothing rather than "Low Battery".
        host.values.text[207] = "302";
        host.Publish(7008, "server");
        EXPECT_STREQ(f->GetValueText(), "");
        host.Publish(207, "381");
        // These flags arrive while the server is lost: they are held, and the read of 302 that
        // follows shows them as "On Line".
        host.Publish(210, "0");
        EXPECT_STREQ(f->GetValueText(), "No Server");
        host.values.text[207] = "302";
        host.Publish(7008, "server");
        EXPECT_STREQ(f->GetValueText(), "On Line");
        // A read of 301 acts like a published 301: "No Comm", with later flags hidden.
        host.values.text[207] = "301";
        host.Publish(7008, "server");
        EXPECT_STREQ(f->GetValueText(), "No Comm");
        host.Publish(210, "0");
        EXPECT_STREQ(f->GetValueText(), "No Comm");
        host.values.text.erase(207);   // the read fails
        // With the stored 207 erased the read fails, and the last link state stays in force, text
        // and colour 13 alike.
        host.Publish(7008, "server");
        EXPECT_STREQ(f->GetValueText(), "No Comm");
        EXPECT_EQ(f->GetValueBackColor(), Color(13));
        host.Publish(210, "1");
        EXPECT_STREQ(f->GetValueText(), "No Comm");
    });
}

// Only 313, 314 and 315 on code 41 have their own text; any other number, an empty value and junk
// all give "Unknown" on colour 14.
TEST(SelfTestField, ResultsGiveTextAndBackground) {
    struct Case {
        const char* value;
        const char* text;
        int colour;
    } cases[] = {{"313", "Passed", kPlain},   {"314", "Failed", 13}, {"315", "Invalid Test", 13},
                 {"380", "Unknown", 14},      {"0", "Unknown", 14},  {"", "Unknown", 14},
                 {"xyz", "Unknown", 14},      {"316", "Unknown", 14}};
    RunApp([&] {
        HostWindow host;
        host.Open();
        auto* f = Make<QorSelfTestField>(host);
        for (auto& c : cases) {
            host.Publish(41, c.value);
            EXPECT_STREQ(f->GetValueText(), c.text) << c.value;
            EXPECT_EQ(f->GetValueBackColor(), Back(host, c.colour)) << c.value;
        }
        // Publishing a null value must still leave "Unknown", not an empty text.
        Event nothing(41, static_cast<const char*>(nullptr));
        host.Publish(nothing);
        EXPECT_STREQ(f->GetValueText(), "Unknown");
        // Only a lost server clears it, back on the window background.
        host.Publish(41, "314");
        // Link state 301 leaves the result as it was; only 381 clears it.
        host.Publish(207, "301");
        EXPECT_STREQ(f->GetValueText(), "Failed");
        host.Publish(207, "381");
        EXPECT_STREQ(f->GetValueText(), "");
        EXPECT_EQ(f->GetValueBackColor(), host.GetBackColor());
    });
}

TEST(TestDateField, AgeOfTheLastTestColoursIt) {
    // Noon of 15 June 2024 (UTC), so the local date is the same anywhere near.
    ScopedFakeClock clock(1718452800);
    // The fixed clock makes each row's age in days exact: up to 28 days is plain, 29 to 180 takes
    // colour 14, 181 and more colour 13. From 12/18/2023 the count reaches 180 only with February
    // 2024's 29 days: 13 + 31 + 29 + 31 + 30 + 31 + 15. Two-digit years count as 20xx here. Month
    // 13, February 30, junk or a missing year give "Unknown " with its trailing space on 14; an
    // empty value blanks the field. Single-digit parts are padded with spaces, so "    7/1/2024"
    // shows " 7/ 1/24".
    struct Case {
        const char* value;
        const char* text;
        int colour;
    } cases[] = {
        // A four-digit year does not fit the value column: its last two
        // digits are shown.
        {"06/15/2024", "06/15/24", kPlain},   {"05/18/2024", "05/18/24", kPlain},     // 28 days
        {"05/17/2024", "05/17/24", 14},       {"12/18/2023", "12/18/23", 14},         // 29, 180
        {"12/17/2023", "12/17/23", 13},       {"05/17/24", "05/17/24", 14},           // 181; 2 digits
        {"12/17/23", "12/17/23", 13},         {"01/01/1999", "01/01/99", 13},
        {" 7/ 1/2024", " 7/ 1/24", kPlain},   {"    7/1/2024", " 7/ 1/24", kPlain},
        {"07/01/2024", "07/01/24", kPlain},   {"garbage", "Unknown ", 14},
        {"13/01/2024", "Unknown ", 14},       {"02/30/2024", "Unknown ", 14},
        {"06/15", "Unknown ", 14},            {"", "", kPlain},
    };
    RunApp([&] {
        HostWindow host;
        host.Open();
        auto* f = Make<QorTestDateField>(host);
        for (auto& c : cases) {
            // A fixed old date first makes every row's value a change, whatever the previous row
            // left.
            host.Publish(39, "01/01/2000");
            host.Publish(39, c.value);
            EXPECT_STREQ(f->GetValueText(), c.text) << c.value;
            EXPECT_EQ(f->GetValueBackColor(), Back(host, c.colour)) << c.value;
        }
        host.Publish(39, "12/17/2023");
        host.Publish(207, "383");
        EXPECT_STREQ(f->GetValueText(), "12/17/23");   // only 381 clears it
        host.Publish(207, "381");
        EXPECT_STREQ(f->GetValueText(), "");
        EXPECT_EQ(f->GetValueBackColor(), host.GetBackColor());
    });
}

// Thresholds are 90 low and 130 high. A value at or past a threshold whose enable is on is filled
// with 13; past one whose enable is off it stays plain. "YES", "yes", "1" and "2" count as on,
// "NO" and "0" as off. "0131" is shown as "131" and still compared as 131; "9999" shows "*****"
// and is never coloured.
TEST(ThresholdField, ValuesAreColouredAgainstEnabledThresholds) {
    struct Case {
        const char* value;
        const char* lowEnable;
        const char* highEnable;
        const char* shown;
        int colour;
    } cases[] = {
        {"100", "YES", "YES", "100", kPlain}, {"130", "YES", "YES", "130", 13},   // = high
        {"131", "yes", "YES", "131", 13},     {"90", "YES", "YES", "90", 13},     // = low
        {"89", "1", "1", "89", 13},           {"131", "NO", "NO", "131", kPlain},
        {"131", "NO", "0", "131", kPlain},    {"89", "0", "YES", "89", kPlain},
        {"0131", "NO", "2", "131", 13},       {"9999", "YES", "YES", "*****", kPlain},
    };
    RunApp([&] {
        HostWindow host;
        // Stored before Open so the field can read both thresholds when created; publishing them
        // again below confirms GetLowThreshold.
        host.values.text[1003] = "90";
        host.values.text[1004] = "130";
        host.Open();
        // After the three widths come value code 1001, label, an empty starting value, units, each
        // threshold code followed by "0", and last the enable codes 1010 and 1011.
        auto* f = MakeSized<QorThresholdField>(host, 13, 6, 4, 1001, "Ambient:", "", "C", 1003, "0",
                                          1004, "0", nullptr, 7, 1010, 1011);
        // The field subscribes once to each threshold code, so a later change of either reaches
        // it.
        EXPECT_EQ(host.Subscribers(1003), 1);
        EXPECT_EQ(host.Subscribers(1004), 1);
        host.Publish(1003, "90");
        host.Publish(1004, "130");
        EXPECT_STREQ(f->GetLowThreshold(), "90");
        for (auto& c : cases) {
            // The enable codes are never published: they sit in host.values and change between
            // rows, so each row's enables apply to its own value.
            host.values.text[1010] = c.lowEnable;
            host.values.text[1011] = c.highEnable;
            host.Publish(1001, "");   // a change, so the case's value draws
            // Clearing after the "" value leaves only the row's own draw for LastText and
            // LastValueFill.
            kithl::ClearDrawing();
            host.Publish(1001, c.value);
            EXPECT_EQ(LastText(f), c.shown) << c.value;
            EXPECT_EQ(LastValueFill(f), Back(host, c.colour)) << c.value;
        }
        // An enable code that cannot be read colours nothing.
        host.values.text.erase(1011);
        host.Publish(1001, "100");
        kithl::ClearDrawing();
        // 200 is past the high threshold of 130, yet with the high enable unreadable it is filled
        // with the background.
        host.Publish(1001, "200");
        EXPECT_EQ(LastValueFill(f), host.GetBackColor());
    });
}

// A value longer than its column is drawn inside the column, never over
// the label or the units beside it.
TEST(FieldWindow, EveryTextStaysInsideItsOwnColumn) {
    // Each row makes a fresh field with columns of 10, 6 and 4, publishes a value, repaints once
    // and measures the three strings drawn: label, value and units, in that order.
    struct Case {
        int code;
        const char* value;
        bool longLabel;
    } cases[] = {
        {12, "12345678901234567890", false},
        {1002, "45%%%%", false},
        {12, "27.60", false},
        {12, "12345678901234567890", true},
    };
    RunApp([&] {
        HostWindow host;
        host.Open();
        for (auto& c : cases) {
            auto* f = MakeSized<QorFieldWindow>(host, 10, 6, 4, c.code, "Label:", "", "V");
            if (c.longLabel)
                f->SetLabel("A label longer than its column");
            host.Publish(c.code, c.value);
            kithl::ClearDrawing();
            f->Repaint();
            auto texts = Ops(f->GetWindow(), kithl::DrawOp::Text);
            // Exactly three strings must be drawn so texts[i] lines up with rects[i].
            ASSERT_EQ(texts.size(), 3u) << c.value;
            const QorRect* rects[] = {&f->GetLabelRect(), &f->GetValueRect(), &f->GetUnitsRect()};
            for (int i = 0; i < 3; ++i) {
                // The right edge of a string is its x plus kCharWidth per character, the kit's
                // fixed cell width.
                int right = texts[i].x + kithl::kCharWidth * static_cast<int>(texts[i].text.size());
                EXPECT_GE(texts[i].x, rects[i]->left) << c.value << " column " << i;
                EXPECT_LE(right, rects[i]->right) << c.value << " column " << i;
            }
            // What fits is shown from its start, a cut one with the cut
            // mark after it; a value that fits, whole.
            std::string shown = texts[1].text;
            // A value that differs from the published one must end in the first character of
            // kCutMark, which is dropped before the prefix check.
            if (shown != c.value) {
                ASSERT_FALSE(shown.empty()) << c.value;
                EXPECT_EQ(shown.back(), QorTextWindow::kCutMark[0]) << c.value;
                shown.pop_back();
            }
            // find returning 0 means the shown text is a prefix of the value; for "45%%%%" this
            // fails if its percent signs are collapsed or expanded on the way to the screen.
            EXPECT_EQ(std::string(c.value).find(shown), 0u) << c.value;
            // The right-aligned label keeps its end, next to the value.
            std::string label = f->GetLabel();
            // The drawn label must equal the end of the full label, so a long one loses its start
            // and keeps the part next to the value.
            EXPECT_EQ(label.compare(label.size() - texts[0].text.size(), std::string::npos, texts[0].text), 0)
                << texts[0].text;
            // Values of up to five characters, such as "27.60", must fit the six-wide value column
            // whole.
            if (std::strlen(c.value) <= 5) {
                EXPECT_EQ(texts[1].text, c.value);
            }
            // Taken out of the host's children before delete so the host keeps no pointer to the
            // freed field.
            host.GetChildren()->Remove(f);
            delete f;
        }
    });
}

// With no threshold or enable codes the field only shows code 17. The same "120" published twice
// draws nothing the second time; the same value carrying attribute 331 = "1" draws it once more.
TEST(ThresholdField, SameValueRedrawsOnlyWithALatchAttribute) {
    RunApp([] {
        HostWindow host;
        host.Open();
        auto* f = MakeSized<QorThresholdField>(host, 13, 6, 4, 17, "Out:", "", "VAC", kNoCode, "0",
                                          kNoCode, "0", nullptr, 7, 0, 0);
        host.Publish(17, "120");
        kithl::ClearDrawing();
        host.Publish(17, "120");
        EXPECT_TRUE(Texts(f->GetWindow()).empty());
        Event again(17, "120");
        again.SetExtra(331, "1");
        host.Publish(again);
        EXPECT_EQ(Texts(f->GetWindow()), std::vector<std::string>{"120"});
        // Leading zeros go: "007" is kept as "7".
        host.Publish(17, "007");
        EXPECT_STREQ(f->GetValueText(), "7");
        // An over-long value is cut, never written past the field's copy.
        std::string big(400, '5');
        host.Publish(17, big.c_str());
        // 400 characters come back as 127, the most the field keeps.
        EXPECT_EQ(std::string(f->GetValueText()), std::string(127, '5'));
    });
}

// Values stored before Open are read at creation, which is why "25" shows without a publish.
TEST(ThresholdField, FormatterRereadsThresholdsAndValue) {
    RunApp([] {
        HostWindow host;
        host.values.text[12] = "25";
        host.values.text[1003] = "20";
        host.values.text[1004] = "30";
        host.Open();
        auto* f = MakeSized<QorThresholdField>(host, 13, 6, 4, 12, "Temp:", nullptr, "C", 1003, "0", 1004,
                                          "0", nullptr, 7, 0, 0);
        EXPECT_STREQ(f->GetValueText(), "25");
        kithl::ClearDrawing();
        // A new formatter reformats the value and both thresholds from what is stored: 25 becomes
        // 77.0, 20 becomes 68.0 and 30 becomes 86.0, 9/5 of each plus 32, and the new value is
        // drawn exactly once.
        f->SetFormatter(FormatFahrenheitOneDecimal, 7);
        EXPECT_STREQ(f->GetValueText(), "77.0");
        EXPECT_STREQ(f->GetLowThreshold(), "68.0");
        EXPECT_STREQ(f->GetHighThreshold(), "86.0");
        EXPECT_EQ(Texts(f->GetWindow()), std::vector<std::string>{"77.0"});   // drawn once
        // The next formatter applies to later publishes: "23.45" keeps four characters, "23.4".
        f->SetFormatter(CutToFourCharacters, 7);
        host.Publish(12, "23.45");
        EXPECT_STREQ(f->GetValueText(), "23.4");
        host.Publish(12, "9999");
        EXPECT_STREQ(f->GetValueText(), "9999");   // not a reading: never formatted
    });
}

// Each row builds a field on code 15 with its first text and mode and publishes its events in
// order. "9999" is no reading: it shows "*****" only while nothing else has come, any real value
// replaces it, and it never becomes a maximum. "0120" latches as 120, and an empty value keeps
// what was latched.
TEST(LatchField, KeepsTheLargestOrTheSmallestReading) {
    struct Case {
        int mode;
        const char* first;
        std::vector<const char*> events;
        const char* shown;
    } cases[] = {
        {LatchMaximum, "  0.0", {"118", "121.5", "119"}, "121.5"},
        {LatchMinimum, "", {"118", "121.5", "110"}, "110"},
        {LatchMinimum, "", {"9999", "120"}, "120"},          // "*****" takes any value below
        {LatchMinimum, "", {"9999"}, "*****"},
        {LatchMaximum, "", {"120", "9999", "121"}, "121"},   // no reading never latches
        {LatchMaximum, "", {"0120"}, "120"},
        {LatchMaximum, "", {"120", ""}, "120"},
    };
    RunApp([&] {
        HostWindow host;
        host.Open();
        for (auto& c : cases) {
            auto* f = MakeSized<QorLatchField>(host, 13, 6, 4, 15, "Line:", c.first, "VAC", c.mode);
            for (const char* e : c.events)
                host.Publish(15, e);
            EXPECT_STREQ(f->GetValueText(), c.shown) << c.mode << " " << c.events.back();
            // A lost server clears the latch, so the next reading, 50, shows whatever was latched
            // before it.
            host.Publish(207, "381");
            EXPECT_STREQ(f->GetValueText(), "");
            host.Publish(15, "50");
            EXPECT_STREQ(f->GetValueText(), "50");
            f->Bind(0);
        }
    });
}

// Code 1 carries the pack count and code 2 the bad count, each shown at least two digits wide with
// zeros. Colour 13 is used while the pack count is 0 or any pack is bad; before code 1 arrives the
// count is taken as 0.
TEST(BadBatteriesField, CountsPacksAndColoursBadOnes) {
    RunApp([] {
        HostWindow host;
        host.Open();
        auto* f = Make<QorBadBatteriesField>(host);
        EXPECT_EQ(host.Subscribers(1), 1);
        EXPECT_EQ(host.Subscribers(2), 1);
        host.Publish(2, "0");   // before item 1 the pack count is 0: alarm colour
        EXPECT_STREQ(f->GetValueText(), "00 of 00");
        EXPECT_EQ(f->GetValueBackColor(), Color(13));
        host.Publish(1, "4");
        EXPECT_STREQ(f->GetValueText(), "00 of 04");
        EXPECT_EQ(f->GetValueBackColor(), host.GetBackColor());
        host.Publish(2, "1");
        EXPECT_STREQ(f->GetValueText(), "01 of 04");
        EXPECT_EQ(f->GetValueBackColor(), Color(13));
        // Extreme ints are shown in full, sign and all, wider than two digits.
        host.Publish(2, "-2147483648");
        host.Publish(1, "2147483647");
        EXPECT_STREQ(f->GetValueText(), "-2147483648 of 2147483647");
    });
}

// The model text on code 78 wins when not empty; otherwise the letter on code 4 is looked up,
// first in the [ UPSModel ] section of the ini, then in a built-in table, and a letter with no row
// gives "Unknown UPS". Names are padded with spaces to 20 characters.
TEST(UpsModelField, ShowsTheModelTextOrTheNameOfItsLetter) {
    TempProductDir dir;
    // The spaces inside the brackets and around "=" are tolerated: the row for "A" is found.
    dir.Write("pelorin.ini", "[ UPSModel ]\n A = Tower 1400 from the file\n");
    IniConfigManager config(dir.File("pelorin.ini").c_str());
    struct Case {
        const char* model;   // code 78
        const char* letter;  // code 4
        const char* shown;
    } cases[] = {
        {"Custom 900", "A", "Custom 900"},
        {"", "A", "Tower 1400 from the file"},
        {"", "D2", "Rack 700 VA"},        // the table's default
        {"", "0", "UPS 370 VA"},
        {"", "Q", "Online 5000 VA"},
        {"", "R", "Unknown UPS"},             // past the model rows
        {"", "(", "Unknown UPS"},             // 440: some other setting
        {"", "3", "Unknown UPS"},             // no row for it
        {"", "\xB0", "Unknown UPS"},
        {"", "", "Unknown UPS"},
        {nullptr, nullptr, "Unknown UPS"},    // both reads fail
    };
    RunApp([&] {
        HostWindow host;
        host.Open();
        auto* f = Make<QorUpsModelField>(host);
        // Before any value the field holds only spaces.
        EXPECT_STREQ(f->GetValueText(), "              ");
        for (auto& c : cases) {
            host.values.text.erase(78);
            host.values.text.erase(4);
            if (c.model)
                host.values.text[78] = c.model;
            if (c.letter)
                host.values.text[4] = c.letter;
            // Each row goes lost, publishes on 78 and comes back; the text comes from the stored
            // 78 and 4, never from the published "ignored".
            host.Publish(207, "381");
            host.Publish(78, "ignored");
            host.Publish(207, "302");
            std::string want = c.shown;
            if (want.size() < 20)
                want.resize(20, ' ');
            EXPECT_EQ(std::string(f->GetValueText()), want) << c.shown;
        }
        char out[8];
        // An 8-byte buffer holds 7 characters and the terminator, so "Online 5000 VA" comes back
        // as "Online ".
        f->LookupModelName("Q", out, sizeof out);   // cut to the buffer
        EXPECT_STREQ(out, "Online ");
    });
}

TEST(ServerNameField, EmptyNameIsTheLocalSystemAndALostServerBlanksIt) {
    RunApp([] {
        HostWindow host;
        host.Open();
        auto* f = Make<QorServerNameField>(host);
        // The value column starts at character 12, 12 × 8 = 96 pixels, and runs to the field's
        // right edge at 300; the label ends at character 11, one cell before it.
        EXPECT_EQ(f->GetValueRect().left, 12 * 8);
        EXPECT_EQ(f->GetValueRect().right, 300);
        EXPECT_EQ(f->GetLabelRect().right, 11 * 8);
        // An empty or null name stands for the local system.
        f->SetValueText("");
        EXPECT_STREQ(f->GetValueText(), "Local System");
        f->SetValueText(nullptr);
        EXPECT_STREQ(f->GetValueText(), "Local System");
        f->SetValueText("upsbox");
        // 301 keeps the name; only 381 blanks it.
        host.Publish(207, "301");
        EXPECT_STREQ(f->GetValueText(), "upsbox");
        host.Publish(207, "381");
        EXPECT_STREQ(f->GetValueText(), "");
    });
}

// Each text on code 5007 is split at newlines and only its first two lines are drawn, each without
// its first seven characters, the id column, so the space after the id stays. A line of seven
// characters or fewer draws as an empty string; an empty text draws no string.
TEST(MessageCenter, ShowsTwoLinesWithoutTheirIdColumn) {
    RunApp([] {
        HostWindow host;
        host.Open();
        auto* m = new MessageCenterWindow(&host, QorRect{0, 0, 40, 400}, host.GetWindow());
        host.AddChild(m);
        m->Create();
        EXPECT_EQ(host.Subscribers(5007), 1);
        struct Case {
            const char* text;
            std::vector<std::string> shown;
        } cases[] = {
            {"0000001 UPS on battery\n0000002 UPS on line\n0000003 third", {" UPS on battery", " UPS on line"}},
            {"0000001 one line only", {" one line only"}},
            {"short\nabc", {"", ""}},   // shorter than the id column: nothing of it
            {"1234567\n", {"", ""}},
            {"", {}},
        };
        for (auto& c : cases) {
            kithl::ClearDrawing();
            host.Publish(5007, c.text);
            EXPECT_EQ(Texts(m->GetWindow()), c.shown) << c.text;
            // Whatever the text, two lines are drawn in colours 9 and 10, the first at height 17
            // from -1 to 405, past both ends of the 400-wide window.
            auto lines = Ops(m->GetWindow(), kithl::DrawOp::Line);
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0].from.v, 17);
            EXPECT_EQ(lines[0].from.h, -1);
            EXPECT_EQ(lines[0].to.h, 405);
            EXPECT_EQ(lines[0].tools.pen.color, Color(9));
            EXPECT_EQ(lines[1].tools.pen.color, Color(10));
        }
        host.Publish(5007, "0000001 kept\n0000002 second");
        kithl::ClearDrawing();
        // A one-character text is ignored: the previous text is kept and nothing is redrawn.
        host.Publish(5007, "x");   // one character: ignored
        EXPECT_TRUE(Texts(m->GetWindow()).empty());
        EXPECT_EQ(m->GetText(), "0000001 kept\n0000002 second");
        auto texts = Ops(m->GetWindow(), kithl::DrawOp::Text);
        m->Repaint();
        texts = Ops(m->GetWindow(), kithl::DrawOp::Text);
        ASSERT_EQ(texts.size(), 2u);
        // Line pitch is 16 plus 3 pixels, 19 between the two strings.
        EXPECT_EQ(texts[1].y - texts[0].y, 16 + 3);
        // Over-long lines are cut to the line buffer and to the window's
        // 400 pixels, where the cut mark shows it.
        host.Publish(5007, (std::string(7, '0') + std::string(300, 'x')).c_str());
        kithl::ClearDrawing();
        m->Repaint();
        // Of 300 characters after the id, 49 are shown and the cut mark follows.
        EXPECT_EQ(Texts(m->GetWindow()), std::vector<std::string>{std::string(49, 'x') + QorTextWindow::kCutMark});
        // A lost server empties it until the next text.
        kithl::ClearDrawing();
        host.Publish(207, "381");
        EXPECT_TRUE(m->NoServer());
        EXPECT_TRUE(Texts(m->GetWindow()).empty());
        // 302 ends the lost state: NoServer turns false again.
        host.Publish(207, "302");
        EXPECT_FALSE(m->NoServer());
    });
}

// The 15 characters of "06/15/24  12:00" take 120 pixels, so x is (200 - 120) / 2 = 40. The same
// text again draws nothing, and 381 empties the text without drawing.
TEST(TimeWindow, ShowsTheServerTimeCentred) {
    RunApp([] {
        HostWindow host;
        host.Open();
        auto* t = new QorTimeWindow(&host, QorRect{0, 0, 16, 200}, host.GetWindow());
        host.AddChild(t);
        t->Create();
        kithl::ClearDrawing();
        host.Publish(2026, "06/15/24  12:00");
        auto ops = Ops(t->GetWindow(), kithl::DrawOp::Text);
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].x, (200 - 15 * 8) / 2);
        kithl::ClearDrawing();
        host.Publish(2026, "06/15/24  12:00");
        EXPECT_TRUE(Texts(t->GetWindow()).empty());
        host.Publish(207, "381");
        EXPECT_TRUE(Texts(t->GetWindow()).empty());
        EXPECT_EQ(t->GetText(), "");
    });
}

// Each formatter rewrites the string in place, given the buffer size. 1200 seconds are 20 minutes
// and 9000 are 150; 90000000000 seconds are 1500000000 minutes, which a 4-byte buffer cuts to
// "150". 100 becomes 212.0, which 3 bytes cut to "21".
TEST(Formatters, WriteWithinTheirBuffer) {
    struct Case {
        void (*f)(char*, size_t);
        const char* in;
        size_t size;
        const char* out;
    } cases[] = {
        {SecondsToMinutes, "1200", 16, "20"},
        {SecondsToMinutes, "9000", 16, "150"},
        {SecondsToMinutes, "90000000000", 4, "150"},   // cut to the buffer
        {FormatFahrenheitOneDecimal, "25", 16, "77.0"},
        {FormatFahrenheitOneDecimal, "1e300", 8, "inf"},
        {FormatFahrenheitOneDecimal, "100", 3, "21"},
        {FormatFahrenheitTwoDecimals, "0", 16, "32.00"},
        {CutToFourCharacters, "23.45", 16, "23.4"},
        {CutToFourCharacters, "23", 16, "23"},
        {CutToFourCharacters, "23.45", 3, "23"},
        // Only decimals go: the whole part of a number stays whole.
        {CutToFourCharacters, "12345", 16, "12345"},
        {CutToFourCharacters, "12345.67", 16, "12345"},
        {CutToFourCharacters, "1234.5", 16, "1234"},
        {CutToFourCharacters, "-12.34", 16, "-12."},
        {CutToFourCharacters, "123456", 4, "123"},
    };
    for (auto& c : cases) {
        char buf[32];
        // The buffer starts as all '#', so any byte the formatter writes past its limit shows.
        std::memset(buf, '#', sizeof buf);
        std::strcpy(buf, c.in);
        c.f(buf, c.size);
        EXPECT_STREQ(buf, c.out) << c.in;
        // The first byte the formatter must leave alone lies past the larger of the stated size
        // and the input with its terminator, since strcpy itself wrote that far.
        size_t untouched = std::max(c.size, std::strlen(c.in) + 1);
        for (size_t i = untouched; i < sizeof buf; ++i)
            EXPECT_EQ(buf[i], '#') << c.in << " byte " << i;
    }
}
