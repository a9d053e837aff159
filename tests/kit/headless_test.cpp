// What only the headless backend promises: a virtual clock, a settable
// screen, a fixed font and a record of all drawing.
#include "kittestapp.h"
#include "kit/kitheadless.h"

#include <chrono>

using namespace kittest;

// Timers fire only as kitdrv::Advance moves the virtual clock, so three virtual minutes take well
// under five real seconds. Worked: 180000 / 1000 gives 180 slow ticks and 180000 / 300 gives 600
// fast ticks.
TEST(KitHeadless, TimersRunOnTheVirtualClockWithoutRealWaits) {
    RunApp([] {
        Recorder& task = TaskRecorder();
        long slow = xvt_timer_create(TaskWin(), 1000);
        long fast = xvt_timer_create(TaskWin(), 300);
        long long start = kithl::Now();
        auto wall = std::chrono::steady_clock::now();
        kitdrv::Advance(3 * 60 * 1000);
        auto spent = std::chrono::steady_clock::now() - wall;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(spent).count(), 5);
        // The virtual clock moves by exactly the amount advanced, 3 * 60 * 1000 = 180000.
        EXPECT_EQ(kithl::Now() - start, 180000);
        int s = 0, f = 0;
        for (auto& e : task.events) {
            if (e.type != E_TIMER)
                continue;
            // Each comparison adds 0 or 1, so s and f count the timer events per id.
            s += e.v.timer.id == slow;
            f += e.v.timer.id == fast;
        }
        EXPECT_EQ(s, 180);
        EXPECT_EQ(f, 600);

        // Due at 1000 and 900 ms: the earlier first, then in time order.
        task.events.clear();
        // Both timers are destroyed before the next check so that their ticks do not mix with
        // those of the new timers.
        xvt_timer_destroy(slow);
        xvt_timer_destroy(fast);
        long a = xvt_timer_create(TaskWin(), 1000);
        long b = xvt_timer_create(TaskWin(), 900);
        // Advancing 1000 ms reaches b at 900 and a at 1000, so the recorder holds two events, b
        // first.
        kitdrv::Advance(1000);
        auto t = task.Of(E_TIMER);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].v.timer.id, b);
        EXPECT_EQ(t[1].v.timer.id, a);
        // The clock now stands at 1999: b is due again at 1800 and a not until 2000, so one event
        // is added, three in all.
        kitdrv::Advance(999);
        EXPECT_EQ(task.Of(E_TIMER).size(), 3u);   // b at 1800 only
    });
}

TEST(KitHeadless, ATimerCreatedInsideADialogRunsWhileTheScriptAdvances) {
    RunApp([] {
        Recorder dlg;
        RunDialog(res::SelectServer, dlg, [&](WINDOW d) {
            long id = xvt_timer_create(d, 100);
            // Advance runs while the dialog's script has it open, so 1000 / 100 = 10 ticks reach
            // the dialog's recorder.
            kitdrv::Advance(1000);
            int n = 0;
            for (auto& e : dlg.events)
                n += e.type == E_TIMER && e.v.timer.id == id;
            EXPECT_EQ(n, 10);
            xvt_vobj_destroy(d);
            // With the dialog destroyed, another second adds no events, so the count read after
            // RunDialog stays 10.
            kitdrv::Advance(1000);   // gone with its dialog
        });
        EXPECT_EQ(dlg.Count(E_TIMER), 10);
    });
}

TEST(KitHeadless, ScreenSizeIsSettable) {
    // Set before RunApp so the application starts at 640x480; the change while running is then
    // seen in the client rects of the screen and task windows.
    kithl::SetScreenSize(640, 480);
    RunApp([] {
        EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH), 640);
        EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT), 480);
        kithl::SetScreenSize(320, 200);
        RCT r;
        xvt_vobj_get_client_rect(ScreenWin(), &r);
        EXPECT_EQ(r.right, 320);
        EXPECT_EQ(r.bottom, 200);
        xvt_vobj_get_client_rect(TaskWin(), &r);
        EXPECT_EQ(r.right, 320);
        // Dialogs start centred on the screen.
        Recorder dlg;
        RunDialog(res::GetPassword, dlg, [](WINDOW d) {
            RCT o;
            xvt_vobj_get_outer_rect(d, &o);
            const KIT_DLG_RES* res = xvt_res_find_dialog(res::GetPassword);
            // Centring uses integer halving: a dialog 200 wide on a 320 wide screen would get left
            // = 60.
            EXPECT_EQ(o.left, (320 - res->width) / 2);
            xvt_vobj_destroy(d);
        });
    });
    // Set back to 1280x1024 so that the tests which follow do not start at 320x200.
    kithl::SetScreenSize(1280, 1024);
}

TEST(KitHeadless, FontMetricsAreFixed) {
    RunApp([] {
        Recorder doc;
        WINDOW w = NewDoc(doc);
        int l, a, d;
        xvt_dwin_get_font_metrics(w, &l, &a, &d);
        EXPECT_EQ(l, kithl::kLeading);
        EXPECT_EQ(a, kithl::kAscent);
        EXPECT_EQ(d, kithl::kDescent);
        // Width is the character count times kCharWidth; with length -1 the whole string is
        // measured, 17 characters in the second string.
        EXPECT_EQ(xvt_dwin_get_text_width(w, "XXXX", -1), 4 * kithl::kCharWidth);
        EXPECT_EQ(xvt_dwin_get_text_width(w, "X99/99/99  99:99X", -1), 17 * kithl::kCharWidth);
        EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_MENU_HEIGHT), kithl::kMenuBarHeight);
    });
}

