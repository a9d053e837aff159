/*
 * Implements the test driver over kitcore's shared state and the active backend. Setup calls fill
 * the DriverState queues that the core's loops consume. User actions resolve a handle with Get and
 * hand the live Win to the backend, which reports back into kitcore. Queries prefer the backend's
 * view of a window or menu and fall back to the Win model when it offers none. Most calls on a
 * null or stale handle do nothing or return an empty, false, zero or -1 value.
 */
#include "kit/kitdriver.h"
#include "kit/kitcore.h"

using namespace kitcore;

namespace kitdrv {

void Reset() {
    DriverState& d = Driver();
    // The whole struct is replaced first, so every queue and record is dropped before test mode is
    // set; endByExit defaults to true in the struct and must be cleared after.
    d = DriverState{};
    d.testMode = true;
    d.endByExit = false;
}

void EndByExit(bool on) { Driver().endByExit = on; }

void AddStep(std::function<void()> step) { Driver().steps.push_back(std::move(step)); }

void OnDialog(int resId, std::function<void(WINDOW)> script) {
    Driver().dialogs[resId].push_back(std::move(script));
}

void AnswerBox(int answer, std::function<void()> during) {
    Driver().answers.emplace_back(answer, std::move(during));
}

void Flush() {
    // Nothing is settled before StartApp has made the screen window or once the application has
    // ended.
    if (Screen() && !Ended())
        TheBackend().Settle();
}

void Advance(long ms) {
    // Zero or negative ms never reaches the backend.
    if (Screen() && !Ended() && ms > 0)
        TheBackend().Advance(ms);
}

void Post(WINDOW win, const EVENT& ev) {
    Win* w = Get(win);
    // The numeric handle and a copy of the event are queued; a stale handle queues nothing.
    if (w)
        Driver().posted.emplace_back(w->handle, ev);
}

void Click(WINDOW ctl) {
    if (Win* w = Get(ctl))
        TheBackend().UserClick(w);
}

void Type(WINDOW ctl, const char* text) {
    Win* w = Get(ctl);
    if (w && text)
        TheBackend().UserType(w, text);
}

void Backspace(WINDOW ctl, int count) {
    if (Win* w = Get(ctl))
        TheBackend().UserBackspace(w, count);
}

void Focus(WINDOW ctl) {
    Win* w = Get(ctl);
    // Only controls take the focus; a window handle is ignored.
    if (w && w->IsControl())
        TheBackend().UserFocus(w);
}

void ListClick(WINDOW ctl, int index) {
    if (Win* w = Get(ctl))
        TheBackend().UserListSelect(w, index, false);
}

void ListDoubleClick(WINDOW ctl, int index) {
    if (Win* w = Get(ctl))
        TheBackend().UserListSelect(w, index, true);
}

void Command(WINDOW win, MENU_TAG tag) {
    if (Win* w = Get(win))
        TheBackend().UserCommand(w, tag);
}

void CloseBox(WINDOW win) { UserClose(Get(win)); }

void DoubleClick(WINDOW win, PNT where) {
    Win* w = Get(win);
    // The event skips the backend and goes straight to the handler, with only its type and
    // position set and the rest zeroed.
    if (!w || w->IsControl())
        return;
    EVENT ev{};
    ev.type = E_MOUSE_DBL;
    ev.v.mouse.where = where;
    Dispatch(w, ev);
}

bool Exists(WINDOW win) {
    Win* w = Get(win);
    // A window whose destruction has begun counts as gone even though its handle still resolves.
    return w && !w->dying;
}

namespace {
// False for a null window or when the backend reports no view; callers then read the model.
bool ViewOf(Win* w, PeerView& v) { return w && TheBackend().View(w, v); }
}

bool IsVisible(WINDOW win) {
    Win* w = Get(win);
    PeerView v;
    // The backend's view wins; with neither a view nor a window the answer is false.
    if (ViewOf(w, v))
        return v.visible;
    return w && w->visible;
}

bool IsEnabled(WINDOW win) {
    Win* w = Get(win);
    PeerView v;
    if (ViewOf(w, v))
        return v.enabled;
    return w && w->enabled;
}

bool Checked(WINDOW win) {
    Win* w = Get(win);
    PeerView v;
    if (ViewOf(w, v))
        return v.checked;
    return w && w->checked;
}

std::string Title(WINDOW win) {
    Win* w = Get(win);
    return w ? w->title : std::string();
}

std::string Shown(WINDOW win) {
    Win* w = Get(win);
    PeerView v;
    if (ViewOf(w, v))
        return v.shown;
    return w ? w->Shown() : std::string();
}

int ShownSelection(WINDOW win) {
    Win* w = Get(win);
    PeerView v;
    if (ViewOf(w, v))
        return v.sel;
    return w ? w->sel : -1;
}

int ShownCount(WINDOW win) {
    Win* w = Get(win);
    PeerView v;
    if (ViewOf(w, v))
        return v.count;
    return w ? static_cast<int>(w->items.size()) : 0;
}

int Caret(WINDOW win) {
    Win* w = Get(win);
    return w ? w->caret : 0;
}

int SelStart(WINDOW win) {
    Win* w = Get(win);
    return w ? w->selStart : 0;
}

std::string ListItem(WINDOW ctl, int index) {
    Win* w = Get(ctl);
    // Negative or too-large indexes give an empty string, as does a stale handle.
    if (!w || index < 0 || index >= static_cast<int>(w->items.size()))
        return std::string();
    return w->items[static_cast<size_t>(index)];
}

bool HasMenuItem(WINDOW win, MENU_TAG tag) {
    Win* w = Get(win);
    return w && w->FindMenu(tag);
}

bool MenuEnabled(WINDOW win, MENU_TAG tag) {
    Win* w = Get(win);
    if (!w)
        return false;
    bool enabled = false;
    std::string title;
    // A backend menu view takes precedence over the model's MenuItem.
    if (TheBackend().MenuView(w, tag, enabled, title))
        return enabled;
    MenuItem* m = w->FindMenu(tag);
    return m && m->enabled;
}

std::string MenuTitle(WINDOW win, MENU_TAG tag) {
    Win* w = Get(win);
    if (!w)
        return std::string();
    bool enabled = false;
    std::string title;
    if (TheBackend().MenuView(w, tag, enabled, title))
        return title;
    MenuItem* m = w->FindMenu(tag);
    return m ? m->title : std::string();
}

// FocusHandle is checked again so that focus left on a destroyed window reads as NULL_WIN.
WINDOW Focused() { return Get(FocusHandle()) ? FocusHandle() : NULL_WIN; }

WINDOW TaskWindow() { return Handle(Task()); }

std::vector<WINDOW> Children(WINDOW win) {
    std::vector<WINDOW> out;
    if (Win* w = Get(win))
        for (Win* c : w->children)
            if (!c->dying)
                out.push_back(Handle(c));
    return out;
}

std::vector<std::string> ShownTexts(WINDOW win) {
    std::vector<std::string> out;
    if (Win* w = Get(win))
        for (const auto& t : w->drawn)
            out.push_back(t.text);
    return out;
}

const std::vector<Box>& Boxes() { return Driver().boxes; }
int Beeps() { return Driver().beeps; }
int BusyCursors() { return Driver().busy; }
const std::vector<std::string>& Reports() { return Driver().reports; }

bool Screenshot(WINDOW win, const std::string& path) {
    Win* w = Get(win);
    // Also false before the screen window exists.
    return w && Screen() && TheBackend().Screenshot(w, path);
}

} // namespace kitdrv
