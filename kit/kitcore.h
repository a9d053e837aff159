// The kit's core, shared by both backends: window handles, event delivery,
// destruction, the top-level and modal loops, timers and the test driver's
// state. The backends call back into it for everything a person does.
#pragma once

#include "kit/kitbackend.h"
#include "kit/kitwin.h"

#include "kit/kitdriver.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kitcore {

// What the test driver has queued and what the kit recorded for it.
struct DriverState {
    bool testMode = false;
    bool endByExit = true;
    std::deque<std::function<void()>> steps;
    std::map<int, std::deque<std::function<void(WINDOW)>>> dialogs;
    std::deque<std::pair<int, std::function<void()>>> answers;
    std::vector<kitdrv::Box> boxes;
    int beeps = 0;
    int busy = 0;
    std::vector<std::string> reports;
    std::deque<std::pair<long, EVENT>> posted;
};
DriverState& Driver();

// Handles: a null, stale or foreign handle gives null.
Win* Get(WINDOW w);
inline WINDOW Handle(const Win* w) {
    return w ? reinterpret_cast<WINDOW>(static_cast<intptr_t>(w->handle)) : NULL_WIN;
}
bool Alive(long handle);

Win* Screen();
Win* Task();
bool Ended();
bool TestMode();

// Makes a window in the model (no peer yet), child of parent.
Win* NewWin(WIN_TYPE type, Win* parent);
// Begins an application: the screen window (the task window follows).
void StartApp();
void SetTask(Win* w);
WINDOW FocusHandle();
void SetFocusHandle(WINDOW w);

// Delivers one event to the window's handler, unless the application has
// ended or the window is gone.
long Dispatch(Win* w, EVENT& ev);
// The window whose handler hears a control's events (its dialog or window).
Win* HandlerOf(Win* ctl);
// E_CONTROL for a control, sent to its dialog.
void SendControl(Win* ctl, bool focusChange, bool active, bool dbl);

void Destroy(Win* w);
void Move(Win* w, const RCT& r);
// The control area after the user changed it (no E_SIZE when unchanged).
void UserResized(Win* w, int width, int height);

// Runs a modal dialog until it is destroyed.
void RunModal(Win* dlg);
// Runs the top-level loop; returns when the application has ended.
void RunApp();

// Timers (the backend calls FireTimer when one falls due).
long CreateTimer(Win* w, long ms);
void DestroyTimer(long id);
void FireTimer(long id);
bool TimerActive(long id);

// What a person did, reported by a backend.
void UserClicked(Win* ctl);
void UserTextChanged(Win* ctl, const std::string& text, int caret);
void UserListSelected(Win* ctl, int index, bool dbl);
void UserFocusMoved(Win* ctl);
void UserCommand(Win* w, MENU_TAG tag);
void UserClose(Win* w);

// Delivers the oldest posted event; false when none is left.
bool DeliverPosted();

// The button Escape presses in a message box of this kind (a
// kitdrv::BoxKind), -1 for none: a question's "Cancel", a note's only button.
int EscapeButton(int kind, const std::vector<std::string>& buttons);
// The default button of a message box of this kind (a kitdrv::BoxKind), the
// one Return presses and the keyboard focus starts on.
int DefaultButton(int kind, const std::vector<std::string>& buttons);

// Driver state.
std::function<void(WINDOW)> TakeDialogScript(int resId);
// The next queued message-box answer; false when none is left.
bool NextAnswer(int& answer, std::function<void()>& during);
void Report(const std::string& text);
void CountBeep();
void CountBusy();

} // namespace kitcore
