/*
 * Holds the window model behind the xvt calls: one State owns every window by handle along with
 * the screen, the task and the timers. Dispatch counts nested handler calls, and destroyed windows
 * wait in a graveyard until none is running, so a handler can destroy its own window. Destroy
 * marks a whole tree dying, stops its timers, sends E_DESTROY parents first, then drops the peer
 * and buries the windows; destroying the task ends the application instead. RunApp and RunModal
 * either wait on backend events or, in test mode, run queued driver steps and dialog scripts with
 * the backend settled between them. The User* functions turn user actions into model changes and
 * E_CONTROL, E_COMMAND or E_CLOSE events; the default Backend user actions go straight through
 * them.
 */
#include "kit/kitcore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace kitcore {

std::string Win::Shown() const {
    // A password control shows one '*' per byte of its text.
    if (IsPassword())
        return std::string(title.size(), '*');
    return title;
}

// Returns the first non-separator entry with the tag, whether a top entry or an item.
MenuItem* Win::FindMenu(MENU_TAG tag) {
    for (auto& m : menu)
        if (!m.separator && m.tag == tag)
            return &m;
    return nullptr;
}

namespace {

// Holds the window handle, not a pointer, so FireTimer detects a destroyed window by looking it
// up.
struct TimerRec {
    long win;
    long interval;
};

struct State {
    // Owns every registered window, dying ones included, until Bury moves them to the graveyard.
    std::unordered_map<long, std::unique_ptr<Win>> wins;
    // Destroyed windows wait here until no handler is running, since a
    // handler may destroy its own window.
    std::vector<std::unique_ptr<Win>> graveyard;
    // Handles count up from 1 and are never reset, so a handle is never reused within the process.
    long nextHandle = 0;
    // Number of handlers currently running, nested ones included.
    int depth = 0;
    bool ended = false;
    Win* screen = nullptr;
    Win* task = nullptr;
    std::map<long, TimerRec> timers;
    long nextTimer = 0;
};

State& S() {
    static State s;
    return s;
}

// Only at depth 0: freeing inside a handler would leave it returning into a deleted Win.
void FreeGraveyard() {
    if (S().depth == 0)
        S().graveyard.clear();
}

// Moves ownership to the graveyard; raw pointers stay valid until FreeGraveyard runs at depth 0.
void Bury(Win* w) {
    auto it = S().wins.find(w->handle);
    if (it == S().wins.end())
        return;
    S().graveyard.push_back(std::move(it->second));
    S().wins.erase(it);
}

// Preorder, parent before children, which gives Destroy its parents-first E_DESTROY order.
void Collect(Win* w, std::vector<Win*>& out) {
    out.push_back(w);
    for (Win* c : w->children)
        Collect(c, out);
}

void StopTimersOf(long handle) {
    for (auto it = S().timers.begin(); it != S().timers.end();) {
        if (it->second.win == handle) {
            TheBackend().StopTimer(it->first);
            it = S().timers.erase(it);
        } else {
            ++it;
        }
    }
}

// Only the task hears E_DESTROY; ended is set afterwards so that Dispatch still delivers it and
// refuses everything later. With endByExit the peers are released without touching the screen and
// the process exits 0 after flushing stdio.
void EndApplication() {
    State& s = S();
    Win* task = s.task;
    task->dying = true;
    for (auto& t : s.timers)
        TheBackend().StopTimer(t.first);
    s.timers.clear();
    EVENT ev{};
    ev.type = E_DESTROY;
    Dispatch(task, ev);
    s.ended = true;
    if (Driver().endByExit) {
        for (Win* top : s.screen->children)
            TheBackend().ReleasePeers(top);
        TheBackend().ReleasePeers(task);
        std::fflush(nullptr);
        std::exit(0);
    }
    // Tests that keep the process: forget every window without a word to
    // any handler.
    for (Win* top : s.screen->children)
        TheBackend().DestroyPeer(top);
    TheBackend().DestroyPeer(task);
    // Collected first because Bury erases from wins.
    std::vector<Win*> all;
    for (auto& kv : s.wins)
        all.push_back(kv.second.get());
    for (Win* w : all)
        Bury(w);
    s.screen = nullptr;
    s.task = nullptr;
    TheBackend().Shutdown();
    // Called from a handler, the graveyard is freed when the outermost Dispatch returns.
    FreeGraveyard();
}

} // namespace

