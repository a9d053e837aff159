// The window base on the headless kit: the tree's registrations, requests,
// colours and busy marks, the 3-D frame, text placement and the field.
#include "client/windows/qorfieldwindow.h"
#include "windows_fixture.h"

using namespace wintest;
using kittest::RunApp;

namespace {

// Builds a field 16 high and 200 wide at the host's origin, makes it the host's child and creates
// its kit window; the three numbers are the label, value and units columns in characters.
QorFieldWindow* NewField(HostWindow& host, int code, const char* label = "Load:",
                         const char* value = nullptr, const char* units = "%") {
    auto* f = new QorFieldWindow(&host, QorRect{0, 0, 16, 200}, 10, 6, 4, host.GetWindow(), code,
                                 label, value, units);
    host.AddChild(f);
    f->Create();
    return f;
}

} // namespace

TEST(QorWindow, LeadingZerosAreStripped) {
    // Zeros are dropped before another digit or a minus sign, but the last zero before a point or
    // the end stays: "000" gives "0", "00.5" gives "0.5", "0-5" gives "-5".
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"007", "7"}, {"000", "0"}, {"00.5", "0.5"}, {"0", "0"},   {"10", "10"},
                 {"", ""},     {"0-5", "-5"}, {".5", ".5"},   {"0.0", "0.0"}, {"0000120", "120"}};
    RunApp([&] {
        HostWindow host;
        host.Open();
        QorFieldWindow* f = NewField(host, 0);
        for (auto& c : cases) {
            // Sixteen bytes hold the longest input, "0000120" and its NUL, with room to spare.
            char buf[16];
            std::strcpy(buf, c.in);
            f->StripLeadingZeros(buf);
            EXPECT_STREQ(buf, c.out) << c.in;
        }
        // A null text must simply return; no expectation follows, only that nothing is touched.
        f->StripLeadingZeros(nullptr);
    });
}

TEST(QorWindow, FieldColumnsAreLaidOutInCharacters) {
    RunApp([] {
        HostWindow host;
        host.Open();
        QorFieldWindow* f = NewField(host, 0);
        // The headless kit's characters are 8 pixels wide, so every column below is a multiple of
        // 8.
        ASSERT_EQ(f->GetCharWidth(), 8);
        EXPECT_EQ(f->GetLineHeight(), kithl::kAscent + kithl::kDescent + kithl::kLeading);
        auto span = [](const QorRect& r) { return std::make_pair(r.left, r.right); };
        // Label 10 characters: 0..80. The value column takes the next 6 characters (80..128) but
        // shows from 88, one character in; units take 4 more (128..160) and show from 136.
        EXPECT_EQ(span(f->GetLabelRect()), std::make_pair(0, 80));
        EXPECT_EQ(span(f->GetValueRect()), std::make_pair(88, 128));
        EXPECT_EQ(span(f->GetUnitsRect()), std::make_pair(136, 160));
        EXPECT_EQ(f->GetValueRect().top, 0);
        EXPECT_EQ(f->GetValueRect().bottom, 16);
        // With a two-character label (0..16) the value column becomes 16..64 and shows from 24,
        // still 40 wide.
        f->SetLabelWidth(2);
        EXPECT_EQ(span(f->GetValueRect()), std::make_pair(24, 64));
    });
}

