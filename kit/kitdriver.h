// The test driver of the kit, the same in both backends: scripts that run
// when the event loop is idle or a modal dialog opens, answers for message
// boxes, user actions on controls and menus, and a view of what the kit holds.
// Reset() puts the kit into test mode: no modal dialog or message box waits
// for a person, and a dialog left open by its script is closed and reported.
#pragma once

#include "kit/kit.h"

#include <functional>
#include <string>
#include <vector>

namespace kitdrv {

// Test mode on; forgets scripts, answers, records and reports. By default the
// end of the application then returns from xvt_app_create instead of ending
// the process.
void Reset();
// true: the task window's E_DESTROY ends the process (exit status 0), as in
// the real program.
void EndByExit(bool on);

// A step of the top-level loop. Steps run in order whenever the loop has
// nothing else to deliver; when none is left the loop destroys the task
// window, which ends the application.
void AddStep(std::function<void()> step);
// The script of the next modal dialog with this resource id (scripts of one
// id run in the order given). It runs once the dialog is up; whatever it
// leaves open is then closed and reported.
void OnDialog(int resId, std::function<void(WINDOW dlg)> script);
// The answer of the next message box (0 for its first button, kEscape or
// kReturn); during runs while the box is up (time may pass in it).
void AnswerBox(int answer, std::function<void()> during = nullptr);
// An answer of AnswerBox: the person presses Escape in the box (after
// during). Escape presses a question's "Cancel" and a note's only button;
// where it presses nothing the box stays up and takes the next answer (with
// none left the kit closes it, reports it and it answers its first button).
constexpr int kEscape = -2;
// An answer of AnswerBox: the person presses Return in the box (after
// during), which presses its default button: a question's "Cancel", else
// its first button.
constexpr int kReturn = -3;

// Delivers everything pending (posted events, updates) without waiting.
void Flush();
// Lets ms milliseconds pass: kit timers fire as they fall due. The headless
// backend uses a virtual clock, the Motif one waits for real.
void Advance(long ms);
// Queues an event for win; delivered by the loop or Flush().
void Post(WINDOW win, const EVENT& ev);

// What a person does.
void Click(WINDOW ctl);                    // push button, check box, radio button
void Type(WINDOW ctl, const char* text);   // keys at the caret: one change each
void Backspace(WINDOW ctl, int count);     // deletes before the caret: one change each
void Focus(WINDOW ctl);                    // moves the keyboard focus
void ListClick(WINDOW ctl, int index);     // selects an entry
void ListDoubleClick(WINDOW ctl, int index);  // selects and double-clicks it
void Command(WINDOW win, MENU_TAG tag);    // picks a menu item (if enabled)
void CloseBox(WINDOW win);                 // the window's close box
void DoubleClick(WINDOW win, PNT where);   // a double click in a drawing window

// What the kit holds.
bool Exists(WINDOW win);
bool IsVisible(WINDOW win);
bool IsEnabled(WINDOW win);
bool Checked(WINDOW win);                  // as the screen shows it
std::string Title(WINDOW win);             // whole title, any length
std::string Shown(WINDOW win);             // what the control shows ("*" for passwords)
int ShownSelection(WINDOW ctl);            // the list's selection as shown
int ShownCount(WINDOW ctl);                // the list's entries as shown
int Caret(WINDOW win);
int SelStart(WINDOW win);
std::string ListItem(WINDOW ctl, int index);
bool HasMenuItem(WINDOW win, MENU_TAG tag);
bool MenuEnabled(WINDOW win, MENU_TAG tag);
std::string MenuTitle(WINDOW win, MENU_TAG tag);
WINDOW Focused();
WINDOW TaskWindow();
std::vector<WINDOW> Children(WINDOW win);
// The texts drawn in the window that nothing has painted over since (a
// clear drops them all, a filled rectangle those that start inside it), in
// drawing order.
std::vector<std::string> ShownTexts(WINDOW win);

enum BoxKind { Note, Warning, Error, Ask };
struct Box {
    BoxKind kind;
    std::string text;
    std::vector<std::string> buttons;
    int answer;
    // The text as the box shows it: broken into lines that fit the screen.
    std::string shown;
};
const std::vector<Box>& Boxes();
int Beeps();
int BusyCursors();
// Dialogs left open by their scripts (or opened without one), in order.
const std::vector<std::string>& Reports();

// Writes a PNG of the window as it shows on the screen. false when the
// backend has no screen or the file cannot be written.
bool Screenshot(WINDOW win, const std::string& path);

} // namespace kitdrv
