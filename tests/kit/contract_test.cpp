// The behaviour every backend of the kit keeps. This file is built once per
// backend: against the headless one, and against Motif under Xvfb.
#include "kittestapp.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

using namespace kittest;

namespace {

// Kit timers in these tests fire every 40 ms; real waits stay short.
constexpr long kTick = 40;

// Counts how many times the timer with this id has fired so far, by scanning every event the
// recorder kept; each matching E_TIMER adds one because the comparison turns into 0 or 1.
int TimerEvents(const Recorder& r, long id) {
    int n = 0;
    for (auto& e : r.events)
        n += e.type == E_TIMER && e.v.timer.id == id;
    return n;
}

// Edges are compared inclusively, so a rect covers an equal rect; the checks only need the updated
// area to include the invalidated one, which still holds if a backend repaints more.
bool Covers(const RCT& outer, const RCT& inner) {
    return outer.top <= inner.top && outer.left <= inner.left && outer.bottom >= inner.bottom &&
           outer.right >= inner.right;
}

} // namespace

// ---------------------------------------------------------------- creation and geometry

TEST(KitContract, CreateDeliversCreateInsideTheCallWithTheClientSize) {
    RunApp([] {
        Recorder doc;
        // inCall stays true only until xvt_win_create returns, so the hook copies true into
        // seenInside only when E_CREATE arrives during the call itself.
        bool inCall = true;
        bool seenInside = false;
        doc.hook = [&](WINDOW, EVENT* ev) {
            if (ev->type == E_CREATE)
                seenInside = inCall;
        };
        // Rect takes top, left, bottom, right: this frame is 340 - 100 = 240 tall and 520 - 120 =
        // 400 wide, which is the client size E_CREATE must already report.
        RCT r = Rect(100, 120, 340, 520);
        WINDOW w = xvt_win_create(W_DOC, &r, "Doc", 0, ScreenWin(), WSF_SIZE, 0,
                                  RecordingHandler, &doc);
        inCall = false;
        ASSERT_NE(w, NULL_WIN);
        // Checked first so that reading events[0] below never indexes an empty vector.
        ASSERT_FALSE(doc.events.empty());
        EXPECT_EQ(doc.events[0].type, E_CREATE);
        EXPECT_EQ(doc.Count(E_CREATE), 1);
        EXPECT_TRUE(seenInside);
        EXPECT_EQ(doc.clientAtCreate.top, 0);
        EXPECT_EQ(doc.clientAtCreate.left, 0);
        EXPECT_EQ(doc.clientAtCreate.bottom, 240);
        EXPECT_EQ(doc.clientAtCreate.right, 400);

        Recorder pane;
        RCT pr = Rect(10, 20, 60, 220);
        // A child's rect is relative to its parent: 60 - 10 = 50 tall and 220 - 20 = 200 wide, so
        // the pane's client size at create is 50 by 200.
        WINDOW p = xvt_win_create(W_CHILD, &pr, "", 0, w, 0x800, 0, RecordingHandler, &pane);
        ASSERT_NE(p, NULL_WIN);
        EXPECT_EQ(pane.Count(E_CREATE), 1);
        EXPECT_EQ(pane.clientAtCreate.bottom, 50);
        EXPECT_EQ(pane.clientAtCreate.right, 200);
        // 0x800: created hidden; the program shows it.
        EXPECT_FALSE(kitdrv::IsVisible(p));
        // Showing the hidden pane must make it visible and leave its parent visible.
        xvt_vobj_set_visible(p, TRUE);
        EXPECT_TRUE(kitdrv::IsVisible(p));
        EXPECT_TRUE(kitdrv::IsVisible(w));
        EXPECT_EQ(xvt_vobj_get_type(w), W_DOC);
        EXPECT_EQ(xvt_vobj_get_type(p), W_CHILD);
    });
}

TEST(KitContract, AMoveSendsOneSizeWithTheNewClientSize) {
    RunApp([] {
        Recorder doc;
        WINDOW w = NewDoc(doc);
        // Pending events from the creation are delivered and then dropped, so only what the move
        // sends is counted.
        kitdrv::Flush();
        doc.events.clear();
        RCT r = Rect(150, 160, 450, 660);
        xvt_vobj_move(w, &r);
        // Asserted before any Flush: the single E_SIZE is delivered inside xvt_vobj_move itself.
        ASSERT_EQ(doc.Count(E_SIZE), 1);
        kitdrv::Flush();
        // A flush and one timer tick give a late or duplicate E_SIZE the chance to show up; the
        // count must still be one.
        kitdrv::Advance(kTick);
        EXPECT_EQ(doc.Count(E_SIZE), 1);
        EVENT e = doc.Of(E_SIZE)[0];
        // The new frame is 660 - 160 = 500 wide and 450 - 150 = 300 tall, and both the event and
        // the client rect must carry those values.
        EXPECT_EQ(e.v.size.width, 500);
        EXPECT_EQ(e.v.size.height, 300);
        RCT c;
        xvt_vobj_get_client_rect(w, &c);
        EXPECT_EQ(c.right, 500);
        EXPECT_EQ(c.bottom, 300);
        RCT o;
        xvt_vobj_get_outer_rect(w, &o);
        // Without a menu bar the outer rect keeps the left and bottom edges that were passed to
        // the move.
        EXPECT_EQ(o.left, 160);
        EXPECT_EQ(o.bottom, 450);

        // The same size again is still one E_SIZE per move.
        doc.events.clear();
        // Moving to the rect the window already has must still send exactly one E_SIZE, not zero.
        xvt_vobj_move(w, &r);
        kitdrv::Flush();
        EXPECT_EQ(doc.Count(E_SIZE), 1);
    });
}

TEST(KitContract, OuterRectOfAWindowWithAMenuBarHoldsTheBar) {
    RunApp([] {
        Recorder doc;
        // The extra argument to NewDoc gives this window a menu bar, and the height check below
        // depends on that.
        WINDOW w = NewDoc(doc, Rect(200, 100, 400, 500), 1031);
        RCT o, c;
        xvt_vobj_get_outer_rect(w, &o);
        xvt_vobj_get_client_rect(w, &c);
        long bar = xvt_vobj_get_attr(NULL_WIN, ATTR_MENU_HEIGHT);
        EXPECT_GT(bar, 0);
        // The outer height is the client height plus the bar height taken from ATTR_MENU_HEIGHT;
        // the bar adds no width, so both widths must be equal.
        EXPECT_EQ(o.bottom - o.top, c.bottom + bar);
        EXPECT_EQ(o.right - o.left, c.right);
    });
}

TEST(KitContract, InvalidateLeadsToUpdateOfThatArea) {
    RunApp([] {
        Recorder doc;
        WINDOW w = NewDoc(doc);
        Recorder pane;
        RCT pr = Rect(100, 100, 180, 280);
        WINDOW p = xvt_win_create(W_CHILD, &pr, "", 0, w, 0, 0, RecordingHandler, &pane);
        // Creation events and any first paints are flushed and then cleared, so the updates
        // checked below come only from the invalidations.
        kitdrv::Flush();
        doc.events.clear();
        pane.events.clear();

        RCT r = Rect(10, 20, 40, 90);
        xvt_dwin_invalidate_rect(w, &r);
        kitdrv::Flush();
        auto ups = doc.Of(E_UPDATE);
        // The backend may split or merge repaints, so at least one E_UPDATE is required and any
        // one of them may be the update that covers the area.
        ASSERT_GE(ups.size(), 1u);
        bool covered = false;
        for (auto& e : ups)
            covered = covered || Covers(e.v.update.rct, r);
        EXPECT_TRUE(covered);

        // A null rect invalidates the whole client area of the pane.
        xvt_dwin_invalidate_rect(p, nullptr);
        kitdrv::Flush();
        auto pups = pane.Of(E_UPDATE);
        ASSERT_GE(pups.size(), 1u);
        // The pane's client area is 180 - 100 = 80 tall and 280 - 100 = 180 wide, so the last
        // update must cover all of Rect(0, 0, 80, 180).
        EXPECT_TRUE(Covers(pups.back().v.update.rct, Rect(0, 0, 80, 180)));

        // Drawing while updating is allowed and measured with the one font.
        pane.hook = [](WINDOW win, EVENT* ev) {
            if (ev->type != E_UPDATE)
                return;
            // The hook paints the whole pane while handling E_UPDATE: clear, frame, a line that
            // runs past the pane's edge, and text with a non-ASCII byte measured in the window's
            // font.
            RCT all = Rect(0, 0, 80, 180);
            xvt_dwin_clear(win, COLOR_LTGRAY);
            xvt_dwin_draw_rect(win, &all);
            xvt_dwin_draw_set_pos(win, PNT{0, 0});
            xvt_dwin_draw_line(win, PNT{100, 50});
            xvt_dwin_draw_text(win, 4, 20, "Temp \xB0" "C", -1);
        };
        // No expectation follows this flush; the test passes as long as the drawing calls inside
        // the update run through without failing.
        xvt_dwin_invalidate_rect(p, nullptr);
        kitdrv::Flush();
    });
}