DriverState& Driver() {
    static DriverState d;
    return d;
}

Win* Get(WINDOW w) {
    // Handles travel inside the WINDOW pointer; zero or negative values give null. Dying windows
    // are still returned, so callers check dying.
    long h = static_cast<long>(reinterpret_cast<intptr_t>(w));
    if (h <= 0)
        return nullptr;
    auto it = S().wins.find(h);
    return it == S().wins.end() ? nullptr : it->second.get();
}

bool Alive(long handle) {
    auto it = S().wins.find(handle);
    // False once a window is dying or buried.
    return it != S().wins.end() && !it->second->dying;
}

Win* Screen() { return S().screen; }
Win* Task() { return S().task; }
bool Ended() { return S().ended; }
bool TestMode() { return Driver().testMode; }

// Default tools are a solid black pen of width 1 and a solid white brush. The window is registered
// and appended to its parent's children; the returned pointer does not own it.
Win* NewWin(WIN_TYPE type, Win* parent) {
    auto w = std::make_unique<Win>();
    w->handle = ++S().nextHandle;
    w->type = type;
    w->parent = parent;
    w->tools.pen = CPEN{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    w->tools.brush = CBRUSH{PAT_SOLID, COLOR_WHITE};
    w->tools.mode = M_COPY;
    w->tools.fore_color = COLOR_BLACK;
    w->tools.back_color = COLOR_WHITE;
    w->tools.opaque_text = FALSE;
    Win* raw = w.get();
    S().wins[raw->handle] = std::move(w);
    if (parent)
        parent->children.push_back(raw);
    return raw;
}

void StartApp() {
    State& s = S();
    s.ended = false;
    int width = 0, height = 0;
    TheBackend().ScreenSize(width, height);
    s.screen = NewWin(W_SCREEN, nullptr);
    // RCT order is top, left, bottom, right, so the screen is {0, 0, height, width}.
    s.screen->rect = RCT{0, 0, static_cast<short>(height), static_cast<short>(width)};
    s.screen->visible = true;
}

void SetTask(Win* w) { S().task = w; }

long Dispatch(Win* w, EVENT& ev) {
    State& s = S();
    // Nothing is delivered after the end, to a window without a handler, to one no longer
    // registered (the pointer check rejects buried windows), or to a dying window except
    // E_DESTROY. 0 is returned then; otherwise the handler's result.
    if (s.ended || !w || !w->handler)
        return 0;
    auto it = s.wins.find(w->handle);
    if (it == s.wins.end() || it->second.get() != w)
        return 0;
    if (w->dying && ev.type != E_DESTROY)
        return 0;
    ++s.depth;
    long r = w->handler(Handle(w), &ev);
    --s.depth;
    FreeGraveyard();
    return r;
}

Win* HandlerOf(Win* ctl) {
    Win* p = ctl ? ctl->parent : nullptr;
    // Walks up past ancestors without a handler; the control's own handler is never used.
    while (p && !p->handler)
        p = p->parent;
    return p;
}

void SendControl(Win* ctl, bool focusChange, bool active, bool dbl) {
    Win* target = HandlerOf(ctl);
    if (!target)
        return;
    EVENT ev{};
    ev.type = E_CONTROL;
    // The control id is narrowed to short.
    ev.v.ctl.id = static_cast<short>(ctl->ctlId);
    ev.v.ctl.ci.type = ctl->type;
    ev.v.ctl.ci.win = Handle(ctl);
    ev.v.ctl.ci.focus_change = focusChange ? TRUE : FALSE;
    ev.v.ctl.ci.active = active ? TRUE : FALSE;
    ev.v.ctl.ci.dbl_click = dbl ? TRUE : FALSE;
    Dispatch(target, ev);
}

void Destroy(Win* w) {
    State& s = S();
    // Ignores null, dying or screen windows and anything after the end.
    if (!w || w->dying || s.ended || w == s.screen)
        return;
    if (w == s.task) {
        EndApplication();
        return;
    }
    std::vector<Win*> all;
    Collect(w, all);
    for (Win* x : all) {
        x->dying = true;
        StopTimersOf(x->handle);
    }
    // Every window of the tree hears E_DESTROY once, parents first, while
    // the tree can still be asked about.
    for (Win* x : all) {
        if (!x->handler)
            continue;
        EVENT ev{};
        ev.type = E_DESTROY;
        Dispatch(x, ev);
        // A handler ended the application: every window is already buried.
        if (s.ended)
            return;
    }
    // One call for the top of the tree; only it is unlinked from its parent.
    TheBackend().DestroyPeer(w);
    if (w->parent) {
        auto& sib = w->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
    }
    for (Win* x : all)
        Bury(x);
    FreeGraveyard();
}

void Move(Win* w, const RCT& r) {
    if (!w || w->dying || w == S().screen)
        return;
    w->rect = r;
    // A negative size is clamped to zero: {10,10,5,20} gets bottom 10. Controls receive no E_SIZE.
    if (w->rect.bottom < w->rect.top)
        w->rect.bottom = w->rect.top;
    if (w->rect.right < w->rect.left)
        w->rect.right = w->rect.left;
    TheBackend().Geometry(w);
    if (w->handler && !w->IsControl()) {
        EVENT ev{};
        ev.type = E_SIZE;
        ev.v.size.width = static_cast<short>(w->rect.right - w->rect.left);
        ev.v.size.height = static_cast<short>(w->rect.bottom - w->rect.top);
        Dispatch(w, ev);
    }
}

void UserResized(Win* w, int width, int height) {
    if (!w || w->dying)
        return;
    // Reported by the backend, so it is not told back; the size changes from the top-left corner,
    // and an unchanged size sends nothing.
    if (w->rect.right - w->rect.left == width && w->rect.bottom - w->rect.top == height)
        return;
    w->rect.right = static_cast<short>(w->rect.left + width);
    w->rect.bottom = static_cast<short>(w->rect.top + height);
    EVENT ev{};
    ev.type = E_SIZE;
    ev.v.size.width = static_cast<short>(width);
    ev.v.size.height = static_cast<short>(height);
    Dispatch(w, ev);
}

void RunModal(Win* dlg) {
    // Kept by value because dlg may be freed while events run.
    long h = dlg->handle;
    int resId = dlg->resId;
    auto open = [h] { return !Ended() && Alive(h); };
    if (!TestMode()) {
        while (open())
            TheBackend().WaitEvent();
        return;
    }
    TheBackend().Settle();
    if (!open())
        return;
    // Each resource id has a queue of one-shot scripts, used in order.
    auto script = TakeDialogScript(resId);
    if (script) {
        script(reinterpret_cast<WINDOW>(static_cast<intptr_t>(h)));
        if (open())
            TheBackend().Settle();
    }
    // A dialog still open is reported and destroyed, so a test never hangs in a modal loop.
    if (open()) {
        char text[96];
        std::snprintf(text, sizeof text,
                      script ? "dialog %d left open by its script" : "dialog %d opened without a script",
                      resId);
        Report(text);
        Destroy(Get(reinterpret_cast<WINDOW>(static_cast<intptr_t>(h))));
    }
}

void RunApp() {
    if (!TestMode()) {
        while (!Ended())
            TheBackend().WaitEvent();
        return;
    }
    DriverState& d = Driver();
    while (!Ended()) {
        TheBackend().Settle();
        if (Ended())
            break;
        // No steps left: destroying the task ends the application.
        if (d.steps.empty()) {
            Destroy(Task());
            break;
        }
        auto step = std::move(d.steps.front());
        d.steps.pop_front();
        step();
    }
}

long CreateTimer(Win* w, long ms) {
    if (!w || w->dying || S().ended)
        return XVT_TIMER_ERROR;
    long id = ++S().nextTimer;
    // Intervals below 1 ms become 1; ids count up from 1 and are never reused.
    long interval = ms < 1 ? 1 : ms;
    S().timers[id] = TimerRec{w->handle, interval};
    TheBackend().StartTimer(id, interval);
    return id;
}

void DestroyTimer(long id) {
    auto it = S().timers.find(id);
    if (it == S().timers.end())
        return;
    S().timers.erase(it);
    TheBackend().StopTimer(id);
}

bool TimerActive(long id) { return S().timers.count(id) != 0; }

void FireTimer(long id) {
    auto it = S().timers.find(id);
    if (it == S().timers.end())
        return;
    Win* w = Get(reinterpret_cast<WINDOW>(static_cast<intptr_t>(it->second.win)));
    // A timer whose window is gone or dying is dropped on its next tick.
    if (!w || w->dying) {
        DestroyTimer(id);
        return;
    }
    EVENT ev{};
    ev.type = E_TIMER;
    ev.v.timer.id = id;
    Dispatch(w, ev);
}

static bool Usable(Win* ctl) {
    // The control and all its ancestors must be enabled, visible and not dying.
    for (Win* p = ctl; p; p = p->parent)
        if (!p->enabled || !p->visible || p->dying)
            return false;
    return true;
}

void UserClicked(Win* ctl) {
    if (!ctl || !Usable(ctl))
        return;
    SendControl(ctl, false, false, false);
}

void UserTextChanged(Win* ctl, const std::string& text, int caret) {
    if (!ctl || ctl->dying)
        return;
    ctl->title = text;
    // The caret is clamped to the text, "abc" with caret 7 giving 3, and the selection collapses
    // to it.
    ctl->caret = std::max(0, std::min(caret, static_cast<int>(text.size())));
    ctl->selStart = ctl->caret;
    SendControl(ctl, false, false, false);
}

void UserListSelected(Win* ctl, int index, bool dbl) {
    if (!ctl || ctl->dying || index < 0 || index >= static_cast<int>(ctl->items.size()))
        return;
    // A double click only sends the event with dbl_click set; the selection comes from the single
    // select before it.
    if (!dbl) {
        ctl->sel = index;
        if (ctl->type != WC_LISTBOX)
            ctl->title = ctl->items[index];
    }
    SendControl(ctl, false, false, dbl);
}

// Held as a handle, so a destroyed control resolves to null through Get.
static WINDOW gFocus = NULL_WIN;

WINDOW FocusHandle() { return gFocus; }
void SetFocusHandle(WINDOW w) { gFocus = w; }

void UserFocusMoved(Win* ctl) {
    Win* prev = Get(gFocus);
    if (prev == ctl)
        return;
    gFocus = Handle(ctl);
    // Only text controls hear focus changes: the old one with active false, then the new one with
    // active true.
    if (prev && !prev->dying && prev->HasText())
        SendControl(prev, true, false, false);
    if (ctl && !ctl->dying && ctl->HasText())
        SendControl(ctl, true, true, false);
}

void UserCommand(Win* w, MENU_TAG tag) {
    if (!w || w->dying)
        return;
    MenuItem* m = w->FindMenu(tag);
    // Only items of a pull-down can be picked, and only while both the item
    // and its entry of the menu bar are enabled.
    if (!m || !m->enabled || m->menu < 0 || !w->menu[static_cast<size_t>(m->menu)].enabled)
        return;
    EVENT ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    Dispatch(w, ev);
}

void UserClose(Win* w) {
    if (!w || w->dying)
        return;
    EVENT ev{};
    ev.type = E_CLOSE;
    // The handler decides whether to destroy the window.
    Dispatch(w, ev);
}

std::function<void(WINDOW)> TakeDialogScript(int resId) {
    auto& d = Driver().dialogs;
    auto it = d.find(resId);
    if (it == d.end() || it->second.empty())
        return nullptr;
    auto f = std::move(it->second.front());
    it->second.pop_front();
    return f;
}

namespace {
int CancelButton(const std::vector<std::string>& buttons) {
    // Matches exactly "Cancel"; -1 when absent.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == "Cancel")
            return static_cast<int>(i);
    return -1;
}
} // namespace

int EscapeButton(int kind, const std::vector<std::string>& buttons) {
    // A note, warning or error has one button, which changes nothing.
    if (kind != kitdrv::Ask)
        return buttons.empty() ? -1 : 0;
    // A question's other buttons may erase, revert, send or shut down:
    // Escape may only take back the question, through its Cancel.
    return CancelButton(buttons);
}

int DefaultButton(int kind, const std::vector<std::string>& buttons) {
    // A question's first button may be the one that reverts or erases: a
    // Return pressed in haste takes the question back instead.
    int cancel = kind == kitdrv::Ask ? CancelButton(buttons) : -1;
    // ["Delete","Cancel"] asked gives 1; without Cancel, or for a note, 0.
    return cancel >= 0 ? cancel : 0;
}

bool NextAnswer(int& answer, std::function<void()>& during) {
    auto& answers = Driver().answers;
    // With no answer queued both outputs stay untouched.
    if (answers.empty())
        return false;
    answer = answers.front().first;
    during = std::move(answers.front().second);
    answers.pop_front();
    return true;
}

void Report(const std::string& text) {
    // Kept for the driver and echoed to stderr.
    Driver().reports.push_back(text);
    std::fprintf(stderr, "kit: %s\n", text.c_str());
}

void CountBeep() { ++Driver().beeps; }
void CountBusy() { ++Driver().busy; }

// Default user actions: straight on the model.
void Backend::UserClick(Win* w) { kitcore::UserClicked(w); }

void Backend::UserType(Win* w, const std::string& text) {
    if (!w || !w->HasText() || !Usable(w))
        return;
    // One character per E_CONTROL, inserted at the caret: "ac" with caret 1 typing "b" gives
    // "abc", caret 2. Stops once a handler destroys the control.
    for (char c : text) {
        std::string t = w->title;
        int caret = std::max(0, std::min(w->caret, static_cast<int>(t.size())));
        t.insert(static_cast<size_t>(caret), 1, c);
        kitcore::UserTextChanged(w, t, caret + 1);
        if (w->dying)
            return;
    }
}

void Backend::UserBackspace(Win* w, int count) {
    if (!w || !w->HasText() || !Usable(w))
        return;
    for (int i = 0; i < count; ++i) {
        std::string t = w->title;
        int caret = std::max(0, std::min(w->caret, static_cast<int>(t.size())));
        // Stops at the start of the text, so extra backspaces do nothing.
        if (caret == 0)
            return;
        t.erase(static_cast<size_t>(caret - 1), 1);
        kitcore::UserTextChanged(w, t, caret - 1);
        if (w->dying)
            return;
    }
}

void Backend::UserListSelect(Win* w, int index, bool dbl) {
    if (!w || !w->IsList() || !Usable(w))
        return;
    long h = w->handle;
    // A double click is a single select then a double-click event, the second only if the first
    // left the control alive.
    kitcore::UserListSelected(w, index, false);
    if (dbl && Alive(h))
        kitcore::UserListSelected(w, index, true);
}

void Backend::UserCommand(Win* w, MENU_TAG tag) { kitcore::UserCommand(w, tag); }

void Backend::UserFocus(Win* w) { kitcore::UserFocusMoved(w); }

bool DeliverPosted() {
    auto& q = Driver().posted;
    if (q.empty())
        return false;
    // One posted event per call; true even when its window is gone and nothing was dispatched.
    auto item = q.front();
    q.pop_front();
    Win* w = Get(reinterpret_cast<WINDOW>(static_cast<intptr_t>(item.first)));
    if (w)
        Dispatch(w, item.second);
    return true;
}

} // namespace kitcore
