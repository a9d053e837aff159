// Bar graphs on the headless kit: geometry of scale, band, ticks and bar,
// the zero cases, the strips a value change redraws, and the pane's columns.
#include "client/windows/bargraphstatuswindow.h"
#include "client/windows/textformat.h"
#include "foundation/configmgr.h"
#include "tests/support/product_dir.h"
#include "windows_fixture.h"

using namespace wintest;
using kittest::RunApp;

namespace {

// 120 x 216 pixels: ST 24, SB 208, SL 32, S 192, scale labels over 176.
QorBarGraphWindow* NewGraph(HostWindow& host, int minimum, int maximum, int low = kNoCode,
                            int high = kNoCode, QorRect r = QorRect{0, 0, 216, 120},
                            TextFormatter fmt = nullptr, int mask = 7) {
    // The graph shows item 18; low and high are the threshold item codes, kNoCode by default, so a
    // graph made without them draws its band over the whole scale.
    auto* g = new QorBarGraphWindow(&host, r, host.GetWindow(), 18, "Load", low, high, minimum,
                                    maximum, fmt, mask);
    // The graph joins the host's children before Create; the tests that delete a graph take it out
    // of that list first.
    host.AddChild(g);
    g->Create();
    return g;
}

// Collects the rectangle fills drawn in the graph's window in one palette colour: the tests use 4
// for the background behind the scale, 3 for the band between the thresholds and 0 for the bar.
std::vector<kithl::DrawOp> Fills(QorBarGraphWindow* g, int colour) {
    std::vector<kithl::DrawOp> out;
    for (auto& op : Ops(g->GetWindow(), kithl::DrawOp::Rect))
        if (op.tools.brush.color == Color(colour))
            out.push_back(op);
    return out;
}

// Compares a drawn rectangle with the edges given in top, left, bottom, right order, the same
// order as QorRect's initialisers.
bool Same(const RCT& r, int top, int left, int bottom, int right) {
    return r.top == top && r.left == left && r.bottom == bottom && r.right == right;
}

} // namespace

TEST(BarGraph, ScaleTicksTitleAndBarFollowTheGeometry) {
    RunApp([] {
        HostWindow host;
        // The value is in the host's table before the graph is made, so the graph starts with "50"
        // without any publish.
        host.values.text[18] = "50";
        host.Open();
        QorBarGraphWindow* g = NewGraph(host, 0, 100);
        EXPECT_EQ(g->ScaleTop(), 24);
        EXPECT_EQ(g->ScaleBottom(), 208);
        EXPECT_EQ(g->ScaleLeft(), 32);
        EXPECT_STREQ(g->GetValueText(), "50");
        kithl::ClearDrawing();
        g->Repaint();

        auto texts = Ops(g->GetWindow(), kithl::DrawOp::Text);
        ASSERT_EQ(texts.size(), 7u);
        EXPECT_EQ(texts[0].text, "Load");
        EXPECT_EQ(texts[0].x, 32 + (88 - 32) / 2);
        const char* labels[] = {"0", "20", "40", "60", "80", "100"};
        const int bottoms[] = {216, 180, 144, 107, 71, 34};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(texts[1 + k].text, labels[k]);
            EXPECT_EQ(texts[1 + k].y, bottoms[k] - 16 + 16 - 3) << k;
            // Each scale label ends at x 24, with 8 pixels a character, so labels of any length
            // are right aligned against the scale.
            EXPECT_EQ(texts[1 + k].x + 8 * static_cast<int>(texts[1 + k].text.size()), 24) << k;
        }

        auto lines = Ops(g->GetWindow(), kithl::DrawOp::Line);
        ASSERT_EQ(lines.size(), 8u + 8u);   // the frame, then the ticks
        // The 184 pixels from 24 to 208 split into five steps of 36.8; the four inner ticks fall
        // at 36.8, 73.6, 110.4 and 147.2, taken as 36, 73, 110 and 147.
        const int ticks[] = {24 + 36, 24 + 73, 24 + 110, 24 + 147};
        for (int k = 0; k < 4; ++k) {
            const auto& dark = lines[8 + 2 * k];
            const auto& light = lines[9 + 2 * k];
            EXPECT_EQ(dark.from.v, ticks[k]) << k;
            EXPECT_EQ(light.from.v, ticks[k] + 1) << k;
            EXPECT_EQ(dark.from.h, 31);
            EXPECT_EQ(dark.to.h, 117);
            EXPECT_EQ(dark.tools.pen.color, Color(10));
            EXPECT_EQ(light.tools.pen.color, Color(9));
        }
        // The frame: raised, around ST .. SB and SL .. right - 3.
        EXPECT_EQ(lines[0].from.h, 30);
        EXPECT_EQ(lines[0].from.v, 22);
        EXPECT_EQ(lines[0].tools.pen.color, Color(9));

        auto outOfRange = Fills(g, 4);
        ASSERT_EQ(outOfRange.size(), 1u);
        EXPECT_TRUE(Same(outOfRange[0].rect, 24, 32, 207, 116));
        auto band = Fills(g, 3);   // no thresholds: the band is the whole scale
        ASSERT_EQ(band.size(), 1u);
        EXPECT_TRUE(Same(band[0].rect, 24, 32, 207, 116));
        auto bar = Fills(g, 0);
        ASSERT_EQ(bar.size(), 1u);
        // 50 on the 0..100 scale leaves the upper half empty: 184 × 50 / 100 = 92, so the bar runs
        // from 116 down to the scale's bottom at 208, in columns 54 to 95.
        EXPECT_TRUE(Same(bar[0].rect, 24 + 92, 54, 208, 95));
    });
}