TEST(KitContract, FontIsMeasuredInWholeCharacters) {
    RunApp([] {
        Recorder doc;
        WINDOW w = NewDoc(doc);
        int leading = -1, ascent = -1, descent = -1;
        // Each value starts at -1, so a value the call leaves unset fails the checks that follow.
        xvt_dwin_get_font_metrics(w, &leading, &ascent, &descent);
        EXPECT_GE(leading, 0);
        EXPECT_GT(ascent, 0);
        EXPECT_GT(descent, 0);
        int x = xvt_dwin_get_text_width(w, "X", -1);
        EXPECT_GT(x, 0);
        // Widths are whole multiples of one character: four X's measure exactly four times one X.
        EXPECT_EQ(xvt_dwin_get_text_width(w, "XXXX", -1), 4 * x);
        // A length of 4 measures only the first four bytes, so the trailing Y's are ignored.
        EXPECT_EQ(xvt_dwin_get_text_width(w, "XXXXYYYY", 4), 4 * x);
        // The font returned here is set back on the window and then destroyed by the caller; the
        // test expects that order to run without error.
        FONT_ID f = xvt_dwin_get_font(w);
        xvt_dwin_set_font(w, f);
        xvt_font_destroy(f);
    });
}

// ---------------------------------------------------------------- timers

TEST(KitContract, TimersRepeatUntilDestroyed) {
    RunApp([] {
        Recorder& task = TaskRecorder();
        // Timers sent to the task window are recorded by the shared task recorder, which
        // TimerEvents scans.
        long id = xvt_timer_create(TaskWin(), kTick);
        ASSERT_NE(id, XVT_TIMER_ERROR);
        // 5 * 40 + 20 = 220 ms is five and a half ticks; accepting 3 to 6 events leaves room for
        // real delays when running under Xvfb.
        kitdrv::Advance(5 * kTick + kTick / 2);
        int n = TimerEvents(task, id);
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 6);
        // Events recorded up to the destroy are the baseline, and three more ticks must add none.
        xvt_timer_destroy(id);
        int before = TimerEvents(task, id);
        kitdrv::Advance(3 * kTick);
        EXPECT_EQ(TimerEvents(task, id), before);
        xvt_timer_destroy(id);   // twice is harmless
    });
}

TEST(KitContract, FlushDeliversWithoutLettingTimePass) {
    RunApp([] {
        Recorder& task = TaskRecorder();
        // A 1 ms timer would fire at once if Flush let any time pass.
        long id = xvt_timer_create(TaskWin(), 1);
        // Two flushes in a row deliver whatever is pending but must not advance the clock, so the
        // timer count stays at zero.
        kitdrv::Flush();
        kitdrv::Flush();
        EXPECT_EQ(TimerEvents(task, id), 0);
        // Only Advance moves time; 20 ms is enough for the 1 ms timer to fire at least once.
        kitdrv::Advance(20);
        EXPECT_GE(TimerEvents(task, id), 1);
        xvt_timer_destroy(id);
    });
}

TEST(KitContract, TimersStopWithTheirWindow) {
    RunApp([] {
        Recorder doc;
        WINDOW w = NewDoc(doc);
        // The timer belongs to the document window, so its events go to that window's recorder.
        long id = xvt_timer_create(w, kTick);
        // Two and a half ticks give the timer at least one event before its window is destroyed.
        kitdrv::Advance(2 * kTick + kTick / 2);
        EXPECT_GE(TimerEvents(doc, id), 1);
        // Destroying the window must stop its timer without an explicit xvt_timer_destroy; the
        // count taken afterwards must not grow.
        xvt_vobj_destroy(w);
        int before = TimerEvents(doc, id);
        kitdrv::Advance(3 * kTick);
        EXPECT_EQ(TimerEvents(doc, id), before);
    });
}

TEST(KitContract, TimersKeepFiringInsideAModalDialog) {
    RunApp([] {
        Recorder& task = TaskRecorder();
        long id = xvt_timer_create(TaskWin(), kTick);
        Recorder dlg;
        int inside = -1;
        // The script runs while the modal dialog is up, so time advanced inside it passes during
        // the dialog's own event loop.
        RunDialog(res::SelectServer, dlg, [&](WINDOW d) {
            int before = TimerEvents(task, id);
            // 4.5 ticks within the dialog must deliver at least two task timer events, so timers
            // are not paused by the modal loop.
            kitdrv::Advance(4 * kTick + kTick / 2);
            inside = TimerEvents(task, id) - before;
            xvt_vobj_destroy(d);
        });
        EXPECT_GE(inside, 2);
        // The script destroys the dialog itself, so the kit has nothing to report about a dialog
        // left open.
        EXPECT_TRUE(kitdrv::Reports().empty());
        xvt_timer_destroy(id);
    });
}

TEST(KitContract, TimersKeepFiringInsideAMessageBox) {
    RunApp([] {
        Recorder& task = TaskRecorder();
        long id = xvt_timer_create(TaskWin(), kTick);
        int inside = -1;
        // The callback registered with the answer runs while the note is on screen, and the time
        // it advances passes inside the message box.
        kitdrv::AnswerBox(0, [&] {
            int before = TimerEvents(task, id);
            kitdrv::Advance(4 * kTick + kTick / 2);
            inside = TimerEvents(task, id) - before;
        });
        // Posting the note takes the queued answer and runs the callback before the call returns,
        // so inside is set by the time the check below runs.
        xvt_dm_post_note("Waiting for %d seconds", 3);
        EXPECT_GE(inside, 2);
        xvt_timer_destroy(id);
    });
}

// ---------------------------------------------------------------- menus

TEST(KitContract, MenuItemsEnableRetitleAndSendCommands) {
    RunApp([] {
        Recorder doc;
        // The same menu argument as in the menu bar test gives this window the menu whose tags are
        // checked below.
        WINDOW w = NewDoc(doc, Rect(100, 100, 400, 600), 1031);
        EXPECT_TRUE(kitdrv::HasMenuItem(w, 1033));
        EXPECT_TRUE(kitdrv::MenuEnabled(w, 1033));
        EXPECT_FALSE(kitdrv::MenuEnabled(w, 1035));
        EXPECT_EQ(kitdrv::MenuTitle(w, 1036), "Shutdown Server Now...");

        // A command on a disabled item is dropped, so the handler sees no E_COMMAND.
        kitdrv::Command(w, 1035);   // disabled: nothing
        EXPECT_EQ(doc.Count(E_COMMAND), 0);

        // Enabling and retitling take effect in what the menu shows once xvt_menu_update has run,
        // and the checks read that shown state.
        xvt_menu_set_item_enabled(w, 1035, TRUE);
        xvt_menu_set_item_title(w, 1036, "Cancel Server Shutdown");
        xvt_menu_update(w);
        EXPECT_TRUE(kitdrv::MenuEnabled(w, 1035));
        EXPECT_EQ(kitdrv::MenuTitle(w, 1036), "Cancel Server Shutdown");

        // The now enabled item delivers one E_COMMAND whose tag is the item's tag.
        kitdrv::Command(w, 1035);
        kitdrv::Flush();
        auto cmds = doc.Of(E_COMMAND);
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0].v.cmd.tag, 1035);

        xvt_menu_set_item_enabled(w, 1033, FALSE);
        xvt_menu_update(w);
        EXPECT_FALSE(kitdrv::MenuEnabled(w, 1033));
        // Unknown tags are ignored.
        xvt_menu_set_item_enabled(w, 4242, TRUE);
        xvt_menu_set_item_title(w, 4242, "nothing");
        EXPECT_FALSE(kitdrv::HasMenuItem(w, 4242));
    });
}

// ---------------------------------------------------------------- controls

