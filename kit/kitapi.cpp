// The xvt_* calls: checks on the handle, the model kept by the core, and the
// backend told of every change.
#include "kit/kit.h"
#include "kit/kitcore.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

using namespace kitcore;

namespace {

// Values of every attribute other than the five computed ones in xvt_vobj_get_attr, stored by
// xvt_vobj_set_attr. The window argument is ignored, so all windows share one table, and an
// attribute never set reads back as 0.
std::map<long, long> gAttrs;

// Only live document, plain and child windows take drawing calls and can parent a W_CHILD; null,
// dying, screen, task, dialog and control windows are refused.
bool Drawable(Win* w) {
    return w && !w->dying && (w->type == W_DOC || w->type == W_PLAIN || w->type == W_CHILD);
}

// Narrowed to short; a rect {top 10, left 20, bottom 110, right 320} gives width 300 and height
// 100.
short Width(const RCT& r) { return static_cast<short>(r.right - r.left); }
short Height(const RCT& r) { return static_cast<short>(r.bottom - r.top); }

// Callers guarantee size > 0. Copies at most size-1 bytes and always terminates, so "Hello" into a
// buffer of 4 becomes "Hel".
void CopyOut(const std::string& s, char* buf, int size) {
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
}

// Flattens the menu bar resource into w->menu: each top entry, then its items, each item holding
// in menu the index of its top entry. A bar A(a1,a2), B(b1) becomes [A,a1,a2,B,b1] with a1.menu =
// 0 and b1.menu = 3, which UserCommand uses to check the top entry. An unknown id leaves the
// window without a menu and menuBarId unchanged.
void LoadMenuBar(Win* w, int id) {
    const KIT_MENUBAR_RES* bar = xvt_res_find_menubar(id);
    if (!bar)
        return;
    w->menuBarId = id;
    for (int i = 0; i < bar->count; ++i) {
        const KIT_MENU_RES& top = bar->menus[i];
        MenuItem entry;
        entry.tag = top.tag;
        entry.title = top.title ? top.title : "";
        entry.enabled = !(top.flags & MENU_FLAG_DISABLED);
        // Taken before the push_back, so it is the position the top entry lands at.
        int index = static_cast<int>(w->menu.size());
        w->menu.push_back(entry);
        for (int j = 0; j < top.count; ++j) {
            const KIT_MENU_RES& it = top.items[j];
            MenuItem item;
            item.tag = it.tag;
            item.title = it.title ? it.title : "";
            item.enabled = !(it.flags & MENU_FLAG_DISABLED);
            item.separator = (it.flags & MENU_FLAG_SEPARATOR) != 0;
            item.menu = index;
            w->menu.push_back(item);
        }
    }
}

// After E_CREATE: a window that did not set its own visibility shows now,
// unless it was asked to start hidden.
void ShowAfterCreate(Win* w, bool wanted) {
    // The E_CREATE handler may have destroyed the window, hence the check by handle. visTouched
    // means the handler set visibility itself, and that choice stands.
    if (!Alive(w->handle) || w->visTouched || !wanted)
        return;
    w->visible = true;
    TheBackend().Visibility(w);
}

// Formats the text, takes a scripted answer in test mode, lets the backend show the box, records
// it in d.boxes and returns the chosen button index. A null format or an ended application returns
// 0 with nothing shown.
int PostBox(kitdrv::BoxKind kind, std::vector<std::string> buttons, const char* fmt, va_list ap) {
    if (!fmt || Ended())
        return 0;
    // vsnprintf consumes a va_list, so a copy measures the length and the original then formats.
    // The buffer gets one extra byte for the terminator, which the second resize drops.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text;
    // A length of 0 or an encoding error (negative) leaves the text empty.
    if (n > 0) {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&text[0], text.size(), fmt, ap);
        text.resize(static_cast<size_t>(n));
    }
    int answer = 0;
    std::function<void()> during;
    DriverState& d = Driver();
    if (d.testMode)
        NextAnswer(answer, during);
    // Scripted answers are clamped to a real button unless they name the Escape or Return key;
    // answer 5 with two buttons becomes 1. With no scripted answer queued the answer stays 0.
    int last = static_cast<int>(buttons.size()) - 1;
    if (answer != kitdrv::kEscape && answer != kitdrv::kReturn)
        answer = std::max(0, std::min(answer, last));
    // Outside test mode -1 makes the backend wait for a person.
    if (!d.testMode)
        answer = -1;
    std::string shown;
    int chosen = TheBackend().MessageBox(kind, text, buttons, answer, during, shown);
    // The backend's result is clamped too, so the recorded and returned index always names a
    // button.
    chosen = std::max(0, std::min(chosen, last));
    d.boxes.push_back(kitdrv::Box{kind, text, buttons, chosen, shown});
    return chosen;
}

} // namespace

