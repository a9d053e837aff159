// The headless backend: no screen at all. Windows live only in the core's
// model, updates and posted events are delivered when the driver flushes,
// timers run on a virtual clock, and everything drawn is recorded.
#include "kit/kitcore.h"
#include "kit/kitheadless.h"

#include <algorithm>
#include <map>

namespace {

using kitcore::Win;

// A display-less backend that keeps window state in the core's model and records output instead of
// drawing it. Invalidated areas pile up per window handle as one bounding rectangle each; Settle
// then alternates posted events and single updates until neither has work or the application has
// ended. Every draw call becomes a DrawOp carrying the window's tools and the clip in force, which
// is the update rectangle while an E_UPDATE is dispatched. Timers run only when Advance moves the
// virtual clock. One static instance serves both the core and the kithl test calls.
struct Timer {
    long interval;
    long long due;
};

// Walks the parent chain: one hidden or dying ancestor hides the window.
bool Shows(const Win* w) {
    for (const Win* p = w; p; p = p->parent)
        if (!p->visible || p->dying)
            return false;
    return true;
}

bool Drawable(const Win* w) {
    return w->type == W_DOC || w->type == W_PLAIN || w->type == W_CHILD;
}

// Bounding box of both, e.g. {0,0,10,10} and {5,5,20,30} give {0,0,20,30}.
RCT Union(const RCT& a, const RCT& b) {
    return RCT{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
               std::max(a.right, b.right)};
}

class Headless : public kitcore::Backend {
public:
    int width = 1280;
    int height = 1024;
    long long now = 0;
    std::map<long, Timer> timers;
    std::map<long, RCT> invalid;       // by window handle, in creation order
    std::vector<kithl::DrawOp> ops;
    bool clipping = false;
    RCT clip{0, 0, 0, 0};

    bool Open(int, char**) override {
        // Nobody sits at a headless screen: never wait for a person.
        kitcore::Driver().testMode = true;
        return true;
    }
    void ScreenSize(int& w, int& h) override {
        w = width;
        h = height;
    }
    int MenuBarHeight() override { return kithl::kMenuBarHeight; }

    void CreatePeer(Win*) override {}
    void DestroyPeer(Win* w) override { Forget(w); }
    // Drops pending updates for the whole subtree, so DeliverUpdate never dispatches to a
    // destroyed window.
    void Forget(Win* w) {
        invalid.erase(w->handle);
        for (Win* c : w->children)
            Forget(c);
    }
    // Asks for a client-sized redraw at origin 0,0 for each drawable, showing window in the
    // subtree; a window that is skipped still has its children visited.
    void InvalidateTree(Win* w) {
        if (Drawable(w) && Shows(w))
            Invalidate(w, RCT{0, 0, static_cast<short>(w->rect.bottom - w->rect.top),
                              static_cast<short>(w->rect.right - w->rect.left)});
        for (Win* c : w->children)
            InvalidateTree(c);
    }
    void Geometry(Win* w) override { InvalidateTree(w); }
    void Visibility(Win* w) override { InvalidateTree(w); }
    void Enabled(Win*) override {}
    void Title(Win*) override {}
    void Checked(Win*) override {}
    void ListChanged(Win*) override {}
    void TextSel(Win*) override {}
    void MenuChanged(Win*, const kitcore::MenuItem&) override {}
    void Focus(Win*) override {}

    // Empty or inverted rectangles are ignored; repeated calls merge, so each window gets at most
    // one E_UPDATE per delivery.
    void Invalidate(Win* w, const RCT& r) override {
        if (r.bottom <= r.top || r.right <= r.left)
            return;
        auto it = invalid.find(w->handle);
        if (it == invalid.end())
            invalid[w->handle] = r;
        else
            it->second = Union(it->second, r);
    }

    kithl::DrawOp Op(kithl::DrawOp::Kind kind, Win* w) {
        kithl::DrawOp op{};
        op.kind = kind;
        op.win = kitcore::Handle(w);
        op.tools = w->tools;
        op.clipped = clipping;
        op.clip = clip;
        return op;
    }
    void Clear(Win* w, COLOR c) override {
        auto op = Op(kithl::DrawOp::Clear, w);
        op.rect = RCT{0, 0, static_cast<short>(w->rect.bottom - w->rect.top),
                      static_cast<short>(w->rect.right - w->rect.left)};
        op.color = c;
        ops.push_back(op);
    }
    void DrawRect(Win* w, const RCT& r) override {
        auto op = Op(kithl::DrawOp::Rect, w);
        op.rect = r;
        ops.push_back(op);
    }
    void DrawLine(Win* w, PNT from, PNT to) override {
        auto op = Op(kithl::DrawOp::Line, w);
        op.from = from;
        op.to = to;
        ops.push_back(op);
    }
    void DrawText(Win* w, int x, int y, const std::string& text) override {
        auto op = Op(kithl::DrawOp::Text, w);
        op.x = x;
        op.y = y;
        op.text = text;
        ops.push_back(op);
    }
    // Fixed width per byte, e.g. "abc" is 3 * kCharWidth; the window is unused, so MessageBox may
    // pass nullptr.
    int TextWidth(Win*, const std::string& text) override {
        return kithl::kCharWidth * static_cast<int>(text.size());
    }
    void FontMetrics(Win*, int& leading, int& ascent, int& descent) override {
        leading = kithl::kLeading;
        ascent = kithl::kAscent;
        descent = kithl::kDescent;
    }