TEST(KitHeadless, DrawingIsRecordedWithToolsAndTheUpdateArea) {
    RunApp([] {
        Recorder doc;
        doc.hook = [](WINDOW w, EVENT* ev) {
            if (ev->type != E_UPDATE)
                return;
            DRAW_CTOOLS t;
            xvt_dwin_get_draw_ctools(w, &t);
            t.pen.width = 2;
            t.pen.color = COLOR_RED;
            t.brush.color = COLOR_BLUE;
            t.fore_color = COLOR_GREEN;
            xvt_dwin_set_draw_ctools(w, &t);
            xvt_dwin_clear(w, COLOR_LTGRAY);
            RCT r = Rect(5, 6, 25, 46);
            xvt_dwin_draw_rect(w, &r);
            xvt_dwin_draw_set_pos(w, PNT{1, 2});
            xvt_dwin_draw_line(w, PNT{30, 2});
            xvt_dwin_draw_line(w, PNT{30, 40});
            // Length 7 cuts the trailing spaces, which is why ops[4].text is "On Line".
            xvt_dwin_draw_text(w, 10, 20, "On Line  ", 7);
        };
        WINDOW w = NewDoc(doc);
        // This first Flush delivers the window's own early events, and clearing afterwards leaves
        // only what the invalidations cause.
        kitdrv::Flush();
        kithl::ClearDrawing();
        doc.events.clear();
        RCT area = Rect(0, 0, 30, 60);
        xvt_dwin_invalidate_rect(w, &area);
        RCT more = Rect(20, 50, 40, 90);
        // Rect takes top, left, bottom, right; the two areas merge into one update whose rect
        // reaches bottom 40 and right 90.
        xvt_dwin_invalidate_rect(w, &more);
        kitdrv::Flush();
        ASSERT_EQ(doc.Count(E_UPDATE), 1);   // merged
        EVENT up = doc.Of(E_UPDATE)[0];
        EXPECT_EQ(up.v.update.rct.bottom, 40);
        EXPECT_EQ(up.v.update.rct.right, 90);
        auto& ops = kithl::Drawing();
        // There are five ops (clear, rect, two lines, text) because set_pos adds none.
        ASSERT_EQ(ops.size(), 5u);
        EXPECT_EQ(ops[0].kind, kithl::DrawOp::Clear);
        EXPECT_EQ(ops[0].color, COLOR_LTGRAY);
        EXPECT_EQ(ops[1].kind, kithl::DrawOp::Rect);
        EXPECT_EQ(ops[1].rect.right, 46);
        EXPECT_EQ(ops[1].tools.brush.color, COLOR_BLUE);
        EXPECT_EQ(ops[2].kind, kithl::DrawOp::Line);
        EXPECT_EQ(ops[2].from.h, 1);
        EXPECT_EQ(ops[2].to.h, 30);
        EXPECT_EQ(ops[3].from.h, 30);
        EXPECT_EQ(ops[3].to.v, 40);
        EXPECT_EQ(ops[4].kind, kithl::DrawOp::Text);
        EXPECT_EQ(ops[4].text, "On Line");
        EXPECT_EQ(ops[4].tools.fore_color, COLOR_GREEN);
        for (auto& op : ops) {
            // Everything drawn inside the update is clipped to the merged area.
            EXPECT_TRUE(op.clipped);
            EXPECT_EQ(op.clip.right, 90);
        }
        // Outside an update nothing is clipped; a hidden window gets no update.
        kithl::ClearDrawing();
        xvt_dwin_clear(w, COLOR_WHITE);
        // A clear made outside any update is recorded unclipped.
        EXPECT_FALSE(kithl::Drawing().back().clipped);
        xvt_vobj_set_visible(w, FALSE);
        doc.events.clear();
        // nullptr invalidates the whole window, but a hidden window gets no update at Flush;
        // showing it again brings one.
        xvt_dwin_invalidate_rect(w, nullptr);
        kitdrv::Flush();
        EXPECT_EQ(doc.Count(E_UPDATE), 0);
        xvt_vobj_set_visible(w, TRUE);
        kitdrv::Flush();
        EXPECT_EQ(doc.Count(E_UPDATE), 1);
    });
}

// Without RunApp's step nothing destroys the task window, yet xvt_app_create still returns, having
// delivered one E_CREATE and one E_DESTROY.
TEST(KitHeadless, WithoutResetTheKitStillNeverWaits) {
    // A program run headless without the driver: the loop ends by itself.
    kitdrv::Reset();
    kitdrv::EndByExit(false);
    xvt_res_set_table(ClientResources());
    TaskRecorder() = Recorder{};
    TaskRecorder().hook = [](WINDOW, EVENT* ev) {
        if (ev->type == E_CREATE) {
            // The dialog's recorder lives only until the modal create returns.
            Recorder* r = new Recorder;
            xvt_dlg_create_res(W_MODAL, res::AboutBox, 0, RecordingHandler, r);
            delete r;
        }
    };
    xvt_app_create(1, Argv(), 0, TaskHandler, Config());
    EXPECT_EQ(TaskRecorder().Count(E_CREATE), 1);
    EXPECT_EQ(TaskRecorder().Count(E_DESTROY), 1);
    // The driver holds exactly one report after this run.
    ASSERT_EQ(kitdrv::Reports().size(), 1u);
}

// After a run ends kitdrv::TaskWindow is NULL_WIN, and a second RunApp can still create a task
// window and documents.
TEST(KitHeadless, TheApplicationCanRunAgainAfterItEnded) {
    RunApp([] { EXPECT_NE(TaskWin(), NULL_WIN); });
    WINDOW first = kitdrv::TaskWindow();
    EXPECT_EQ(first, NULL_WIN);
    RunApp([] {
        Recorder doc;
        EXPECT_NE(NewDoc(doc), NULL_WIN);
    });
}