extern "C" {

// Returns at once while an application is running. When the screen cannot be opened it prints an
// error and exits with status 1 if endByExit is set, otherwise returns. The screen window comes
// first (StartApp), then the task window covering it; the call only returns once RunApp sees the
// application ended.
void xvt_app_create(int argc, char** argv, unsigned long, EVENT_HANDLER task_handler,
                    XVT_CONFIG* config) {
    if (Task() && !Ended())
        return;     // one application at a time
    if (!TheBackend().Open(argc, argv)) {
        std::fprintf(stderr, "kit: cannot open the screen\n");
        if (Driver().endByExit)
            std::exit(1);
        return;
    }
    StartApp();
    Win* task = NewWin(W_TASK, nullptr);
    task->rect = Screen()->rect;
    task->handler = task_handler;
    if (config && config->task_title)
        task->title = config->task_title;
    if (config && config->menu_bar_id)
        LoadMenuBar(task, config->menu_bar_id);
    // Set before CreatePeer and E_CREATE, so the task handler can already find itself through
    // Task() and end the application by destroying it.
    SetTask(task);
    TheBackend().CreatePeer(task);
    EVENT ev{};
    ev.type = E_CREATE;
    Dispatch(task, ev);
    RunApp();
}

// Destroying the task ends the whole application in the core; both calls do the same.
void xvt_app_allow_quit(void) { Destroy(Task()); }
void xvt_app_destroy(void) { Destroy(Task()); }

// Only document, plain and child types are made. A child needs a drawable parent; any other type
// is parented to the screen, whatever parent says. Menus load only for documents. The backend peer
// exists before E_CREATE is sent.
WINDOW xvt_win_create(WIN_TYPE type, const RCT* rct, const char* title, int menu_bar_id,
                      WINDOW parent, long flags, EVENT_MASK mask, EVENT_HANDLER handler,
                      void* app_data) {
    if (!Screen() || Ended())
        return NULL_WIN;
    if (type != W_DOC && type != W_PLAIN && type != W_CHILD)
        return NULL_WIN;
    Win* p = Get(parent);
    if (type == W_CHILD) {
        if (!Drawable(p))
            return NULL_WIN;
    } else {
        p = Screen();
    }
    Win* w = NewWin(type, p);
    if (rct)
        w->rect = *rct;
    w->title = title ? title : "";
    w->flags = flags;
    w->mask = mask;
    w->handler = handler;
    w->data = app_data;
    if (type == W_DOC && menu_bar_id)
        LoadMenuBar(w, menu_bar_id);
    TheBackend().CreatePeer(w);
    // Kept apart because the E_CREATE handler may destroy w; the handle is returned even then, and
    // Get later yields null for it.
    long h = w->handle;
    EVENT ev{};
    ev.type = E_CREATE;
    Dispatch(w, ev);
    // WSF_INVISIBLE asks the window to start hidden.
    if (Alive(h))
        ShowAfterCreate(w, !(flags & WSF_INVISIBLE));
    return reinterpret_cast<WINDOW>(static_cast<intptr_t>(h));
}

void* xvt_vobj_get_data(WINDOW win) {
    Win* w = Get(win);
    return w ? w->data : nullptr;
}

void xvt_vobj_set_data(WINDOW win, void* app_data) {
    if (Win* w = Get(win))
        w->data = app_data;
}

WIN_TYPE xvt_vobj_get_type(WINDOW win) {
    Win* w = Get(win);
    return w ? w->type : W_NONE;
}

void xvt_vobj_destroy(WINDOW win) { Destroy(Get(win)); }

void xvt_vobj_move(WINDOW win, const RCT* rct) {
    Win* w = Get(win);
    // The task window never moves; Move itself refuses the screen.
    if (w && rct && w != Task())
        Move(w, *rct);
}

// Client coordinates start at 0,0 with the window's size: a rect {10,20,110,320} gives
// {0,0,100,300}. An unknown window yields all zeros, yet rct is still returned.
RCT* xvt_vobj_get_client_rect(WINDOW win, RCT* rct) {
    if (!rct)
        return nullptr;
    *rct = RCT{0, 0, 0, 0};
    if (Win* w = Get(win)) {
        rct->bottom = Height(w->rect);
        rct->right = Width(w->rect);
    }
    return rct;
}

// The window's rect in its parent's coordinates; a document with a menu extends upward by the menu
// bar, so top 50 with a 24-high bar becomes 26.
RCT* xvt_vobj_get_outer_rect(WINDOW win, RCT* rct) {
    if (!rct)
        return nullptr;
    *rct = RCT{0, 0, 0, 0};
    if (Win* w = Get(win)) {
        *rct = w->rect;
        if (w->type == W_DOC && !w->menu.empty())
            rct->top = static_cast<short>(rct->top - TheBackend().MenuBarHeight());
    }
    return rct;
}

void xvt_vobj_set_visible(WINDOW win, BOOLEAN visible) {
    Win* w = Get(win);
    // Screen and task visibility cannot be changed. visTouched tells ShowAfterCreate that
    // visibility was chosen explicitly.
    if (!w || w->dying || w == Screen() || w == Task())
        return;
    w->visTouched = true;
    w->visible = visible != FALSE;
    TheBackend().Visibility(w);
}

void xvt_vobj_set_enabled(WINDOW win, BOOLEAN enabled) {
    Win* w = Get(win);
    // The screen and task cannot be disabled.
    if (!w || w->dying || w == Screen() || w == Task())
        return;
    w->enabled = enabled != FALSE;
    TheBackend().Enabled(w);
}

char* xvt_vobj_get_title(WINDOW win, char* buf, int size) {
    Win* w = Get(win);
    // Null for an unknown window, missing buffer or non-positive size; otherwise a truncated,
    // terminated copy.
    if (!w || !buf || size <= 0)
        return nullptr;
    CopyOut(w->title, buf, size);
    return buf;
}

void xvt_vobj_set_title(WINDOW win, const char* title) {
    Win* w = Get(win);
    // The task's title may change, the screen's may not.
    if (!w || w->dying || w == Screen())
        return;
    w->title = title ? title : "";
    // In a text control the caret and selection start move to the end, so "abc" leaves caret 3,
    // selStart 3 and an empty selection.
    if (w->HasText()) {
        w->caret = static_cast<int>(w->title.size());
        w->selStart = w->caret;
    }
    TheBackend().Title(w);
}

// The window argument is ignored. Five attributes are computed from the live model, the size ones
// giving 0 before the screen exists; every other one comes from gAttrs.
long xvt_vobj_get_attr(WINDOW, long attr) {
    switch (attr) {
    case ATTR_SCREEN_WINDOW:
        return static_cast<long>(reinterpret_cast<intptr_t>(Handle(Screen())));
    case ATTR_TASK_WINDOW:
        return static_cast<long>(reinterpret_cast<intptr_t>(Handle(Task())));
    case ATTR_SCREEN_HEIGHT:
        return Screen() ? Height(Screen()->rect) : 0;
    case ATTR_SCREEN_WIDTH:
        return Screen() ? Width(Screen()->rect) : 0;
    case ATTR_MENU_HEIGHT:
        return Screen() ? TheBackend().MenuBarHeight() : 0;
    default: {
        auto it = gAttrs.find(attr);
        return it == gAttrs.end() ? 0 : it->second;
    }
    }
}

void xvt_vobj_set_attr(WINDOW, long attr, long value) {
    switch (attr) {
    case ATTR_SCREEN_WINDOW:
    case ATTR_TASK_WINDOW:
    case ATTR_SCREEN_HEIGHT:
    case ATTR_SCREEN_WIDTH:
    case ATTR_MENU_HEIGHT:
        // Writes to the computed attributes are dropped silently.
        return;     // read-only
    default:
        gAttrs[attr] = value;
    }
}

void xvt_rect_set(RCT* rct, short top, short left, short bottom, short right) {
    // RCT fields run top, left, bottom, right, matching the argument order.
    if (rct)
        *rct = RCT{top, left, bottom, right};
}

// ---------------------------------------------------------------- drawing

DRAW_CTOOLS* xvt_dwin_get_draw_ctools(WINDOW win, DRAW_CTOOLS* tools) {
    // Null tools gives null; an unknown window yields value-initialized tools. These tool setters
    // only store, never tell the backend, and accept any window, even a dying one.
    if (!tools)
        return nullptr;
    Win* w = Get(win);
    *tools = w ? w->tools : DRAW_CTOOLS{};
    return tools;
}

void xvt_dwin_set_draw_ctools(WINDOW win, const DRAW_CTOOLS* tools) {
    Win* w = Get(win);
    if (w && tools)
        w->tools = *tools;
}

void xvt_dwin_set_cpen(WINDOW win, const CPEN* pen) {
    Win* w = Get(win);
    if (w && pen)
        w->tools.pen = *pen;
}

void xvt_dwin_set_cbrush(WINDOW win, const CBRUSH* brush) {
    Win* w = Get(win);
    if (w && brush)
        w->tools.brush = *brush;
}

void xvt_dwin_set_fore_color(WINDOW win, COLOR color) {
    if (Win* w = Get(win))
        w->tools.fore_color = color;
}

void xvt_dwin_set_back_color(WINDOW win, COLOR color) {
    if (Win* w = Get(win))
        w->tools.back_color = color;
}

void xvt_dwin_clear(WINDOW win, COLOR color) {
    Win* w = Get(win);
    if (!Drawable(w))
        return;
    // Clearing also forgets every recorded text, so the driver sees an empty window.
    w->drawn.clear();
    TheBackend().Clear(w, color);
}

void xvt_dwin_invalidate_rect(WINDOW win, const RCT* rct) {
    Win* w = Get(win);
    if (!Drawable(w))
        return;
    // Starts from the client area, normalizes rct (corners in any order) and intersects. Client
    // 100x300 with rct {120,50,80,400} gives {80,50,100,300}.
    RCT r{0, 0, Height(w->rect), Width(w->rect)};
    if (rct) {
        r.top = std::max(r.top, std::min(rct->top, rct->bottom));
        r.left = std::max(r.left, std::min(rct->left, rct->right));
        r.bottom = std::min(r.bottom, std::max(rct->top, rct->bottom));
        r.right = std::min(r.right, std::max(rct->left, rct->right));
    }
    // An empty intersection tells the backend nothing.
    if (r.bottom <= r.top || r.right <= r.left)
        return;
    TheBackend().Invalidate(w, r);
}

void xvt_dwin_draw_rect(WINDOW win, const RCT* rct) {
    Win* w = Get(win);
    if (!Drawable(w) || !rct)
        return;
    // Normalized the same way; only a solid brush removes recorded texts.
    RCT r{std::min(rct->top, rct->bottom), std::min(rct->left, rct->right),
          std::max(rct->top, rct->bottom), std::max(rct->left, rct->right)};
    if (w->tools.brush.pat == PAT_SOLID) {
        // A filled rectangle covers the texts whose baseline start lies in it.
        auto covered = [&r](const Win::DrawnText& t) {
            // y is a baseline, so y-1 is the row above it: a rect with top 10 and bottom 20 covers
            // texts whose y is 11 to 20 and whose x is in [left, right).
            return t.x >= r.left && t.x < r.right && t.y - 1 >= r.top && t.y - 1 < r.bottom;
        };
        w->drawn.erase(std::remove_if(w->drawn.begin(), w->drawn.end(), covered), w->drawn.end());
    }
    TheBackend().DrawRect(w, r);
}

void xvt_dwin_draw_set_pos(WINDOW win, PNT pos) {
    // Only stores the pen position; draw_line starts from it.
    if (Win* w = Get(win))
        w->pos = pos;
}

void xvt_dwin_draw_line(WINDOW win, PNT pos) {
    Win* w = Get(win);
    if (!Drawable(w))
        return;
    // The end point becomes the new position, so successive calls draw a connected polyline.
    TheBackend().DrawLine(w, w->pos, pos);
    w->pos = pos;
}

void xvt_dwin_draw_text(WINDOW win, int x, int y, const char* text, int len) {
    Win* w = Get(win);
    if (!Drawable(w) || !text)
        return;
    // A negative len means NUL-terminated; otherwise at most len bytes, stopping early at a NUL.
    size_t n = len < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(len));
    std::string shown(text, n);
    // A text drawn at the same place replaces what was there.
    auto same = [x, y](const Win::DrawnText& t) { return t.x == x && t.y == y; };
    // The record keeps one text per (x, y), the newest last.
    w->drawn.erase(std::remove_if(w->drawn.begin(), w->drawn.end(), same), w->drawn.end());
    w->drawn.push_back(Win::DrawnText{x, y, shown});
    TheBackend().DrawText(w, x, y, shown);
}