TEST(KitContract, ProgrammaticChangesRaiseNoControlEvent) {
    RunApp([] {
        Recorder dlg;
        // Every change below is made by the program rather than by the user, and none of them may
        // raise E_CONTROL.
        RunDialog(res::Users, dlg, [&](WINDOW d) {
            WINDOW list = xvt_win_get_ctl(d, 6);
            WINDOW name = xvt_win_get_ctl(d, 7);
            WINDOW box = xvt_win_get_ctl(d, 11);
            WINDOW combo = xvt_win_get_ctl(d, 20);
            // Events from opening the dialog are cleared, so the count below covers only the
            // programmatic changes.
            dlg.events.clear();
            xvt_vobj_set_title(name, "John Smith");
            xvt_ctl_set_text_sel(name, 0, 4);
            xvt_ctl_set_checked(box, TRUE);
            xvt_list_add(list, -1, "alice");
            xvt_list_add(list, -1, "bob");
            xvt_list_set_sel(list, 1, TRUE);
            xvt_list_rem(list, 0);
            xvt_list_add(combo, -1, "none");
            xvt_list_set_sel(combo, 0, TRUE);
            xvt_vobj_set_enabled(box, FALSE);
            xvt_vobj_set_enabled(box, TRUE);
            xvt_scr_set_focus_vobj(name);
            xvt_list_clear(list);
            kitdrv::Flush();
            EXPECT_EQ(dlg.Count(E_CONTROL), 0);
            xvt_vobj_destroy(d);
        });
        Recorder ports;
        RunDialog(res::UpsComm, ports, [&](WINDOW d) {
            // The two radio buttons form one group; checking one of them clears the other.
            WINDOW group[2] = {xvt_win_get_ctl(d, 5), xvt_win_get_ctl(d, 6)};
            ports.events.clear();
            // Checking the second button by program sends no event and flips the shown state of
            // both buttons.
            xvt_ctl_check_radio_button(group[1], group, 2);
            xvt_vobj_set_title(xvt_win_get_ctl(d, 8), "/dev/ttyS0");
            kitdrv::Flush();
            EXPECT_EQ(ports.Count(E_CONTROL), 0);
            EXPECT_TRUE(kitdrv::Checked(group[1]));
            EXPECT_FALSE(kitdrv::Checked(group[0]));
            // Checking the first button moves the mark back, so the group keeps exactly one
            // checked button each time.
            xvt_ctl_check_radio_button(group[0], group, 2);
            EXPECT_TRUE(kitdrv::Checked(group[0]));
            EXPECT_FALSE(kitdrv::Checked(group[1]));
            xvt_vobj_destroy(d);
        });
    });
}

TEST(KitContract, CheckBoxesAndRadioButtonsChangeOnlyWhenTheProgramSetsThem) {
    RunApp([] {
        Recorder dlg;
        RunDialog(res::Users, dlg, [&](WINDOW d) {
            WINDOW box = xvt_win_get_ctl(d, 11);
            // The type check guards the premise: control 11 of this dialog must be a check box.
            ASSERT_EQ(xvt_vobj_get_type(box), WC_CHECKBOX);
            // A user click sends one E_CONTROL naming the box and its type, but it does not toggle
            // the box.
            kitdrv::Click(box);
            kitdrv::Flush();
            EXPECT_EQ(dlg.Controls(11), 1);
            auto ev = dlg.Of(E_CONTROL).back();
            EXPECT_EQ(ev.v.ctl.ci.win, box);
            EXPECT_EQ(ev.v.ctl.ci.type, WC_CHECKBOX);
            // Both the program's view and the shown state stay unchecked after the click; only
            // xvt_ctl_set_checked changes them.
            EXPECT_FALSE(xvt_ctl_is_checked(box));
            EXPECT_FALSE(kitdrv::Checked(box));
            // Once the program has checked the box, a further click leaves it checked and sends
            // the second control event.
            xvt_ctl_set_checked(box, TRUE);
            kitdrv::Click(box);
            kitdrv::Flush();
            EXPECT_EQ(dlg.Controls(11), 2);
            EXPECT_TRUE(xvt_ctl_is_checked(box));
            EXPECT_TRUE(kitdrv::Checked(box));
            xvt_vobj_destroy(d);
        });
        Recorder ports;
        RunDialog(res::UpsComm, ports, [&](WINDOW d) {
            WINDOW smart = xvt_win_get_ctl(d, 6);
            // A radio button behaves the same way: a click reports an event but leaves the button
            // unchecked.
            kitdrv::Click(smart);
            kitdrv::Flush();
            EXPECT_EQ(ports.Controls(6), 1);
            EXPECT_FALSE(xvt_ctl_is_checked(smart));
            EXPECT_FALSE(kitdrv::Checked(smart));
            xvt_vobj_destroy(d);
        });
    });
}

TEST(KitContract, PushButtonsReportClicksOnlyWhileEnabledAndShown) {
    RunApp([] {
        Recorder dlg;
        RunDialog(res::Users, dlg, [&](WINDOW d) {
            // Control 8 of this dialog is the push button used throughout this test.
            WINDOW add = xvt_win_get_ctl(d, 8);
            kitdrv::Click(add);
            kitdrv::Flush();
            EXPECT_EQ(dlg.Controls(8), 1);
            // A click on the disabled button is dropped before any Flush, so it never becomes an
            // event.
            xvt_vobj_set_enabled(add, FALSE);
            EXPECT_FALSE(kitdrv::IsEnabled(add));
            kitdrv::Click(add);
            xvt_vobj_set_enabled(add, TRUE);
            EXPECT_TRUE(kitdrv::IsEnabled(add));
            // A click on the hidden button is dropped too, so the count stays at the one click
            // made while it was enabled and shown.
            xvt_vobj_set_visible(add, FALSE);
            EXPECT_FALSE(kitdrv::IsVisible(add));
            kitdrv::Click(add);
            kitdrv::Flush();
            EXPECT_EQ(dlg.Controls(8), 1);
            xvt_vobj_set_visible(add, TRUE);
            EXPECT_TRUE(kitdrv::IsVisible(add));
            xvt_vobj_destroy(d);
        });
    });
}

TEST(KitContract, EditFieldsReportEveryChangeAndFocusChanges) {
    RunApp([] {
        Recorder dlg;
        RunDialog(res::Users, dlg, [&](WINDOW d) {
            WINDOW name = xvt_win_get_ctl(d, 7);
            WINDOW notice = xvt_win_get_ctl(d, 13);
            dlg.events.clear();
            // Giving the empty edit field focus sends one event with focus_change and active both
            // set.
            kitdrv::Focus(name);
            kitdrv::Flush();
            auto f = dlg.Of(E_CONTROL);
            ASSERT_EQ(f.size(), 1u);
            EXPECT_EQ(f[0].v.ctl.id, 7);
            EXPECT_TRUE(f[0].v.ctl.ci.focus_change);
            EXPECT_TRUE(f[0].v.ctl.ci.active);

            dlg.events.clear();
            // Typing sends one E_CONTROL per character, so "Bob" makes three events, none of them
            // a focus change.
            kitdrv::Type(name, "Bob");
            kitdrv::Flush();
            auto typed = dlg.Of(E_CONTROL);
            ASSERT_EQ(typed.size(), 3u);
            for (auto& e : typed) {
                EXPECT_EQ(e.v.ctl.id, 7);
                EXPECT_FALSE(e.v.ctl.ci.focus_change);
                EXPECT_EQ(e.v.ctl.ci.type, WC_EDIT);
            }
            // The program's title and the shown text must agree after typing.
            char buf[64];
            EXPECT_STREQ(xvt_vobj_get_title(name, buf, sizeof buf), "Bob");
            EXPECT_EQ(kitdrv::Shown(name), "Bob");

            dlg.events.clear();
            // One backspace is one change and one event, and it removes the last character.
            kitdrv::Backspace(name, 1);
            kitdrv::Flush();
            EXPECT_EQ(dlg.Controls(7), 1);
            EXPECT_STREQ(xvt_vobj_get_title(name, buf, sizeof buf), "Bo");

            dlg.events.clear();
            // Moving focus sends two events in order: the field losing focus first, with active
            // false, then the field gaining it.
            kitdrv::Focus(notice);
            kitdrv::Flush();
            auto moved = dlg.Of(E_CONTROL);
            ASSERT_EQ(moved.size(), 2u);
            EXPECT_EQ(moved[0].v.ctl.id, 7);
            EXPECT_TRUE(moved[0].v.ctl.ci.focus_change);
            EXPECT_FALSE(moved[0].v.ctl.ci.active);
            EXPECT_EQ(moved[1].v.ctl.id, 13);
            EXPECT_TRUE(moved[1].v.ctl.ci.focus_change);
            EXPECT_TRUE(moved[1].v.ctl.ci.active);

            // The program puts text and caret where it wants them, silently.
            dlg.events.clear();
            // Setting the title and placing the caret at 5, the end of "Bobby", sends nothing; the
            // typed "!" goes in at the caret and makes the only event.
            xvt_vobj_set_title(name, "Bobby");
            xvt_ctl_set_text_sel(name, 5, 5);
            kitdrv::Type(name, "!");
            EXPECT_STREQ(xvt_vobj_get_title(name, buf, sizeof buf), "Bobby!");
            EXPECT_EQ(dlg.Controls(7), 1);
            xvt_vobj_destroy(d);
        });
    });
}