TEST(BarGraph, BarIsClippedToTheScale) {
    struct Case {
        const char* value;
        int top;   // -1: no bar
    } cases[] = {{"100", 24}, {"150", 24}, {"75", 24 + 46}, {"0", -1},     {"-5", -1},
                 {"9999", -1}, {"", -1},   {"nan", -1},     {"abc", -1},   {"1e308", 24},
                 {"0.5", 24 + 183}};
    RunApp([&] {
        HostWindow host;
        host.Open();
        QorBarGraphWindow* g = NewGraph(host, 0, 100);
        for (auto& c : cases) {
            // Clearing the text first means every case starts from no value, so no case is
            // affected by the one before it.
            g->SetValueText(nullptr);
            g->SetValueText(c.value);
            kithl::ClearDrawing();
            g->Repaint();
            auto bar = Fills(g, 0);
            if (c.top < 0) {
                EXPECT_TRUE(bar.empty()) << c.value;
            } else {
                ASSERT_EQ(bar.size(), 1u) << c.value;
                EXPECT_EQ(bar[0].rect.top, c.top) << c.value;
                EXPECT_EQ(bar[0].rect.bottom, 208) << c.value;
            }
        }
    });
}

// On 0..100, the upper threshold 80 puts the band's top 36.8 pixels below 24, giving 60. The lower
// threshold 20 puts its bottom 36.8 pixels above 207, giving 170.
TEST(BarGraph, BandLiesBetweenTheThresholds) {
    struct Case {
        const char* low;
        const char* high;
        int top, bottom;   // -1: no band
    } cases[] = {
        {"20", "80", 60, 170},
        {"0", "80", 60, 207},       // a lower threshold at the minimum keeps the scale's bottom
        {"20", "120", 24, 170},     // above the maximum: the scale's top
        {"80", "20", -1, -1},       // upper below lower: no band
        {"9999", "9999", 24, 207},  // not readings: the scale's ends
        {"", "", 24, 207},
    };
    RunApp([&] {
        HostWindow host;
        host.Open();
        // Item 26 is the lower threshold and item 25 the upper one; each gets exactly one
        // subscription from the graph.
        QorBarGraphWindow* g = NewGraph(host, 0, 100, 26, 25);
        EXPECT_EQ(host.Subscribers(26), 1);
        EXPECT_EQ(host.Subscribers(25), 1);
        for (auto& c : cases) {
            host.Publish(26, c.low);
            host.Publish(25, c.high);
            kithl::ClearDrawing();
            g->Repaint();
            auto band = Fills(g, 3);
            if (c.top < 0) {
                EXPECT_TRUE(band.empty()) << c.low << "/" << c.high;
                continue;
            }
            ASSERT_EQ(band.size(), 1u) << c.low << "/" << c.high;
            EXPECT_EQ(band[0].rect.top, c.top) << c.low << "/" << c.high;
            EXPECT_EQ(band[0].rect.bottom, c.bottom) << c.low << "/" << c.high;
        }
    });
}