TEST(QorWindow, TextsArePlacedOnTheBaselineByAlignment) {
    RunApp([] {
        HostWindow host;
        host.Open();
        auto* t = new QorTextWindow(&host, QorRect{0, 0, 40, 200}, host.GetWindow(), W_CHILD, "",
                                    0, 0, 0);
        host.AddChild(t);
        t->Create();
        kithl::ClearDrawing();
        // The rectangle is top 4, left 10, bottom 20, right 110, so it is 100 wide; "abcd" is 4 ×
        // 8 = 32 wide.
        QorRect r{4, 10, 20, 110};
        t->DrawText("abcd", r, Color(5), textalign::Left, 0);
        t->DrawText("abcd", r, Color(5), textalign::Right, Color(13));
        t->DrawText("abcd", r, Color(5), textalign::Centre, 0);
        t->DrawText("abcde", r, Color(5), 7, 0);   // unknown alignment: left
        auto ops = Ops(t->GetWindow(), kithl::DrawOp::Text);
        ASSERT_EQ(ops.size(), 4u);
        // Every alignment shares one baseline, 4 + 16 - 3 = 17.
        for (auto& op : ops)
            EXPECT_EQ(op.y, 4 + 16 - 3);
        EXPECT_EQ(ops[0].x, 10);
        // Right alignment ends the text at the right edge: 110 - 32 = 78; centre puts it at 10 +
        // 68 / 2 = 44.
        EXPECT_EQ(ops[1].x, 110 - 32);
        EXPECT_EQ(ops[2].x, 10 + (100 - 32) / 2);
        EXPECT_EQ(ops[3].x, 10);
        EXPECT_EQ(ops[0].tools.fore_color, Color(5));
        // The last argument gives the text's back colour, as the right-aligned draw shows.
        EXPECT_EQ(ops[1].tools.back_color, Color(13));
        // The window's own tools are back afterwards.
        DRAW_CTOOLS now;
        xvt_dwin_get_draw_ctools(t->GetWindow(), &now);
        EXPECT_EQ(now.fore_color, t->GetForeColor());
    });
}

TEST(QorWindow, ThreeDFrameDrawsEightLinesInShadowColours) {
    RunApp([] {
        HostWindow host;
        host.Open();
        kithl::ClearDrawing();
        // The rectangle is top 10, left 20, bottom 50, right 80; the flag 1 draws it raised.
        host.Draw3DFrame(QorRect{10, 20, 50, 80}, 1);
        auto lines = Ops(host.GetWindow(), kithl::DrawOp::Line);
        ASSERT_EQ(lines.size(), 8u);
        struct L {
            int x1, y1, x2, y2, colour;
        } want[] = {{18, 8, 81, 8, 9},   {18, 9, 80, 9, 9},   {18, 9, 18, 51, 9},
                    {19, 9, 19, 51, 9},  {20, 50, 81, 50, 10}, {19, 51, 81, 51, 10},
                    {80, 10, 80, 51, 10}, {81, 9, 81, 51, 10}};
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(lines[i].from.h, want[i].x1) << i;
            EXPECT_EQ(lines[i].from.v, want[i].y1) << i;
            EXPECT_EQ(lines[i].to.h, want[i].x2) << i;
            EXPECT_EQ(lines[i].to.v, want[i].y2) << i;
            EXPECT_EQ(lines[i].tools.pen.color, Color(want[i].colour)) << i;
            EXPECT_EQ(lines[i].tools.pen.width, 1) << i;
        }
        kithl::ClearDrawing();
        host.Draw3DFrame(QorRect{10, 20, 50, 80}, 0);   // sunken: colours swap
        lines = Ops(host.GetWindow(), kithl::DrawOp::Line);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[0].tools.pen.color, Color(10));
        EXPECT_EQ(lines[7].tools.pen.color, Color(9));
    });
}

TEST(QorWindow, AWindowWithoutParentAnswersItsBackgroundForEveryColour) {
    RunApp([] {
        QorWindow w(nullptr, QorRect{0, 0, 10, 10}, NULL_WIN, W_DOC, "", 0, 0, 0);
        // Without a parent there is no tree to ask, so each of the fifteen colour indexes falls
        // back to the background.
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(w.GetColor(i), COLOR_LTGRAY);
        EXPECT_EQ(w.GetForeColor(), COLOR_LTGRAY);
        // Junk in the buffer shows that a failing Get still writes an empty text.
        char buf[8] = "junk";
        EXPECT_NE(w.Get(4, buf, sizeof buf), rc::Ok);
        EXPECT_STREQ(buf, "");
    });
}