TEST(KitContract, PasswordFieldShowsStarsAndKeepsTheText) {
    RunApp([] {
        Recorder dlg;
        RunDialog(res::GetPassword, dlg, [&](WINDOW d) {
            WINDOW pw = xvt_win_get_ctl(d, 3);
            // The program's text stays as given while the field shows one star per byte: six
            // characters, six stars.
            xvt_vobj_set_title(pw, "secret");
            EXPECT_EQ(kitdrv::Shown(pw), "******");
            char buf[64];
            EXPECT_STREQ(xvt_vobj_get_title(pw, buf, sizeof buf), "secret");
            kitdrv::Type(pw, "x!");
            kitdrv::Flush();
            // Two typed characters are two events; the text becomes eight characters and so shows
            // eight stars.
            EXPECT_EQ(dlg.Controls(3), 2);
            EXPECT_STREQ(xvt_vobj_get_title(pw, buf, sizeof buf), "secretx!");
            EXPECT_EQ(kitdrv::Shown(pw), "********");
            xvt_vobj_destroy(d);
        });
    });
}

TEST(KitContract, ListsAreUnsortedSingleSelectAndReportDoubleClicks) {
    RunApp([] {
        Recorder dlg;
        RunDialog(res::SelectServer, dlg, [&](WINDOW d) {
            WINDOW list = xvt_win_get_ctl(d, 3);
            // The type check guards the premise that control 3 is a plain list box.
            ASSERT_EQ(xvt_vobj_get_type(list), WC_LISTBOX);
            // Index -1 appends and index 1 inserts before the current second entry, so the order
            // becomes zeta, beta, alpha, mu and nothing is sorted.
            EXPECT_TRUE(xvt_list_add(list, -1, "zeta"));
            EXPECT_TRUE(xvt_list_add(list, -1, "alpha"));
            EXPECT_TRUE(xvt_list_add(list, -1, "mu"));
            EXPECT_TRUE(xvt_list_add(list, 1, "beta"));
            ASSERT_EQ(xvt_list_count_all(list), 4);
            EXPECT_EQ(kitdrv::ListItem(list, 0), "zeta");
            EXPECT_EQ(kitdrv::ListItem(list, 1), "beta");
            EXPECT_EQ(kitdrv::ListItem(list, 3), "mu");
            EXPECT_EQ(kitdrv::ShownCount(list), 4);
            // A new list has no selection: the index is -1 and the first-selected query returns
            // null.
            EXPECT_EQ(xvt_list_get_sel_index(list), -1);
            char buf[64];
            EXPECT_EQ(xvt_list_get_first_sel(list, buf, sizeof buf), nullptr);

            EXPECT_TRUE(xvt_list_set_sel(list, 2, TRUE));
            // Selecting a second entry moves the single selection instead of adding to it, so only
            // index 3 stays selected.
            EXPECT_TRUE(xvt_list_set_sel(list, 3, TRUE));   // moves the selection
            EXPECT_EQ(xvt_list_get_sel_index(list), 3);
            EXPECT_EQ(kitdrv::ShownSelection(list), 3);
            EXPECT_STREQ(xvt_list_get_first_sel(list, buf, sizeof buf), "mu");
            // A buffer of 3 bytes holds exactly the two characters of "mu" and the terminator.
            char small[3];
            EXPECT_STREQ(xvt_list_get_first_sel(list, small, sizeof small), "mu");

            // Removing entry 0 shifts every later entry down by one, so the selection on index 3
            // follows "mu" to index 2.
            EXPECT_TRUE(xvt_list_rem(list, 0));
            EXPECT_EQ(xvt_list_get_sel_index(list), 2);
            EXPECT_STREQ(xvt_list_get_first_sel(list, buf, sizeof buf), "mu");
            // Out-of-range removal or selection returns false and changes nothing.
            EXPECT_FALSE(xvt_list_rem(list, 7));
            EXPECT_FALSE(xvt_list_set_sel(list, 9, TRUE));

            dlg.events.clear();
            // A single user click sends one event without dbl_click and moves the selection to the
            // clicked entry.
            kitdrv::ListClick(list, 0);
            kitdrv::Flush();
            auto c = dlg.Of(E_CONTROL);
            ASSERT_EQ(c.size(), 1u);
            EXPECT_EQ(c[0].v.ctl.id, 3);
            EXPECT_FALSE(c[0].v.ctl.ci.dbl_click);
            EXPECT_EQ(xvt_list_get_sel_index(list), 0);
            EXPECT_EQ(kitdrv::ShownSelection(list), 0);

            dlg.events.clear();
            // A double click sends two events: a plain click first, then one with dbl_click set,
            // and it selects the entry.
            kitdrv::ListDoubleClick(list, 1);
            kitdrv::Flush();
            c = dlg.Of(E_CONTROL);
            ASSERT_EQ(c.size(), 2u);
            EXPECT_FALSE(c[0].v.ctl.ci.dbl_click);
            EXPECT_TRUE(c[1].v.ctl.ci.dbl_click);
            EXPECT_EQ(xvt_list_get_sel_index(list), 1);

            // Deselecting the only selected entry leaves no selection, so the index returns to -1.
            EXPECT_TRUE(xvt_list_set_sel(list, 1, FALSE));
            EXPECT_EQ(xvt_list_get_sel_index(list), -1);
            // Clearing empties both the list's content and what it shows.
            EXPECT_TRUE(xvt_list_clear(list));
            EXPECT_EQ(xvt_list_count_all(list), 0);
            EXPECT_EQ(kitdrv::ShownCount(list), 0);
            xvt_vobj_destroy(d);
        });
    });
}

TEST(KitContract, EntriesAddedAtTheEndKeepWhatIsShownAndSelected) {
    RunApp([] {
        Recorder dlg;
        RunDialog(res::EventLog, dlg, [&](WINDOW d) {
            WINDOW list = xvt_win_get_ctl(d, 4);
            // The first entry is selected before 299 more are appended, so 300 entries end up
            // shown.
            EXPECT_TRUE(xvt_list_add(list, -1, "first"));
            EXPECT_TRUE(xvt_list_set_sel(list, 0, TRUE));
            for (int i = 1; i < 300; ++i)
                EXPECT_TRUE(xvt_list_add(list, -1, ("row " + std::to_string(i)).c_str()));
            EXPECT_EQ(kitdrv::ShownCount(list), 300);
            // Appending at the end keeps the shown selection on the first entry.
            EXPECT_EQ(kitdrv::ShownSelection(list), 0);
            // Inserting at index 0 is not at the end, and the shown selection shifts with its
            // entry from 0 to 1.
            EXPECT_TRUE(xvt_list_add(list, 0, "new first"));   // not at the end
            EXPECT_EQ(kitdrv::ShownCount(list), 301);
            EXPECT_EQ(kitdrv::ShownSelection(list), 1);
            // With 301 entries, index 301 is one past the last, so this insert appends just like
            // -1.
            EXPECT_TRUE(xvt_list_add(list, 301, "last"));      // the end, by index
            EXPECT_EQ(kitdrv::ShownCount(list), 302);
            EXPECT_EQ(kitdrv::ListItem(list, 301), "last");
            EXPECT_TRUE(xvt_list_set_sel(list, 301, TRUE));
            EXPECT_EQ(kitdrv::ShownSelection(list), 301);
            xvt_vobj_destroy(d);
        });
        // The same recorder is reused for a second dialog; the checks here read only what the
        // combo shows.
        RunDialog(res::ScreenChar, dlg, [&](WINDOW d) {
            WINDOW combo = xvt_win_get_ctl(d, 5);
            EXPECT_TRUE(xvt_list_add(combo, -1, "Celsius"));
            EXPECT_TRUE(xvt_list_set_sel(combo, 0, TRUE));
            // Appending after a selection keeps the combo showing its selected entry and its text.
            EXPECT_TRUE(xvt_list_add(combo, -1, "Fahrenheit"));
            EXPECT_EQ(kitdrv::ShownCount(combo), 2);
            EXPECT_EQ(kitdrv::ShownSelection(combo), 0);
            EXPECT_EQ(kitdrv::Shown(combo), "Celsius");
            xvt_vobj_destroy(d);
        });
    });
}