// None of these graphs has room or range for a bar or a band, yet ComputeBar still succeeds with a
// zero-height rectangle. It gives NullName only when the rectangle or the text is null.
TEST(BarGraph, EmptyRangeOrHeightDrawsAnEmptyGraph) {
    struct Case {
        int minimum, maximum;
        QorRect rect;
    } cases[] = {
        {80, 20, QorRect{0, 0, 216, 120}},   // upside down
        {0, 100, QorRect{0, 0, 0, 120}},     // no height
        {0, 100, QorRect{0, 0, 30, 120}},    // less than the scale's margins
        {0, 100, QorRect{0, 0, 216, 0}},     // no width
    };
    RunApp([&] {
        HostWindow host;
        host.Open();
        for (auto& c : cases) {
            // Each case makes a new graph, publishes thresholds and a value that would normally
            // draw, and checks that nothing is filled.
            QorBarGraphWindow* g = NewGraph(host, c.minimum, c.maximum, 26, 25, c.rect);
            host.Publish(26, "40");
            host.Publish(25, "60");
            host.Publish(18, "50");
            kithl::ClearDrawing();
            g->Repaint();
            EXPECT_TRUE(Fills(g, 0).empty()) << c.minimum << "-" << c.maximum;
            EXPECT_TRUE(Fills(g, 3).empty()) << c.minimum << "-" << c.maximum;
            QorRect bar;
            EXPECT_EQ(g->ComputeBar(&bar, "50"), rc::Ok);
            EXPECT_EQ(bar.top, bar.bottom);
            EXPECT_EQ(g->ComputeBar(nullptr, "50"), rc::NullName);
            EXPECT_EQ(g->ComputeBar(&bar, nullptr), rc::NullName);
            // The graph leaves the host's children before it is deleted, so the host holds no
            // pointer to a deleted window.
            host.GetChildren()->Remove(g);
            delete g;
        }
    });
}

// A scale whose ends meet (the battery graph before item 5 is known) takes
// the pixel heights as its range: labels, band and bar still show.
TEST(BarGraph, EqualEndsTakeThePixelHeightsAsTheRange) {
    RunApp([] {
        HostWindow host;
        host.values.text[18] = "27";
        host.Open();
        QorBarGraphWindow* g = NewGraph(host, 0, 0, 26, 25);
        // Only the upper threshold is published; at 10 it already lies above the graph's maximum
        // of 0.
        host.Publish(25, "10");
        kithl::ClearDrawing();
        g->Repaint();
        // H = 216 - 40 = 176: steps of 35, the top label the maximum.
        auto texts = Ops(g->GetWindow(), kithl::DrawOp::Text);
        ASSERT_EQ(texts.size(), 7u);
        const char* labels[] = {"0", "35", "70", "105", "140", "0"};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(texts[1 + k].text, labels[k]) << k;
        // A reading above the top fills the whole column.
        auto bar = Fills(g, 0);
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_EQ(bar[0].rect.top, 24);
        EXPECT_EQ(bar[0].rect.bottom, 208);
        // The upper threshold above the top keeps the band at the top.
        auto band = Fills(g, 3);
        ASSERT_EQ(band.size(), 1u);
        EXPECT_EQ(band[0].rect.top, 24);
    });
}

TEST(BarGraph, AValueChangeRedrawsOnlyTheStripBetweenTheBarTops) {
    RunApp([] {
        HostWindow host;
        host.Open();
        QorBarGraphWindow* g = NewGraph(host, 0, 100);
        host.Show();
        host.Publish(18, "50");
        // The first value is drawn and that drawing is thrown away, so only what the change to 75
        // draws is checked.
        kitdrv::Flush();
        kithl::ClearDrawing();
        host.Publish(18, "75");
        kitdrv::Flush();
        auto clears = Ops(g->GetWindow(), kithl::DrawOp::Clear);
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_TRUE(clears[0].clipped);
        // The bar top moves from 116 (50) to 70 (75, that is 24 + 46). The single clear is clipped
        // to rows 70..116 in the bar's columns 54..95.
        EXPECT_TRUE(Same(clears[0].clip, 70, 54, 116, 95));
        // The same text again draws nothing.
        kithl::ClearDrawing();
        host.Publish(18, "75");
        kitdrv::Flush();
        EXPECT_TRUE(kithl::Drawing().empty());
        // Down to no value: the strip down to the bottom.
        host.Publish(18, "9999");
        kitdrv::Flush();
        // 9999 is kept as the graph's text even though it draws no bar.
        EXPECT_STREQ(g->GetValueText(), "9999");
    });
}