    // Restarting an existing id replaces its interval and due time.
    void StartTimer(long id, long ms) override { timers[id] = Timer{ms, now + ms}; }
    void StopTimer(long id) override { timers.erase(id); }

    void Beep() override {}
    void BusyCursor() override {}

    // The answer is scripted: during runs before each check, Return picks the default button, any
    // other non-Escape answer is returned with negatives clamped to 0, and an Escape that presses
    // no button asks NextAnswer for another answer.
    int MessageBox(int kind, const std::string& text, const std::vector<std::string>& buttons, int answer,
                   const std::function<void()>& during, std::string& shown) override {
        shown = kitcore::WrapText(text, kitcore::kBoxTextWidth, [this](const std::string& line) {
            return TextWidth(nullptr, line);
        });
        std::function<void()> next = during;
        for (;;) {
            if (next)
                next();
            if (answer == kitdrv::kReturn)
                return kitcore::DefaultButton(kind, buttons);
            if (answer != kitdrv::kEscape)
                return answer < 0 ? 0 : answer;
            int pressed = kitcore::EscapeButton(kind, buttons);
            if (pressed >= 0)
                return pressed;
            // Escape pressed nothing: the box is still up for the next answer.
            if (!kitcore::NextAnswer(answer, next)) {
                kitcore::Report("message box left open after Escape: " + text);
                return 0;
            }
        }
    }

    void WaitEvent() override { Settle(); }

    // Delivers at most one update per call. A stale handle's entry is erased and counts as work. A
    // hidden window's entry is kept for later. The entry is erased before dispatch so the
    // handler's own invalidations are recorded afresh, and the clip state is saved and restored
    // around Dispatch.
    bool DeliverUpdate() {
        for (auto it = invalid.begin(); it != invalid.end(); ++it) {
            Win* w = kitcore::Get(reinterpret_cast<WINDOW>(static_cast<intptr_t>(it->first)));
            if (!w) {
                invalid.erase(it);
                return true;
            }
            if (!Shows(w))
                continue;
            RCT r = it->second;
            invalid.erase(it);
            EVENT ev{};
            ev.type = E_UPDATE;
            ev.v.update.rct = r;
            bool was = clipping;
            RCT old = clip;
            clipping = true;
            clip = r;
            kitcore::Dispatch(w, ev);
            clipping = was;
            clip = old;
            return true;
        }
        return false;
    }

    // Posted events always go before updates; each pass handles one item and starts over.
    void Settle() override {
        while (!kitcore::Ended()) {
            if (kitcore::DeliverPosted())
                continue;
            if (DeliverUpdate())
                continue;
            break;
        }
    }

    // Repeatedly fires the earliest timer due at or before target, the lowest id winning ties. For
    // example, from now 0 with a 100 ms timer, Advance(250) fires at 100 and 200 and leaves now at
    // 250.
    void Advance(long ms) override {
        long long target = now + ms;
        while (!kitcore::Ended()) {
            long next = 0;
            long long due = 0;
            for (auto& t : timers)
                if (t.second.due <= target && (next == 0 || t.second.due < due)) {
                    next = t.first;
                    due = t.second.due;
                }
            if (next == 0)
                break;
            now = due;
            // Rescheduled before firing, so a handler that stops or restarts this id overrides the
            // new due time.
            timers[next].due = due + timers[next].interval;
            kitcore::FireTimer(next);
            Settle();
        }
        // The clock reaches target even when no timer fired, and never moves back.
        if (now < target)
            now = target;
        Settle();
    }

    bool View(Win*, kitcore::PeerView&) override { return false; }
    bool MenuView(Win*, MENU_TAG, bool&, std::string&) override { return false; }
    bool Screenshot(Win*, const std::string&) override { return false; }
    void Shutdown() override {
        // Recorded draw operations survive Shutdown; only ClearDrawing empties them.
        timers.clear();
        invalid.clear();
    }
};

// Function-local static: one backend per process, built on first use.
Headless& H() {
    static Headless h;
    return h;
}

} // namespace

namespace kitcore {
Backend& TheBackend() { return H(); }
} // namespace kitcore

namespace kithl {

// Also resizes the screen and task windows when they exist, so later layout sees the new size.
void SetScreenSize(int width, int height) {
    H().width = width;
    H().height = height;
    if (kitcore::Win* s = kitcore::Screen())
        s->rect = RCT{0, 0, static_cast<short>(height), static_cast<short>(width)};
    if (kitcore::Win* t = kitcore::Task())
        t->rect = RCT{0, 0, static_cast<short>(height), static_cast<short>(width)};
}

long long Now() { return H().now; }
const std::vector<DrawOp>& Drawing() { return H().ops; }
void ClearDrawing() { H().ops.clear(); }

} // namespace kithl