TEST(KitContract, DropDownListsShowTheSelectedEntry) {
    RunApp([] {
        Recorder dlg;
        RunDialog(res::ScreenChar, dlg, [&](WINDOW d) {
            WINDOW units = xvt_win_get_ctl(d, 5);
            // The type check guards the premise that control 5 is a drop-down list button.
            ASSERT_EQ(xvt_vobj_get_type(units), WC_LISTBUTTON);
            xvt_list_add(units, -1, "Celsius");
            xvt_list_add(units, -1, "Fahrenheit");
            // The title of a list button is the text of its selected entry.
            xvt_list_set_sel(units, 1, TRUE);
            char buf[32];
            EXPECT_STREQ(xvt_vobj_get_title(units, buf, sizeof buf), "Fahrenheit");
            EXPECT_EQ(kitdrv::ShownSelection(units), 1);
            dlg.events.clear();
            // A user click on entry 0 sends one control event and moves the selection there.
            kitdrv::ListClick(units, 0);
            kitdrv::Flush();
            EXPECT_EQ(dlg.Controls(5), 1);
            EXPECT_EQ(xvt_list_get_sel_index(units), 0);
            EXPECT_STREQ(xvt_list_get_first_sel(units, buf, sizeof buf), "Celsius");
            xvt_vobj_destroy(d);
        });
        Recorder ports;
        RunDialog(res::UpsComm, ports, [&](WINDOW d) {
            WINDOW port = xvt_win_get_ctl(d, 8);
            // Control 8 is an editable combo: its title is free text that need not be one of its
            // entries.
            ASSERT_EQ(xvt_vobj_get_type(port), WC_LISTEDIT);
            xvt_list_add(port, -1, "/dev/ttyS0");
            xvt_list_add(port, -1, "/dev/ttyS1");
            // The title is set to text that is not in the list and is read back unchanged.
            xvt_vobj_set_title(port, "/dev/ttyUSB0");
            char buf[32];
            EXPECT_STREQ(xvt_vobj_get_title(port, buf, sizeof buf), "/dev/ttyUSB0");
            ports.events.clear();
            // Typing appends at the end of the text and sends one event per character.
            kitdrv::Type(port, "1");
            kitdrv::Flush();
            EXPECT_EQ(ports.Controls(8), 1);
            EXPECT_STREQ(xvt_vobj_get_title(port, buf, sizeof buf), "/dev/ttyUSB01");
            // Choosing an entry from the list replaces the typed text with that entry.
            kitdrv::ListClick(port, 1);
            kitdrv::Flush();
            EXPECT_STREQ(xvt_vobj_get_title(port, buf, sizeof buf), "/dev/ttyS1");
            xvt_vobj_destroy(d);
        });
    });
}

// ---------------------------------------------------------------- titles

TEST(KitContract, TitlesAreBytesWithTrailingBlanksAndTheDegreeSign) {
    RunApp([] {
        // The title ends in two blanks and holds a non-ASCII byte; both must survive creation
        // unchanged.
        const char* title = "Temp \xB0" "C  ";
        Recorder doc;
        RCT r = Rect(100, 100, 200, 300);
        WINDOW w = xvt_win_create(W_DOC, &r, title, 0, ScreenWin(), 0, 0, RecordingHandler, &doc);
        char buf[64];
        EXPECT_STREQ(xvt_vobj_get_title(w, buf, sizeof buf), title);
        char small[5];
        // A 5-byte buffer takes four bytes and the terminator, so the title is cut after "Temp".
        EXPECT_STREQ(xvt_vobj_get_title(w, small, sizeof small), "Temp");

        Recorder dlg;
        RunDialog(res::Gaugel, dlg, [&](WINDOW d) {
            WINDOW unit = xvt_win_get_ctl(d, 29);
            // A static text from the resource table keeps its non-ASCII byte as given.
            EXPECT_STREQ(xvt_vobj_get_title(unit, buf, sizeof buf), "\xB0" "C");
            xvt_vobj_set_title(unit, "\xB0" "F ");
            EXPECT_STREQ(xvt_vobj_get_title(unit, buf, sizeof buf), "\xB0" "F ");
            WINDOW text = xvt_win_get_ctl(d, 19);
            xvt_vobj_set_title(text, "Door \xB0 open   ");
            EXPECT_STREQ(xvt_vobj_get_title(text, buf, sizeof buf), "Door \xB0 open   ");
            EXPECT_EQ(kitdrv::Shown(text), "Door \xB0 open   ");
            // Typing the same non-ASCII byte appends it after the trailing blanks, which stay in
            // place.
            kitdrv::Type(text, "\xB0");
            EXPECT_EQ(kitdrv::Shown(text), "Door \xB0 open   \xB0");
            // A null title is stored as an empty string.
            xvt_vobj_set_title(text, nullptr);
            EXPECT_STREQ(xvt_vobj_get_title(text, buf, sizeof buf), "");
            xvt_vobj_destroy(d);
        });
    });
}

// ---------------------------------------------------------------- null windows and destruction

TEST(KitContract, EveryCallToleratesANullOrDeadWindow) {
    RunApp([] {
        Recorder doc;
        WINDOW dead = NewDoc(doc);
        xvt_vobj_destroy(dead);
        // The loop tries three handles: null, one that was destroyed, and a value the kit never
        // handed out.
        for (WINDOW w : {NULL_WIN, dead, reinterpret_cast<WINDOW>(987654)}) {
            char buf[16] = "x";
            RCT r = Rect(1, 2, 3, 4);
            // For every such handle, getters return an empty value and setters do nothing.
            EXPECT_EQ(xvt_vobj_get_data(w), nullptr);
            xvt_vobj_set_data(w, &doc);
            EXPECT_EQ(xvt_vobj_get_type(w), W_NONE);
            xvt_vobj_move(w, &r);
            xvt_vobj_move(w, nullptr);
            // The rect getters still return the caller's rect, with the fields checked here set to
            // 0.
            EXPECT_EQ(xvt_vobj_get_client_rect(w, &r)->right, 0);
            EXPECT_EQ(xvt_vobj_get_outer_rect(w, &r)->bottom, 0);
            xvt_vobj_set_visible(w, TRUE);
            xvt_vobj_set_enabled(w, FALSE);
            // The title getter returns null rather than the buffer, whose content is then left
            // unchecked.
            EXPECT_EQ(xvt_vobj_get_title(w, buf, sizeof buf), nullptr);
            xvt_vobj_set_title(w, "t");
            xvt_vobj_destroy(w);
            DRAW_CTOOLS t;
            xvt_dwin_get_draw_ctools(w, &t);
            xvt_dwin_set_draw_ctools(w, &t);
            xvt_dwin_set_cpen(w, &t.pen);
            xvt_dwin_set_cbrush(w, &t.brush);
            xvt_dwin_set_fore_color(w, COLOR_RED);
            xvt_dwin_set_back_color(w, COLOR_RED);
            xvt_dwin_clear(w, COLOR_WHITE);
            xvt_dwin_invalidate_rect(w, nullptr);
            xvt_dwin_draw_rect(w, &r);
            xvt_dwin_draw_set_pos(w, PNT{1, 1});
            xvt_dwin_draw_line(w, PNT{2, 2});
            xvt_dwin_draw_text(w, 1, 1, "x", -1);
            // Text width measures 0 for a window that does not exist.
            EXPECT_EQ(xvt_dwin_get_text_width(w, "x", -1), 0);
            int a = 5, b = 5, c = 5;
            xvt_dwin_get_font_metrics(w, &a, &b, &c);
            // All three font metrics are written as 0, so their sum is 0 rather than the starting
            // 15.
            EXPECT_EQ(a + b + c, 0);
            xvt_font_destroy(xvt_dwin_get_font(w));
            xvt_dwin_set_font(w, nullptr);
            // No timer can be created for such a window; the call returns XVT_TIMER_ERROR.
            EXPECT_EQ(xvt_timer_create(w, 10), XVT_TIMER_ERROR);
            xvt_menu_set_item_enabled(w, 1033, TRUE);
            xvt_menu_set_item_title(w, 1033, "x");
            xvt_menu_update(w);
            xvt_scr_set_focus_vobj(w);
            EXPECT_EQ(xvt_win_get_ctl(w, 1), NULL_WIN);
            xvt_ctl_set_text_sel(w, 0, 1);
            EXPECT_FALSE(xvt_ctl_is_checked(w));
            xvt_ctl_set_checked(w, TRUE);
            // The radio group call receives the bad handle as both the button and the only group
            // member.
            xvt_ctl_check_radio_button(w, &w, 1);
            EXPECT_FALSE(xvt_list_add(w, -1, "x"));
            EXPECT_FALSE(xvt_list_rem(w, 0));
            EXPECT_FALSE(xvt_list_clear(w));
            EXPECT_EQ(xvt_list_count_all(w), 0);
            EXPECT_FALSE(xvt_list_set_sel(w, 0, TRUE));
            EXPECT_EQ(xvt_list_get_sel_index(w), -1);
            EXPECT_EQ(xvt_list_get_first_sel(w, buf, sizeof buf), nullptr);
            // A child cannot be created under a null or dead parent.
            EXPECT_EQ(xvt_win_create(W_CHILD, &r, "", 0, w, 0, 0, RecordingHandler, &doc), NULL_WIN);
        }
        // Destroying a timer id that was never created is ignored.
        xvt_timer_destroy(12345);
        // A dialog resource id with no entry in the table yields no window.
        EXPECT_EQ(xvt_dlg_create_res(W_MODAL, 4242, 0, RecordingHandler, nullptr), NULL_WIN);
        // With a null window and a null rect the getter returns null.
        EXPECT_EQ(xvt_vobj_get_client_rect(NULL_WIN, nullptr), nullptr);
    });
}