TEST(BarGraph, LostLinkClearsTheValueAndFrozenGraphsDrawAtTheThaw) {
    RunApp([] {
        HostWindow host;
        host.Open();
        QorBarGraphWindow* g = NewGraph(host, 0, 100);
        // Each of these link states clears the value just published. Only 302, the connected
        // state, lets a value stand.
        for (const char* state : {"301", "337", "381", "383"}) {
            host.Publish(18, "40");
            host.Publish(207, state);
            EXPECT_EQ(g->GetValueText(), nullptr) << state;
        }
        host.Publish(18, "40");
        host.Publish(207, "302");
        EXPECT_STREQ(g->GetValueText(), "40");

        g->Freeze();
        kithl::ClearDrawing();
        // While frozen, a value, a lost link and another value arrive; the lost link clears 60, so
        // 70 is the value left.
        host.Publish(18, "60");
        host.Publish(207, "381");
        host.Publish(18, "70");
        g->Repaint();
        EXPECT_TRUE(kithl::Drawing().empty());
        EXPECT_TRUE(g->IsFrozen());
        g->Thaw(1);
        // Thawing draws the last value: 70 leaves 30% of 184 pixels, 55.2, so the bar top is 24 +
        // 55.
        auto bar = Fills(g, 0);
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_EQ(bar[0].rect.top, 24 + 55);
    });
}

TEST(BarGraph, TitleWiderThanTheScaleIsRightAlignedOverTheGraphAndCutToIt) {
    RunApp([] {
        HostWindow host;
        host.Open();
        QorBarGraphWindow* g = NewGraph(host, 0, 100);
        g->SetTitle("A rather long title");
        kithl::ClearDrawing();
        g->Repaint();
        auto texts = Ops(g->GetWindow(), kithl::DrawOp::Text);
        ASSERT_FALSE(texts.empty());
        // Cut to the 120 pixels of the window, and marked as cut.
        EXPECT_EQ(texts[0].text, std::string("A rather long ") + QorTextWindow::kCutMark);
        // The cut title takes the whole window width, so its right-aligned text starts at x 0.
        EXPECT_EQ(texts[0].x, 0);
    });
}

TEST(BarGraph, CodesMoveTheirRegistrationsAndThresholdsStartAtTheScaleEnds) {
    RunApp([] {
        HostWindow host;
        host.values.text[30] = "5";
        host.values.text[9] = "1200";
        host.Open();
        QorBarGraphWindow* g = NewGraph(host, 0, 100);
        g->SetFormatter(SecondsToMinutes, FormatValue);
        g->SetMaximum("25");
        // Registering a threshold code does not read the host's current value: the low text stays
        // at the scale's minimum, "0", until item 30 is published.
        EXPECT_EQ(g->SetLowThresholdCode(30), rc::Ok);
        EXPECT_EQ(host.Subscribers(30), 1);
        EXPECT_STREQ(g->GetLowText(), "0");
        host.Publish(30, "5");
        EXPECT_STREQ(g->GetLowText(), "5");
        // Changing the value code drops the subscription to 18 and reads item 9 at once. The
        // formatter shows its 1200 seconds as 20 minutes, and a later 9000 as 150.
        g->SetValueCode(9);
        EXPECT_EQ(host.Subscribers(18), 0);
        EXPECT_STREQ(g->GetValueText(), "20");
        host.Publish(9, "9000");
        EXPECT_STREQ(g->GetValueText(), "150");
        g->SetLowThresholdCode(kNoCode);
        EXPECT_EQ(host.Subscribers(30), 0);
        // Code 0 stands for no value: the graph subscribes to nothing and its text becomes null.
        g->SetValueCode(0);
        EXPECT_EQ(host.Subscribers(9), 0);
        EXPECT_EQ(g->GetValueText(), nullptr);
        EXPECT_EQ(host.Subscribers(0), 0);
        // A deleted graph leaves nothing registered.
        g->SetValueCode(9);
        host.GetChildren()->Remove(g);
        delete g;
        EXPECT_EQ(host.Subscribers(9), 0);
        EXPECT_EQ(host.Subscribers(207), 0);
    });
}