int xvt_dwin_get_text_width(WINDOW win, const char* text, int len) {
    Win* w = Get(win);
    if (!w || !text)
        return 0;
    size_t n = len < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(len));
    // Measured by the backend's font; 0 for an unknown window or null text.
    return TheBackend().TextWidth(w, std::string(text, n));
}

void xvt_dwin_get_font_metrics(WINDOW win, int* leading, int* ascent, int* descent) {
    // Outputs stay zero for an unknown window; null pointers are skipped.
    int l = 0, a = 0, d = 0;
    if (Win* w = Get(win))
        TheBackend().FontMetrics(w, l, a, d);
    if (leading)
        *leading = l;
    if (ascent)
        *ascent = a;
    if (descent)
        *descent = d;
}

} // extern "C"

// Every window draws with the one Latin-1 font of its backend; a font object
// only stands for it.
struct kit_font_tag {
    // Handle of the window the font was taken from; no font call reads it.
    long window;
};

extern "C" {

FONT_ID xvt_dwin_get_font(WINDOW win) {
    Win* w = Get(win);
    if (!w)
        return nullptr;
    // Every call allocates a new object that xvt_font_destroy frees.
    return new kit_font_tag{w->handle};
}

// Setting a font has no effect.
void xvt_dwin_set_font(WINDOW, FONT_ID) {}

void xvt_font_destroy(FONT_ID font) { delete font; }

// ---------------------------------------------------------------- timers

long xvt_timer_create(WINDOW win, long interval_ms) { return CreateTimer(Get(win), interval_ms); }

// Unknown timer ids are ignored by the core.
void xvt_timer_destroy(long id) { DestroyTimer(id); }

// ---------------------------------------------------------------- menus

void xvt_menu_set_item_enabled(WINDOW win, MENU_TAG tag, BOOLEAN enabled) {
    Win* w = Get(win);
    if (!w || w->dying)
        return;
    // Separators are never found; a top entry can be found by its tag. The backend hears of the
    // single item changed.
    if (MenuItem* m = w->FindMenu(tag)) {
        m->enabled = enabled != FALSE;
        TheBackend().MenuChanged(w, *m);
    }
}

void xvt_menu_set_item_title(WINDOW win, MENU_TAG tag, const char* title) {
    Win* w = Get(win);
    if (!w || w->dying)
        return;
    if (MenuItem* m = w->FindMenu(tag)) {
        m->title = title ? title : "";
        TheBackend().MenuChanged(w, *m);
    }
}

void xvt_menu_update(WINDOW win) {
    Win* w = Get(win);
    if (!w || w->dying)
        return;
    // Re-sends every non-separator entry so the backend can redraw the whole menu.
    for (auto& m : w->menu)
        if (!m.separator)
            TheBackend().MenuChanged(w, m);
}

// ---------------------------------------------------------------- message boxes

void xvt_dm_post_note(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // One OK button; the chosen index is dropped.
    PostBox(kitdrv::Note, {"OK"}, fmt, ap);
    va_end(ap);
}

void xvt_dm_post_warning(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    PostBox(kitdrv::Warning, {"OK"}, fmt, ap);
    va_end(ap);
}

void xvt_dm_post_error(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    PostBox(kitdrv::Error, {"OK"}, fmt, ap);
    va_end(ap);
}

ASK_RESPONSE xvt_dm_post_ask(const char* btn1, const char* btn2, const char* btn3,
                             const char* fmt, ...) {
    // btn1 defaults to "OK"; btn2 and btn3 are appended only when given, so the index of the
    // chosen button depends on which are present.
    std::vector<std::string> buttons{btn1 ? btn1 : "OK"};
    if (btn2)
        buttons.push_back(btn2);
    if (btn3)
        buttons.push_back(btn3);
    va_list ap;
    va_start(ap, fmt);
    // Returns 0 without a box for a null format or after the application ended.
    int chosen = PostBox(kitdrv::Ask, buttons, fmt, ap);
    va_end(ap);
    // The answer names the button: with btn2 missing, btn3 is still RESP_3.
    if (chosen == 1 && !btn2)
        return RESP_3;
    return static_cast<ASK_RESPONSE>(chosen);
}

// ---------------------------------------------------------------- screen

void xvt_scr_beep(void) {
    // Counted even without a screen, so the driver sees beeps made before the application starts.
    CountBeep();
    if (Screen())
        TheBackend().Beep();
}

void xvt_scr_set_busy_cursor(void) {
    CountBusy();
    if (Screen())
        TheBackend().BusyCursor();
}

void xvt_scr_set_focus_vobj(WINDOW win) {
    Win* w = Get(win);
    // Only live controls take focus. The focus handle is set directly, and no E_CONTROL focus
    // event is sent, unlike a focus move by the user.
    if (!w || w->dying || !w->IsControl())
        return;
    SetFocusHandle(win);
    TheBackend().Focus(w);
}

// ---------------------------------------------------------------- dialogs and controls

WINDOW xvt_dlg_create_res(WIN_TYPE type, int res_id, EVENT_MASK mask, EVENT_HANDLER handler,
                          void* app_data) {
    // Fails before the application starts, after it ended, or for an unknown resource id.
    if (!Screen() || Ended())
        return NULL_WIN;
    const KIT_DLG_RES* res = xvt_res_find_dialog(res_id);
    if (!res)
        return NULL_WIN;
    // The model always holds a W_MODAL window; type only decides whether this call blocks in
    // RunModal.
    Win* d = NewWin(W_MODAL, Screen());
    d->resId = res_id;
    d->title = res->title ? res->title : "";
    d->mask = mask;
    d->handler = handler;
    d->data = app_data;
    short sw = Width(Screen()->rect), sh = Height(Screen()->rect);
    // Centered on the screen: 800x600 with a 300x200 dialog gives left 250 and top 200; a dialog
    // larger than the screen starts at 0.
    d->rect.left = static_cast<short>(std::max(0, (sw - res->width) / 2));
    d->rect.top = static_cast<short>(std::max(0, (sh - res->height) / 2));
    d->rect.right = static_cast<short>(d->rect.left + res->width);
    d->rect.bottom = static_cast<short>(d->rect.top + res->height);
    for (int i = 0; i < res->count; ++i) {
        const KIT_CTL_RES& cr = res->ctls[i];
        // Controls are made from the resource before the peer, so CreatePeer sees the complete
        // dialog; each caret starts at the end of its text.
        Win* c = NewWin(static_cast<WIN_TYPE>(cr.kind), d);
        c->ctlId = cr.id;
        c->ctlFlags = cr.flags;
        c->rect = RCT{cr.top, cr.left, cr.bottom, cr.right};
        c->title = cr.title ? cr.title : "";
        c->caret = c->selStart = static_cast<int>(c->title.size());
        c->enabled = !(cr.flags & CTL_FLAG_DISABLED);
        c->visible = !(cr.flags & CTL_FLAG_INVISIBLE);
    }
    TheBackend().CreatePeer(d);
    long h = d->handle;
    EVENT ev{};
    ev.type = E_CREATE;
    Dispatch(d, ev);
    // The E_CREATE handler destroyed the dialog; its stale handle is still returned.
    if (!Alive(h))
        return reinterpret_cast<WINDOW>(static_cast<intptr_t>(h));
    ShowAfterCreate(d, true);
    // RunModal returns only once the dialog is gone or the application ended, so the returned
    // handle then names a destroyed window.
    if (type == W_MODAL)
        RunModal(d);
    return reinterpret_cast<WINDOW>(static_cast<intptr_t>(h));
}

WINDOW xvt_win_get_ctl(WINDOW parent, int id) {
    Win* p = Get(parent);
    if (!p)
        return NULL_WIN;
    // Searches direct children only, returning the first live control with that id.
    for (Win* c : p->children)
        if (c->IsControl() && c->ctlId == id && !c->dying)
            return Handle(c);
    return NULL_WIN;
}

void xvt_ctl_set_text_sel(WINDOW ctl, int first, int last) {
    Win* w = Get(ctl);
    if (!w || w->dying || !w->HasText())
        return;
    int n = static_cast<int>(w->title.size());
    // Clamped to the text: "hello" with first -2 and last 9 gives 0 and 5, and a last below first
    // becomes first. selStart takes first, the caret takes last.
    first = std::max(0, std::min(first, n));
    last = std::max(first, std::min(last, n));
    w->selStart = first;
    w->caret = last;
    TheBackend().TextSel(w);
}

BOOLEAN xvt_ctl_is_checked(WINDOW ctl) {
    Win* w = Get(ctl);
    // Reads the flag of any window, dying or not, of any type.
    return w && w->checked ? TRUE : FALSE;
}

void xvt_ctl_set_checked(WINDOW ctl, BOOLEAN checked) {
    Win* w = Get(ctl);
    // Only checkboxes and radio buttons take a check mark.
    if (!w || w->dying || (w->type != WC_CHECKBOX && w->type != WC_RADIOBUTTON))
        return;
    w->checked = checked != FALSE;
    TheBackend().Checked(w);
}

void xvt_ctl_check_radio_button(WINDOW ctl, WINDOW* group, int count) {
    Win* chosen = Get(ctl);
    if (!chosen || chosen->dying || chosen->type != WC_RADIOBUTTON)
        return;
    // Unchecks the other checked radio buttons of the group, skipping unknown and non-radio
    // handles, then checks the chosen one. A null group only checks it, and the chosen button need
    // not be in the group.
    for (int i = 0; group && i < count; ++i) {
        Win* b = Get(group[i]);
        if (b && b != chosen && b->type == WC_RADIOBUTTON && b->checked) {
            b->checked = false;
            TheBackend().Checked(b);
        }
    }
    chosen->checked = true;
    TheBackend().Checked(chosen);
}

// ---------------------------------------------------------------- lists

static Win* ListOf(WINDOW ctl) {
    Win* w = Get(ctl);
    // Null unless the handle is a live list control.
    return w && !w->dying && w->IsList() ? w : nullptr;
}

BOOLEAN xvt_list_add(WINDOW ctl, int index, const char* text) {
    Win* w = ListOf(ctl);
    if (!w || !text)
        return FALSE;
    int n = static_cast<int>(w->items.size());
    // A negative or too large index appends.
    if (index < 0 || index > n)
        index = n;
    w->items.insert(w->items.begin() + index, text);
    // Keeps the selection on the same entry: items [a,b,c] with sel 1, insert at 1, gives sel 2,
    // still b. No selection (-1) never moves, since index is at least 0.
    if (w->sel >= index)
        ++w->sel;
    // Logs fill their lists an entry at a time: the end needs no rebuild.
    if (index == n)
        TheBackend().ListAppended(w);
    else
        TheBackend().ListChanged(w);
    return TRUE;
}

BOOLEAN xvt_list_rem(WINDOW ctl, int index) {
    Win* w = ListOf(ctl);
    if (!w || index < 0 || index >= static_cast<int>(w->items.size()))
        return FALSE;
    w->items.erase(w->items.begin() + index);
    // Removing the selected entry clears the selection and a list button's text; removing an
    // earlier one shifts it down, e.g. sel 2 after removing 0 becomes 1.
    if (w->sel == index) {
        w->sel = -1;
        if (w->type == WC_LISTBUTTON)
            w->title.clear();
    } else if (w->sel > index) {
        --w->sel;
    }
    TheBackend().ListChanged(w);
    return TRUE;
}

BOOLEAN xvt_list_clear(WINDOW ctl) {
    Win* w = ListOf(ctl);
    if (!w)
        return FALSE;
    w->items.clear();
    w->sel = -1;
    if (w->type == WC_LISTBUTTON)
        w->title.clear();
    TheBackend().ListChanged(w);
    return TRUE;
}

int xvt_list_count_all(WINDOW ctl) {
    Win* w = ListOf(ctl);
    return w ? static_cast<int>(w->items.size()) : 0;
}

BOOLEAN xvt_list_set_sel(WINDOW ctl, int index, BOOLEAN selected) {
    Win* w = ListOf(ctl);
    if (!w || index < 0 || index >= static_cast<int>(w->items.size()))
        return FALSE;
    // Selecting mirrors the entry into the text of every list type but a list box, with the caret
    // at its end. Deselecting an entry that is not the selection changes nothing, yet the backend
    // is still told.
    if (selected) {
        w->sel = index;
        if (w->type != WC_LISTBOX) {
            w->title = w->items[static_cast<size_t>(index)];
            w->caret = w->selStart = static_cast<int>(w->title.size());
        }
    } else if (w->sel == index) {
        w->sel = -1;
        if (w->type == WC_LISTBUTTON)
            w->title.clear();
    }
    TheBackend().ListChanged(w);
    return TRUE;
}

int xvt_list_get_sel_index(WINDOW ctl) {
    Win* w = ListOf(ctl);
    // -1 means no selection, also for a handle that is not a list.
    return w ? w->sel : -1;
}

char* xvt_list_get_first_sel(WINDOW ctl, char* buf, int size) {
    Win* w = ListOf(ctl);
    // Null when nothing is selected; otherwise a truncated copy of the selected entry.
    if (!w || !buf || size <= 0 || w->sel < 0)
        return nullptr;
    CopyOut(w->items[static_cast<size_t>(w->sel)], buf, size);
    return buf;
}

} // extern "C"