TEST(KitContract, DestroySendsEDestroyOnceToEachWindowOfTheTree) {
    RunApp([] {
        Recorder doc, pane;
        WINDOW w = NewDoc(doc);
        RCT pr = Rect(10, 10, 50, 100);
        WINDOW p = xvt_win_create(W_CHILD, &pr, "", 0, w, 0, 0, RecordingHandler, &pane);
        doc.hook = [](WINDOW win, EVENT* ev) {
            // Destroying the window again from inside its own E_DESTROY must not send it a second
            // E_DESTROY.
            if (ev->type == E_DESTROY)
                xvt_vobj_destroy(win);   // again, from inside: no second event
        };
        // The first destroy takes the whole tree, the pane included; the second destroy and the
        // pane's destroy find dead windows and do nothing.
        xvt_vobj_destroy(w);
        xvt_vobj_destroy(w);
        xvt_vobj_destroy(p);
        EXPECT_EQ(doc.Count(E_DESTROY), 1);
        EXPECT_EQ(pane.Count(E_DESTROY), 1);
        EXPECT_FALSE(kitdrv::Exists(w));
        EXPECT_FALSE(kitdrv::Exists(p));

        Recorder dlg;
        // RunDialog returns the handle the dialog had even after its script destroyed it, so the
        // handle is non-null but no longer exists.
        WINDOW d = RunDialog(res::SelectServer, dlg, [](WINDOW dd) { xvt_vobj_destroy(dd); });
        EXPECT_NE(d, NULL_WIN);
        EXPECT_EQ(dlg.Count(E_CREATE), 1);
        EXPECT_EQ(dlg.Count(E_DESTROY), 1);
        EXPECT_FALSE(kitdrv::Exists(d));
    });
}

TEST(KitContract, CloseBoxSendsECloseAndLeavesTheWindow) {
    RunApp([] {
        Recorder doc;
        WINDOW w = NewDoc(doc);
        // The close box only sends E_CLOSE; the window stays until its handler destroys it.
        kitdrv::CloseBox(w);
        kitdrv::Flush();
        EXPECT_EQ(doc.Count(E_CLOSE), 1);
        EXPECT_TRUE(kitdrv::Exists(w));
        Recorder dlg;
        // This dialog's handler answers E_CLOSE by destroying itself, which yields one E_DESTROY
        // and leaves nothing to report.
        dlg.hook = [](WINDOW d, EVENT* ev) {
            if (ev->type == E_CLOSE)
                xvt_vobj_destroy(d);
        };
        RunDialog(res::AboutBox, dlg, [](WINDOW d) { kitdrv::CloseBox(d); });
        EXPECT_EQ(dlg.Count(E_CLOSE), 1);
        EXPECT_EQ(dlg.Count(E_DESTROY), 1);
        EXPECT_TRUE(kitdrv::Reports().empty());
    });
}

TEST(KitContract, NoEventReachesAnyHandlerAfterTheTaskWindowsDestroy) {
    // The recorder lives outside RunApp so the counts can be read after the app has ended.
    Recorder doc;
    bool destroyed = false;
    int after = 0;
    // Any event the document receives after the task window's E_DESTROY adds one to after.
    doc.hook = [&](WINDOW, EVENT*) { after += destroyed; };
    RunApp([&] {
        // Only the task window's E_DESTROY sets the flag; any later event to it counts as a fault.
        TaskRecorder().hook = [&](WINDOW, EVENT* ev) {
            if (ev->type == E_DESTROY)
                destroyed = true;
            else
                after += destroyed;
        };
        WINDOW w = NewDoc(doc);
        // Timers, posted user events and an invalidation are all left pending when the task window
        // is destroyed.
        xvt_timer_create(w, 1);
        xvt_timer_create(TaskWin(), 1);
        EVENT user{};
        user.type = E_USER;
        user.v.user.id = 1000;
        kitdrv::Post(w, user);
        kitdrv::Post(TaskWin(), user);
        xvt_dwin_invalidate_rect(w, nullptr);
        // Destroying the task window must discard all that pending work.
        xvt_vobj_destroy(TaskWin());
        // Whatever the program still tries reaches nobody.
        kitdrv::Flush();
        // Flushing and advancing time afterwards must deliver nothing, and the final destroy of
        // the document is also silent.
        kitdrv::Advance(50);
        xvt_vobj_destroy(w);
    });
    // The document never gets E_DESTROY: no event at all reaches it once the task window is gone.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(TaskRecorder().Count(E_DESTROY), 1);
    EXPECT_EQ(doc.Count(E_DESTROY), 0);
}