namespace {

// The pane sits at top 16, left 248, 18 rows of 16 pixels high; the default width is 41 characters
// of 8 pixels, 328.
BarGraphStatusWindow* NewPane(HostWindow& host, int width = 41 * 8) {
    auto* p = new BarGraphStatusWindow(&host, QorRect{16, 248, 16 + 18 * 16, 248 + width},
                                       host.GetWindow());
    host.AddChild(p);
    p->Create();
    return p;
}

} // namespace

TEST(BarGraphPane, ColumnsSplitThePaneInThree) {
    RunApp([] {
        HostWindow host(QorRect{0, 0, 600, 900});
        host.Open();
        BarGraphStatusWindow* p = NewPane(host);
        // W = 41 cw - 2 cw = 312; column 104 wide, one character apart.
        EXPECT_EQ(p->GetFieldLabelWidth(), 39 / 3 - 10);
        // 312 pixels split into three columns of 104 with one 8-pixel character between them, so
        // the lefts are 0, 112 and 224.
        const int lefts[] = {0, 112, 224};
        for (int i = 1; i <= 3; ++i) {
            ASSERT_NE(p->GetGraph(i), nullptr);
            EXPECT_EQ(p->GetGraph(i)->GetRect().left, lefts[i - 1]);
            EXPECT_EQ(p->GetGraph(i)->GetRect().right, lefts[i - 1] + 104);
            // Each graph ends one 16-pixel row above the pane's bottom, and the value field of
            // that column starts there.
            EXPECT_EQ(p->GetGraph(i)->GetRect().bottom, 18 * 16 - 16);
            EXPECT_EQ(p->GetField(i)->GetRect().top, 18 * 16 - 16);
        }
        EXPECT_STREQ(p->GetGraph(2)->GetTitle(), "Utility");
        EXPECT_STREQ(p->GetGraph(3)->GetHighText(), "125");
        EXPECT_STREQ(p->GetField(3)->GetHighThreshold(), "80");
        EXPECT_EQ(p->GetField(2)->GetCode(), 14);
        // Six children: a graph and a value field for each of the three columns.
        EXPECT_EQ(p->CountChildren(), 6);
        // A pane too narrow for any label gives them no room, not less.
        BarGraphStatusWindow* narrow = NewPane(host, 10 * 8);
        EXPECT_EQ(narrow->GetFieldLabelWidth(), 0);
        // Resizing moves the columns.
        QorRect wider = p->GetRect();
        // 72 more pixels add 24 to each column, 128 wide, so the second column starts at 136.
        wider.right += 3 * 8 * 3;
        p->Move(wider);
        EXPECT_EQ(p->GetGraph(2)->GetRect().left, 104 + 24 + 8);
        // The label width follows the same formula as above with 48 in place of 39, giving 6.
        EXPECT_EQ(p->GetFieldLabelWidth(), 48 / 3 - 10);
    });
}