TEST(QorWindow, RequestsColoursAndRegistrationsTravelUpTheTree) {
    RunApp([] {
        HostWindow host;
        // Set before the field exists, so its value can only come from the read at construction.
        host.values.text[17] = "230";
        host.Open();
        auto* pane = new QorWindow(&host, QorRect{0, 0, 100, 200}, host.GetWindow(), W_CHILD, "",
                                   0, 0x800, 0x8045b);
        host.AddChild(pane);
        pane->Create();
        EXPECT_EQ(pane->GetColor(13), Color(13));
        EXPECT_EQ(pane->GetBackColor(), Color(8));
        auto* f = new QorFieldWindow(pane, QorRect{0, 0, 16, 200}, 10, 6, 4, pane->GetWindow(),
                                     17, "Out:", nullptr, "V");
        pane->AddChild(f);
        f->Create();
        EXPECT_STREQ(f->GetValueText(), "230");   // read up the tree at construction
        // The field's registration travels up: the host sees one subscriber for 17, the pane
        // standing in for the field, and one for 207, which fields also listen to.
        EXPECT_EQ(host.Subscribers(17), 1);        // the pane, for the field
        EXPECT_EQ(host.Subscribers(207), 1);
        EXPECT_EQ(pane->GetDispatcher()->SubscriberCount(17), 1);

        host.Publish(17, "231");
        EXPECT_STREQ(f->GetValueText(), "231");

        // Rebinding moves the registration; binding the same code does nothing.
        host.values.asked.clear();
        // Binding the code already bound succeeds without asking the tree for its value again.
        EXPECT_EQ(f->Bind(17), rc::Ok);
        EXPECT_TRUE(host.values.asked.empty());
        f->Bind(0);
        EXPECT_EQ(pane->GetDispatcher()->SubscriberCount(17), 0);
        EXPECT_TRUE(host.values.asked.empty());   // binding to 0 reads nothing
        // The old code's value goes with it; its events no longer arrive.
        EXPECT_STREQ(f->GetValueText(), "");
        host.Publish(17, "199");
        EXPECT_STREQ(f->GetValueText(), "");
    });
}

TEST(QorWindow, DeletedWindowsLeaveNoRegistrationBehind) {
    RunApp([] {
        HostWindow host;
        host.Open();
        auto* pane = new QorWindow(&host, QorRect{0, 0, 100, 200}, host.GetWindow(), W_CHILD, "",
                                   0, 0x800, 0x8045b);
        pane->Create();
        auto* f = new QorFieldWindow(pane, QorRect{0, 0, 16, 200}, 10, 6, 4, pane->GetWindow(),
                                     17, "Out:", nullptr, "V");
        pane->AddChild(f);
        f->Create();
        WINDOW fw = f->GetWindow();
        ASSERT_EQ(host.Subscribers(17), 1);
        // Deleting the pane deletes its children, and each removal takes its registrations off the
        // host's dispatcher.
        delete pane;   // and with it the field
        EXPECT_EQ(host.Subscribers(17), 0);
        EXPECT_EQ(host.Subscribers(207), 0);
        // The kit windows outlive the objects: their events find nothing.
        EXPECT_EQ(xvt_vobj_get_data(fw), nullptr);
        host.Publish(17, "1");
        host.Publish(207, "381");
        // Invalidating a window whose object is gone must be absorbed; Flush delivers that and the
        // publishes above.
        xvt_dwin_invalidate_rect(fw, nullptr);
        kitdrv::Flush();
    });
}

TEST(QorWindow, UpdatesLeaveBusyCountsAsTheyWereAndReachTheTop) {
    RunApp([] {
        TestOwner owner;
        HostWindow host;
        host.Open();
        auto* f = NewField(host, 0, "Label:", "x");
        host.Show();
        kitdrv::Flush();
        kithl::ClearDrawing();
        // A full repaint runs through an update and must leave both busy counts at zero.
        f->Invalidate();
        kitdrv::Flush();
        EXPECT_EQ(f->GetBusy(), 0);
        EXPECT_EQ(host.GetBusy(), 0);
        EXPECT_FALSE(Texts(f->GetWindow()).empty());
        // Busy marks add up along the chain and never go below zero.
        f->SetBusy(1);
        EXPECT_EQ(host.GetBusy(), 1);
        f->SetBusy(0);
        // The second SetBusy(0) tests the floor: a count allowed to go below zero would read -1
        // here.
        f->SetBusy(0);
        EXPECT_EQ(f->GetBusy(), 0);
        EXPECT_EQ(host.GetBusy(), 0);
    });
}