TEST(KitContractDeathTest, TheProcessEndsAfterTheTaskWindowsDestroy) {
    // The threadsafe style runs the child as a fresh process, so the kit starts from a clean state
    // inside it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each _exit code below marks a different failure point, and only an exit with code 0 made by
    // the kit itself passes.
    EXPECT_EXIT(
        {
            kitdrv::Reset();
            kitdrv::EndByExit(true);
            xvt_res_set_table(ClientResources());
            static bool destroyed = false;
            kitdrv::AddStep([] {
                // The recorder is allocated on the heap so that it outlives this step, whose
                // locals end when the step returns.
                Recorder* doc = new Recorder;
                // The hooks are captureless lambdas, so they share the static flag instead of
                // capturing a local.
                doc->hook = [](WINDOW, EVENT*) {
                    // Code 3 means the document received an event after the task window's destroy.
                    if (destroyed)
                        _exit(3);
                };
                WINDOW w = NewDoc(*doc);
                xvt_timer_create(w, 1);
                // Code 4 means the task window received an event after its own E_DESTROY.
                TaskRecorder().hook = [](WINDOW, EVENT* ev) {
                    if (ev->type == E_DESTROY)
                        destroyed = true;
                    else if (destroyed)
                        _exit(4);
                };
                // The second step is queued from inside the first, so it runs after the document
                // and its timer exist.
                kitdrv::AddStep([] {
                    kitdrv::Advance(20);
                    // A command is sent to the task window and the destroy follows; after the
                    // destroy the kit must end the process itself.
                    kitdrv::Command(TaskWin(), 32009);
                    xvt_vobj_destroy(TaskWin());
                    // Code 5 would mean the destroy returned to the caller.
                    _exit(5);   // never reached: the kit ended the process
                });
            });
            xvt_app_create(1, Argv(), 0, TaskHandler, Config());
            _exit(6);
       },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- modal dialogs

TEST(KitContract, ADialogLeftOpenByItsScriptIsClosedAndReported) {
    RunApp([] {
        Recorder a;
        // An empty script leaves the dialog open, so the kit destroys it and records a report.
        kitdrv::OnDialog(res::AboutBox, [](WINDOW) {});
        WINDOW d = xvt_dlg_create_res(W_MODAL, res::AboutBox, 0, RecordingHandler, &a);
        // The dialog has already been destroyed by the time the create call returns, with one
        // E_DESTROY sent.
        EXPECT_FALSE(kitdrv::Exists(d));
        EXPECT_EQ(a.Count(E_DESTROY), 1);
        ASSERT_EQ(kitdrv::Reports().size(), 1u);
        EXPECT_EQ(kitdrv::Reports()[0], "dialog 17 left open by its script");

        Recorder b;
        // A modal dialog that has no script at all is also destroyed and reported, with a
        // different text.
        xvt_dlg_create_res(W_MODAL, res::GetPassword, 0, RecordingHandler, &b);
        EXPECT_EQ(b.Count(E_DESTROY), 1);
        ASSERT_EQ(kitdrv::Reports().size(), 2u);
        EXPECT_EQ(kitdrv::Reports()[1], "dialog 20 opened without a script");
    });
}

TEST(KitContract, NestedDialogsAreScriptedInTurn) {
    RunApp([] {
        Recorder outer, inner;
        std::vector<std::string> order;
        // The inner dialog closes itself when control 1 reports.
        inner.hook = [&](WINDOW d, EVENT* ev) {
            if (ev->type == E_CONTROL && ev->v.ctl.id == 1)
                xvt_vobj_destroy(d);
        };
        outer.hook = [&](WINDOW d, EVENT* ev) {
            // Control 21 opens the inner modal dialog from within the outer handler; the create
            // call returns only after the inner dialog is gone.
            if (ev->type == E_CONTROL && ev->v.ctl.id == 21) {
                order.push_back("open inner");
                xvt_dlg_create_res(W_MODAL, res::PagerServices, 0, RecordingHandler, &inner);
                order.push_back("inner returned");
            }
            if (ev->type == E_CONTROL && ev->v.ctl.id == 2)
                xvt_vobj_destroy(d);
        };
        // The inner script runs while the inner dialog is shown, before the outer handler's create
        // call has returned.
        kitdrv::OnDialog(res::PagerServices, [&](WINDOW d) {
            order.push_back("inner script");
            EXPECT_TRUE(kitdrv::IsVisible(d));
            kitdrv::Click(xvt_win_get_ctl(d, 1));
        });
        // The outer script clicks 21, which opens and closes the inner dialog, and then clicks 2
        // to close the outer one.
        RunDialog(res::Users, outer, [&](WINDOW d) {
            order.push_back("outer script");
            kitdrv::Click(xvt_win_get_ctl(d, 21));
            order.push_back("outer goes on");
            kitdrv::Click(xvt_win_get_ctl(d, 2));
        });
        // The order shows that each script runs in turn inside the one that opened it, and that
        // the outer script goes on only after the inner dialog has returned.
        std::vector<std::string> want{"outer script", "open inner", "inner script",
                                      "inner returned", "outer goes on"};
        EXPECT_EQ(order, want);
        EXPECT_EQ(inner.Count(E_DESTROY), 1);
        EXPECT_EQ(outer.Count(E_DESTROY), 1);
        EXPECT_TRUE(kitdrv::Reports().empty());
    });
}

TEST(KitContract, DialogsComeFromTheResourceTable) {
    RunApp([] {
        Recorder dlg;
        RunDialog(res::UserNotify, dlg, [&](WINDOW d) {
            EXPECT_TRUE(kitdrv::IsVisible(d));
            RCT c;
            xvt_vobj_get_client_rect(d, &c);
            // The resource entry gives the size and the controls the dialog must have.
            const KIT_DLG_RES* r = xvt_res_find_dialog(res::UserNotify);
            ASSERT_NE(r, nullptr);
            // The client area is exactly the resource's width and height.
            EXPECT_EQ(c.right, r->width);
            EXPECT_EQ(c.bottom, r->height);
            // Every control listed in the resource must exist with the listed kind.
            for (int i = 0; i < r->count; ++i) {
                WINDOW ctl = xvt_win_get_ctl(d, r->ctls[i].id);
                ASSERT_NE(ctl, NULL_WIN) << r->ctls[i].id;
                EXPECT_EQ(xvt_vobj_get_type(ctl), r->ctls[i].kind);
            }
            // Buttons 6 to 8 start hidden; the dialog shows those it needs.
            WINDOW some = xvt_win_get_ctl(d, 8);
            EXPECT_FALSE(kitdrv::IsVisible(some));
            xvt_vobj_set_visible(some, TRUE);
            EXPECT_TRUE(kitdrv::IsVisible(some));
            // An id that the dialog does not have gives no window.
            EXPECT_EQ(xvt_win_get_ctl(d, 77), NULL_WIN);
            // A dialog centres itself the way the client's dialogs do.
            RCT at = Rect(50, 60, 50 + c.bottom, 60 + c.right);
            // The outer rect keeps the requested top-left, 50 and 60, so code that places a dialog
            // itself ends up where it asked.
            xvt_vobj_move(d, &at);
            RCT o;
            xvt_vobj_get_outer_rect(d, &o);
            EXPECT_EQ(o.left, 60);
            EXPECT_EQ(o.top, 50);
            xvt_vobj_destroy(d);
        });
        EXPECT_EQ(dlg.Count(E_CREATE), 1);
        EXPECT_EQ(dlg.events[0].type, E_CREATE);
    });
}

// ---------------------------------------------------------------- message boxes and screen

TEST(KitContract, MessageBoxesTakeAFormatAndTheScriptedAnswer) {
    RunApp([] {
        // The %s argument is itself text holding %d; it is inserted as is and not expanded again.
        xvt_dm_post_error("Error Occurred Opening Port [%s]\nCheck That This Is A Valid Serial Port",
                          "/dev/ttyS%d");
        // Long arguments are formatted through %ld, giving the full range shown in the text.
        xvt_dm_post_warning("Value must be between %ld and %ld", 0L, 2147483647L);
        // Answer 1 picks the second button, so the ask returns RESP_2 and its box records answer
        // 1.
        kitdrv::AnswerBox(1);
        ASK_RESPONSE a = xvt_dm_post_ask("Cancel", "Erase", nullptr,
                                         "This will erase the entire %s.  You will not be able to recover it.",
                                         "event log");
        EXPECT_EQ(a, RESP_2);
        // Answer 2 picks the third button and returns RESP_3.
        kitdrv::AnswerBox(2);
        EXPECT_EQ(xvt_dm_post_ask("This One", "All", "Cancel", "%s", "Revert?"), RESP_3);
        // With no answer queued the ask returns RESP_DEFAULT, and its box records answer 0.
        EXPECT_EQ(xvt_dm_post_ask("This One", "All", "Cancel", "%s", "Again?"), RESP_DEFAULT);
        xvt_dm_post_note("Password must be less than %d chars.", 64);
        auto& boxes = kitdrv::Boxes();
        // Six boxes are kept in the order posted: error, warning, three asks and the note.
        ASSERT_EQ(boxes.size(), 6u);
        EXPECT_EQ(boxes[0].kind, kitdrv::Error);
        // The recorded text is the formatted text given by the program.
        EXPECT_EQ(boxes[0].text,
                  "Error Occurred Opening Port [/dev/ttyS%d]\nCheck That This Is A Valid Serial Port");
        EXPECT_EQ(boxes[1].kind, kitdrv::Warning);
        EXPECT_EQ(boxes[1].text, "Value must be between 0 and 2147483647");
        EXPECT_EQ(boxes[2].kind, kitdrv::Ask);
        EXPECT_EQ(boxes[2].buttons, (std::vector<std::string>{"Cancel", "Erase"}));
        EXPECT_EQ(boxes[2].answer, 1);
        EXPECT_EQ(boxes[4].answer, 0);
        EXPECT_EQ(boxes[5].kind, kitdrv::Note);
        EXPECT_EQ(boxes[5].text, "Password must be less than 64 chars.");
    });
}

// A long message shows in lines that the screen holds, broken at spaces, with
// its own line breaks kept; the record keeps the text the program gave.
TEST(KitContract, LongMessagesShowInLinesAndKeepTheirText) {
    RunApp([] {
        // The expected texts are the formatted messages exactly as the program passes them.
        const std::string wait = "Too many wrong passwords were tried. The server takes no password from this "
                                 "computer for 30 seconds: please wait, then try again.";
        const std::string ports = "Port [/dev/ttyS0] Is Not Configured Properly\nRefer To Pelorin PLUS Manual "
                                  "For Proper Settings, Or Ask The One Who Installed It";
        xvt_dm_post_note("Too many wrong passwords were tried. The server takes no password from this "
                         "computer for %ld %s: please wait, then try again.",
                         30L, "seconds");
        xvt_dm_post_error("Port [%s] Is Not Configured Properly\nRefer To Pelorin PLUS Manual For Proper "
                          "Settings, Or Ask The One Who Installed It",
                          "/dev/ttyS0");
        xvt_dm_post_note("You entered an invalid password. Please try again.");
        auto& boxes = kitdrv::Boxes();
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes[0].text, wait);
        EXPECT_EQ(boxes[1].text, ports);
        // Only the two long messages are checked for wrapping; the short one is checked to show
        // unchanged.
        for (int i = 0; i < 2; ++i) {
            const std::string& shown = boxes[i].shown;
            // Each break stands where a space stood.
            ASSERT_EQ(shown.size(), boxes[i].text.size()) << shown;
            // Lengths are equal and each shown byte either matches the text or is a break standing
            // where the text had a space, so wrapping only ever turns spaces into breaks.
            for (size_t at = 0; at < shown.size(); ++at)
                EXPECT_TRUE(shown[at] == boxes[i].text[at] || (shown[at] == '\n' && boxes[i].text[at] == ' '))
                    << shown;
            // At least one break is added beyond the text's own breaks.
            EXPECT_GT(std::count(shown.begin(), shown.end(), '\n'),
                      std::count(boxes[i].text.begin(), boxes[i].text.end(), '\n'))
                << shown;
            // No line comes near the width of an 800-pixel screen.
            std::istringstream lines(shown);
            // Every shown line stays at 70 bytes or fewer.
            for (std::string line; std::getline(lines, line);)
                EXPECT_LE(line.size(), 70u) << shown;
        }
        // The message's own break comes after 44 characters, so the first shown line ends there:
        // 45 bytes including the break.
        EXPECT_EQ(boxes[1].shown.substr(0, 45), "Port [/dev/ttyS0] Is Not Configured Properly\n");
        // A short one shows as it is.
        EXPECT_EQ(boxes[2].shown, boxes[2].text);
    });
}

// Escape never presses a button that erases, reverts, sends or shuts down:
// in a question only its Cancel, in a note its one button; a question
// without a Cancel stays up (it then takes the next answer). Return presses
// the default button: a question's Cancel wherever it stands, else the first.
TEST(KitContract, ReturnPressesTheDefaultAndEscapeTheCancelOfAMessageBox) {
    // One row per key and button set, checked against the answer the ask must return.
    struct Case {
        // The key is queued as an answer, just as a button index is.
        int key;                // kitdrv::kEscape or kitdrv::kReturn
        const char* btn1;
        const char* btn2;
        const char* btn3;
        // -1 queues nothing more; any other value is queued as the next answer for a box the key
        // left up, and may itself be a key.
        int then;               // the answer after a key that pressed nothing
        ASK_RESPONSE expected;
    } cases[] = {
        {kitdrv::kEscape, "Cancel", "Erase", nullptr, -1, RESP_DEFAULT},
        {kitdrv::kEscape, "This One", "All", "Cancel", -1, RESP_3},
        {kitdrv::kEscape, "Erase", "Cancel", nullptr, -1, RESP_2},
        {kitdrv::kEscape, "Erase", nullptr, "Cancel", -1, RESP_3},
        {kitdrv::kEscape, "Shut Down", "Erase", nullptr, 1, RESP_2},
        {kitdrv::kEscape, "Shut Down", "Erase", "Revert", 2, RESP_3},
        {kitdrv::kEscape, "Shut Down", nullptr, nullptr, 0, RESP_DEFAULT},
        {kitdrv::kEscape, "Shut Down", "Erase", nullptr, kitdrv::kReturn, RESP_DEFAULT},
        {kitdrv::kReturn, "Cancel", "Erase", nullptr, -1, RESP_DEFAULT},
        {kitdrv::kReturn, "This One", "All", "Cancel", -1, RESP_3},
        {kitdrv::kReturn, "Erase", "Cancel", nullptr, -1, RESP_2},
        {kitdrv::kReturn, "Erase", nullptr, "Cancel", -1, RESP_3},
        {kitdrv::kReturn, "Shut Down", "Erase", nullptr, -1, RESP_DEFAULT},
        {kitdrv::kReturn, "Yes", "No", "Later", -1, RESP_DEFAULT},
    };
    RunApp([&] {
        // Each case is followed by a two-button box that must get the answer 1 queued after the
        // case, so a case takes only its own answers.
        for (auto& c : cases) {
            // The case name is the box's text, so a failure names its key and buttons.
            std::string name = std::string(c.key == kitdrv::kReturn ? "Return " : "Escape ") + c.btn1 + "/" +
                               (c.btn2 ? c.btn2 : "-") + "/" + (c.btn3 ? c.btn3 : "-");
            kitdrv::AnswerBox(c.key);
            if (c.then != -1)
                kitdrv::AnswerBox(c.then);
            // The answer after it belongs to the next box only.
            kitdrv::AnswerBox(1);
            // Escape on a question with no Cancel leaves it up, and the following queued answer
            // decides: for Shut Down/Erase, answer 1 gives RESP_2.
            EXPECT_EQ(xvt_dm_post_ask(c.btn1, c.btn2, c.btn3, "%s", name.c_str()), c.expected) << name;
            EXPECT_EQ(xvt_dm_post_ask("A", "B", nullptr, "%s", "next"), RESP_2) << name;
        }
        // Both keys are sent to a note and an error, and each box records answer 0, its one
        // button.
        for (int key : {kitdrv::kEscape, kitdrv::kReturn}) {
            kitdrv::AnswerBox(key);
            xvt_dm_post_note("%s", "Noted");
            kitdrv::AnswerBox(key);
            xvt_dm_post_error("%s", "Failed");
        }
        auto& boxes = kitdrv::Boxes();
        // Each case posts two asks and the loop after it posts four boxes, which gives the total.
        ASSERT_EQ(boxes.size(), 2 * (sizeof cases / sizeof cases[0]) + 4);
        for (size_t i = boxes.size() - 4; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i].answer, 0) << boxes[i].text;
        EXPECT_TRUE(kitdrv::Reports().empty());
    });
    // With nothing after it, a box that Escape left up is closed and reported.
    RunApp([] {
        // Escape leaves this question up and no answer follows, so the kit closes it with
        // RESP_DEFAULT and files a report naming its text.
        kitdrv::AnswerBox(kitdrv::kEscape);
        EXPECT_EQ(xvt_dm_post_ask("Shut Down", "Erase", nullptr, "%s", "Sure?"), RESP_DEFAULT);
        ASSERT_EQ(kitdrv::Reports().size(), 1u);
        EXPECT_NE(kitdrv::Reports()[0].find("Sure?"), std::string::npos);
    });
}