TEST(BarGraphPane, FirstColumnFollowsTheChoiceTheFamilyAndTheModel) {
    struct Case {
        const char* family;
        const char* choice;
        const char* model;   // null: the read fails
        const char* title;
        int code;
        int low, high;
        int minimum, maximum;
    } cases[] = {
        {"0", "Run Time Remaining", "AB", "", 0, kNoCode, kNoCode, 0, 100},
        {"7015", "Battery Capacity", "QX", "", 0, kNoCode, kNoCode, 0, 100},
        {"7017", "Run Time Remaining", "AR", "Run Time", 9, 30, kNoCode, 0, 25},
        {"7017", "battery capacity", "AR", "Batt Cap", 6, kNoCode, kNoCode, 0, 100},
        {"7017", "Remaining Run Time", "AR", "Batt Volts", 11, 42, 43, 16, 36},
        {"7016", "Run Time Remaining", "AB", "Batt Cap", 6, kNoCode, kNoCode, 0, 100},
        {"7016", "Run Time Remaining", "3B", "Batt Volts", 11, 42, 43, 16, 36},
        {"7016", "Battery Capacity", "3D", "Batt Cap", 6, kNoCode, kNoCode, 0, 100},
        {"7016", "Battery Capacity", "6G", "Batt Volts", 11, 42, 43, 16, 36},
        {"7016", "Battery Capacity", "3", "Batt Volts", 11, 42, 43, 16, 36},
        {"7016", "Battery Capacity", nullptr, "Batt Volts", 11, 42, 43, 16, 36},
        {"7018", "Run Time Remaining", "5A", "Run Time", 9, 30, kNoCode, 0, 25},
    };
    RunApp([&] {
        HostWindow host(QorRect{0, 0, 600, 900});
        host.values.text[5] = "24";
        host.values.text[9] = "600";
        host.Open();
        BarGraphStatusWindow* p = NewPane(host);
        QorBarGraphWindow* g = p->GetGraph(1);
        for (auto& c : cases) {
            // Item 107 is the family and item 4 the model; erasing item 4 makes its read fail.
            host.values.text[107] = c.family;
            if (c.model)
                host.values.text[4] = c.model;
            else
                host.values.text.erase(4);
            // A 7021 event carries the chosen type as text. The choice is matched without regard
            // to case, and a text that is neither choice falls to battery volts.
            Event e(7021, c.choice);
            host.Publish(e);
            std::string what = std::string(c.family) + " " + c.choice;
            EXPECT_STREQ(g->GetTitle(), c.title) << what;
            EXPECT_EQ(g->GetValueCode(), c.code) << what;
            EXPECT_EQ(p->GetField(1)->GetCode(), c.code) << what;
            EXPECT_EQ(g->GetLowCode(), c.low) << what;
            EXPECT_EQ(g->GetHighCode(), c.high) << what;
            EXPECT_EQ(g->GetMinimum(), c.minimum) << what;
            EXPECT_EQ(g->GetMaximum(), c.maximum) << what;
            EXPECT_FALSE(g->IsFrozen());
            EXPECT_TRUE(p->GetField(1)->IsVisible());
            // Item 9 holds 600 seconds, so the run-time graph and its field both show 10, in
            // minutes.
            if (c.code == 9) {
                EXPECT_STREQ(g->GetValueText(), "10");
                EXPECT_STREQ(p->GetField(1)->GetValueText(), "10");
                EXPECT_STREQ(p->GetField(1)->GetUnits(), "min");
            }
            if (c.code == 0) {
                EXPECT_EQ(g->GetValueText(), nullptr);
            }
        }
    });
}

TEST(BarGraphPane, ConnectingReadsTheChosenTypeAndTheUtilityScale) {
    // The configuration file exists before the application runs, and its user-interface section
    // starts empty.
    TempProductDir dir;
    dir.Write("pelorin.ini", "[ UserInterface ]\n");
    IniConfigManager config(dir.File("pelorin.ini").c_str());
    struct Case {
        const char* model;
        int minimum, maximum;
    } cases[] = {{"AIA", 80, 130}, {"AID", 90, 140}, {"ARI", 180, 280}, {"ARJ", 160, 260},
                 {"ARM", 160, 260}, {"ARB", 160, 260},   // B keeps the scale before
                 {"", 90, 140},     {"AR", 90, 140},     // no third letter: kept
                 {nullptr, 90, 140}};
    RunApp([&] {
        HostWindow host(QorRect{0, 0, 600, 900});
        host.values.text[107] = "7017";
        host.values.text[5] = "24";
        host.Open();
        BarGraphStatusWindow* p = NewPane(host);
        for (auto& c : cases) {
            if (c.model)
                host.values.text[4] = c.model;
            else
                host.values.text.erase(4);
            // Publishing the connected link state makes the pane read the model again and set the
            // utility graph's scale from it.
            host.Publish(207, "302");
            EXPECT_EQ(p->GetGraph(2)->GetMinimum(), c.minimum) << (c.model ? c.model : "null");
            EXPECT_EQ(p->GetGraph(2)->GetMaximum(), c.maximum) << (c.model ? c.model : "null");
            // The default "Remaining Run Time" is neither choice: battery volts.
            EXPECT_STREQ(p->GetGraph(1)->GetTitle(), "Batt Volts");
        }
        // After item 152 of the configuration is set to Battery Capacity, a 7008 event switches
        // the first column to battery capacity.
        config.Set(152, "Battery Capacity");
        host.Publish(7008, "server");
        EXPECT_STREQ(p->GetGraph(1)->GetTitle(), "Batt Cap");
    });
}