TEST(QorWindow, UserEventsInvalidateAndShowOrHide) {
    RunApp([] {
        HostWindow host;
        host.Open();
        auto* f = NewField(host, 0, "Label:", "x");
        host.Show();
        kitdrv::Flush();
        EXPECT_TRUE(kitdrv::IsVisible(f->GetWindow()));
        EVENT hide{};
        hide.type = E_USER;
        hide.v.user.id = ShowHideEvent;
        hide.v.user.ptr = nullptr;
        // A null data word hides; hiding the host also hides its child field.
        kitdrv::Post(host.GetWindow(), hide);
        kitdrv::Flush();
        EXPECT_FALSE(kitdrv::IsVisible(host.GetWindow()));
        EXPECT_FALSE(kitdrv::IsVisible(f->GetWindow()));
        EVENT show = hide;
        show.v.user.ptr = &show;   // any non-zero data word
        kitdrv::Post(host.GetWindow(), show);
        kitdrv::Flush();
        EXPECT_TRUE(kitdrv::IsVisible(f->GetWindow()));

        kithl::ClearDrawing();
        EVENT inv{};
        inv.type = E_USER;
        inv.v.user.id = InvalidateEvent;
        inv.v.user.ptr = new RCT{0, 0, 5, 5};   // the window deletes it
        kitdrv::Post(f->GetWindow(), inv);
        kitdrv::Flush();
        auto clears = Ops(f->GetWindow(), kithl::DrawOp::Clear);
        ASSERT_FALSE(clears.empty());
        // The clear is clipped to the posted rectangle, whose bottom is 5.
        EXPECT_TRUE(clears[0].clipped);
        EXPECT_EQ(clears[0].clip.bottom, 5);
    });
}

TEST(QorWindow, LinkLossBlanksFieldsThatHoldAValue) {
    RunApp([] {
        HostWindow host;
        host.Open();
        QorFieldWindow* held = NewField(host, 17, "Out:", "120");
        QorFieldWindow* never = NewField(host, 18, "Load:");
        // Each of these values blanks a field that holds a value, even one just published.
        for (const char* state : {"381", "301", "337", "383"}) {
            host.Publish(17, "121");
            host.Publish(207, state);
            EXPECT_STREQ(held->GetValueText(), "") << state;
            // A field that never held a value stays null rather than becoming "", so blanking
            // touches only fields with a value.
            EXPECT_EQ(never->GetValueText(), nullptr) << state;
        }
        host.Publish(17, "122");
        host.Publish(207, "302");   // connected again: values come with their events
        EXPECT_STREQ(held->GetValueText(), "122");
        host.Publish(207, "999");   // no link state: nothing is known, nothing blanked
        EXPECT_STREQ(held->GetValueText(), "122");
        // A null event value reads as an empty text.
        Event nullValue(17, static_cast<const char*>(nullptr));
        host.Publish(nullValue);
        EXPECT_STREQ(held->GetValueText(), "");
    });
}

TEST(QorWindow, DisabledFieldShowsLabelAndUnitsInTheDisabledColourButNoValue) {
    RunApp([] {
        HostWindow host;
        host.Open();
        QorFieldWindow* f = NewField(host, 0, "Out:", "120", "VAC");
        kithl::ClearDrawing();
        // Disabling redraws at once: the label and units only, both in Color(7), and no value
        // text.
        f->Disable();
        auto texts = Ops(f->GetWindow(), kithl::DrawOp::Text);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "Out:");
        EXPECT_EQ(texts[0].tools.fore_color, Color(7));
        EXPECT_EQ(texts[1].text, "VAC");
        EXPECT_EQ(texts[1].tools.fore_color, Color(7));
        kithl::ClearDrawing();
        f->Enable();
        EXPECT_EQ(Texts(f->GetWindow()), (std::vector<std::string>{"Out:", "120", "VAC"}));
        auto enabled = Ops(f->GetWindow(), kithl::DrawOp::Text);
        // Enabled, the label is drawn in Color(6) and the value in Color(5).
        EXPECT_EQ(enabled[0].tools.fore_color, Color(6));
        EXPECT_EQ(enabled[1].tools.fore_color, Color(5));
        kithl::ClearDrawing();
        // A hidden field draws nothing at all.
        f->SetVisible(0);
        EXPECT_TRUE(Texts(f->GetWindow()).empty());
    });
}