TEST(KitContract, ScreenAttributesBeepBusyCursorAndFocus) {
    RunApp([] {
        WINDOW screen = ScreenWin();
        WINDOW task = TaskWin();
        ASSERT_NE(screen, NULL_WIN);
        ASSERT_NE(task, NULL_WIN);
        // The task window from the app and the driver's task window must be the same handle.
        EXPECT_EQ(task, kitdrv::TaskWindow());
        EXPECT_EQ(xvt_vobj_get_type(screen), W_SCREEN);
        EXPECT_EQ(xvt_vobj_get_type(task), W_TASK);
        RCT s;
        xvt_vobj_get_client_rect(screen, &s);
        // The screen's client rect matches the screen size attributes and is more than 600 wide.
        EXPECT_EQ(s.bottom, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT));
        EXPECT_EQ(s.right, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
        EXPECT_GT(s.right, 600);
        // A backend option set through the attribute call reads back the same value.
        xvt_vobj_set_attr(NULL_WIN, ATTR_BACKEND_OPTION, 0);
        EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_BACKEND_OPTION), 0);
        // Screen width cannot be changed: the call is ignored and the real width is kept.
        xvt_vobj_set_attr(NULL_WIN, ATTR_SCREEN_WIDTH, 5);
        EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH), s.right);
        char title[32];
        EXPECT_STREQ(xvt_vobj_get_title(task, title, sizeof title), "Pelorin PLUS");

        // Beep and busy cursor are counted by the driver, one each after the flush.
        xvt_scr_beep();
        xvt_scr_set_busy_cursor();
        kitdrv::Flush();
        EXPECT_EQ(kitdrv::Beeps(), 1);
        EXPECT_EQ(kitdrv::BusyCursors(), 1);

        Recorder dlg;
        RunDialog(res::GetPassword, dlg, [&](WINDOW d) {
            WINDOW pw = xvt_win_get_ctl(d, 3);
            // Focus set by the program is what the driver reports as focused.
            xvt_scr_set_focus_vobj(pw);
            EXPECT_EQ(kitdrv::Focused(), pw);
            xvt_vobj_destroy(d);
        });
    });
}

TEST(KitContract, PostedUserEventsArriveInOrder) {
    RunApp([] {
        Recorder doc;
        WINDOW w = NewDoc(doc);
        // The pointer travels in the event unchanged and is deleted by the test after delivery.
        RCT* heap = new RCT(Rect(1, 2, 3, 4));
        EVENT a{};
        a.type = E_USER;
        a.v.user.id = 1001;
        a.v.user.ptr = heap;
        EVENT b{};
        b.type = E_USER;
        b.v.user.id = 1002;
        b.v.user.ptr = nullptr;
        // Posted events wait in a queue; none are delivered before the Flush.
        kitdrv::Post(w, a);
        kitdrv::Post(w, b);
        EXPECT_EQ(doc.Count(E_USER), 0);
        kitdrv::Flush();
        auto u = doc.Of(E_USER);
        ASSERT_EQ(u.size(), 2u);
        EXPECT_EQ(u[0].v.user.id, 1001);
        // Delivery keeps posting order and passes the same pointer value through.
        EXPECT_EQ(u[0].v.user.ptr, heap);
        EXPECT_EQ(u[1].v.user.id, 1002);
        delete heap;
        PNT at{5, 6};
        // A double click is delivered inside the call, before any flush, as one E_MOUSE_DBL at the
        // given point.
        kitdrv::DoubleClick(w, at);
        auto dbl = doc.Of(E_MOUSE_DBL);
        ASSERT_EQ(dbl.size(), 1u);
        EXPECT_EQ(dbl[0].v.mouse.where.h, 5);
    });
}
