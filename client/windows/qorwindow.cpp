/*
 * Ties each status window object to a kit window and to its place in the window tree. Create hands
 * the kit EventCallback together with this object. When E_CREATE arrives, HandleEvent records the
 * kit window, client rect, drawing tools and font sizes before OnCreate runs. Register, Set, Get,
 * GetColor and SetBusy each climb to the parent, and the root answers with its own defaults. Codes
 * registered with the parent are remembered so the destructor can take them back. The drawing
 * helpers save the kit's tools, draw and restore them, and do nothing without a kit window.
 */
#include "client/windows/qorwindow.h"

#include "foundation/cdefine.h"
#include "foundation/event.h"
#include "foundation/utils.h"

#include <algorithm>
#include <cstdlib>

const char* EventText(Event* event) {
    const char* v = event ? event->GetValue() : nullptr;
    // The result is never null, so callers can compare and parse it directly.
    return v ? v : "";
}

RCT ToKitRect(const QorRect& r) {
    RCT k;
    // Each side is narrowed to short, so values outside the 16-bit range are not kept.
    k.top = static_cast<short>(r.top);
    k.left = static_cast<short>(r.left);
    k.bottom = static_cast<short>(r.bottom);
    k.right = static_cast<short>(r.right);
    return k;
}

QorRect FromKitRect(const RCT& r) {
    QorRect q;
    q.top = r.top;
    q.left = r.left;
    q.bottom = r.bottom;
    q.right = r.right;
    return q;
}

QorWindow::QorWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin, WIN_TYPE type,
                     const char* title, int menuBarId, long flags, EVENT_MASK mask)
    : parent_(parent), rect_(rect), type_(type), menuBarId_(menuBarId), flags_(flags),
      mask_(mask), parentWin_(parentWin), children_(new List) {
    if (title)
        UtilStoreString(title_, title);
    // A root window has no colour table to ask, so it uses light grey for both its background and
    // its label colour.
    COLOR back = parent_ ? GetColor(qorcolor::Window) : COLOR_LTGRAY;
    COLOR label = parent_ ? GetColor(qorcolor::Label) : back;
    tools_.pen.width = 2;
    tools_.pen.pat = PAT_SOLID;
    tools_.pen.style = P_SOLID;
    tools_.pen.color = label;
    tools_.brush.pat = PAT_SOLID;
    tools_.brush.color = back;
    tools_.mode = M_COPY;
    tools_.fore_color = label;
    tools_.back_color = back;
    tools_.opaque_text = FALSE;
}

QorWindow::~QorWindow() {
    // Events that still reach the kit window find no object any more.
    if (window_ && xvt_vobj_get_data(window_) == static_cast<void*>(this))
        xvt_vobj_set_data(window_, nullptr);
    free(title_);
    // The window's children are cleared out here together with their list.
    if (children_) {
        children_->ClearAndDelete();
        delete children_;
    }
    // Every remembered code is taken back from the parent, so the parent keeps no pointer to this
    // window.
    if (parent_) {
        for (int code : registered_)
            parent_->Unregister(code, this);
    }
}

// ---------------------------------------------------------------- tree

void QorWindow::NoteRegistered(int code) {
    // A code is kept once however often it is registered; ForgetRegistered removes every copy of
    // it.
    if (std::find(registered_.begin(), registered_.end(), code) == registered_.end())
        registered_.push_back(code);
}

void QorWindow::ForgetRegistered(int code) {
    registered_.erase(std::remove(registered_.begin(), registered_.end(), code), registered_.end());
}

int QorWindow::RegisterWithParent(int code) {
    if (!parent_)
        return rc::NotAvailable;
    // Noted whatever the answer: taking off a registration that did not
    // happen costs nothing, leaving one behind would.
    NoteRegistered(code);
    return parent_->Register(code, this);
}

int QorWindow::UnregisterFromParent(int code) {
    if (!parent_)
        return rc::NotAvailable;
    ForgetRegistered(code);
    return parent_->Unregister(code, this);
}

// A root keeps its own result. Any other window returns its parent's result, so a registration
// climbs to the top of the tree, and each level notes the code for its destructor.
int QorWindow::Register(int code, UpdateObj* observer) {
    int local = UpdateObj::Register(code, observer);
    if (!parent_)
        return local;
    return RegisterWithParent(code);
}

int QorWindow::Set(int code, const char* value) {
    if (!parent_)
        return rc::NotAvailable;
    return parent_->Set(code, value);
}

int QorWindow::Get(int code, char* out, size_t size) {
    // With no parent the output is emptied, so a caller reading it sees an empty string.
    if (!parent_) {
        if (out && size)
            out[0] = '\0';
        return rc::NotAvailable;
    }
    return parent_->Get(code, out, size);
}

COLOR QorWindow::GetColor(int index) {
    // The root answers any index with its own background colour.
    if (!parent_)
        return tools_.back_color;
    return parent_->GetColor(index);
}

int QorWindow::SetBusy(int flag) {
    // busy_ counts nested marks and never drops below zero. Each mark and unmark also reaches
    // every ancestor.
    if (flag)
        ++busy_;
    else if (busy_ > 0)
        --busy_;
    if (parent_)
        parent_->SetBusy(flag);
    return rc::Ok;
}

int QorWindow::AddChild(QorWindow* child) {
    if (!children_)
        return rc::NullName;
    children_->Append(child);
    return rc::Ok;
}

// ---------------------------------------------------------------- kit binding

WINDOW QorWindow::Create() {
    RCT r = ToKitRect(rect_);
    // This object goes to the kit with the window, and EventCallback finds it again through the
    // window's data.
    WINDOW w = xvt_win_create(type_, &r, title_ ? title_ : "", menuBarId_, parentWin_, flags_,
                              mask_, &QorWindow::EventCallback, static_cast<void*>(this));
    window_ = w;
    return w;
}

long QorWindow::EventCallback(WINDOW win, EVENT* ev) {
    auto* self = static_cast<QorWindow*>(xvt_vobj_get_data(win));
    // A window whose data the destructor cleared, or a null event, is answered with 0.
    if (!self || !ev)
        return 0;
    return self->HandleEvent(win, ev);
}

int QorWindow::CreateChildWindows() {
    // Kit windows are created for the direct children only, in list order.
    for (Node* n = children_ ? children_->GetHead() : nullptr; n; n = n->GetNext())
        static_cast<QorWindow*>(n->GetData())->Create();
    return rc::Ok;
}

int QorWindow::Show() {
    if (window_)
        xvt_vobj_set_visible(window_, TRUE);
    for (Node* n = children_ ? children_->GetHead() : nullptr; n; n = n->GetNext())
        static_cast<QorWindow*>(n->GetData())->Show();
    return rc::Ok;
}

int QorWindow::Hide() {
    if (window_)
        xvt_vobj_set_visible(window_, FALSE);
    for (Node* n = children_ ? children_->GetHead() : nullptr; n; n = n->GetNext())
        static_cast<QorWindow*>(n->GetData())->Hide();
    return rc::Ok;
}

void QorWindow::ReadClientRect() {
    RCT r;
    xvt_vobj_get_client_rect(window_, &r);
    client_ = FromKitRect(r);
}

void QorWindow::ClearWindow() {
    if (window_)
        xvt_dwin_clear(window_, tools_.back_color);
}

long QorWindow::HandleEvent(WINDOW win, EVENT* ev) {
    switch (ev->type) {
    case E_CREATE:
        // window_ must be set first because every step below draws on it or measures it. OnCreate
        // runs last so it can lay out children in the character widths and line heights measured
        // here, as ServerStatusWindow does.
        window_ = win;
        ReadClientRect();
        xvt_vobj_set_data(win, static_cast<void*>(this));
        xvt_dwin_set_draw_ctools(win, &tools_);
        MeasureCharWidth();
        MeasureFont();
        ClearWindow();
        OnCreate();
        break;
    case E_DESTROY:
        // The kit's window is gone; drawing from now on is dropped.
        if (win == window_)
            window_ = NULL_WIN;
        break;
    case E_SIZE:
        OnSize();
        break;
    case E_UPDATE:
        // The busy mark around the repaint also reaches every ancestor.
        SetBusy(1);
        Repaint();
        SetBusy(0);
        break;
    case E_USER:
        if (ev->v.user.id == InvalidateEvent) {
            // The event carries a heap RCT that this window now owns. The pointer is cleared in
            // the event and deleted after use, even when the kit window is gone, and a null one
            // invalidates the whole window.
            RCT* r = static_cast<RCT*>(ev->v.user.ptr);
            ev->v.user.ptr = nullptr;
            if (window_)
                xvt_dwin_invalidate_rect(window_, r);
            delete r;
        } else if (ev->v.user.id == ShowHideEvent) {
            if (ev->v.user.ptr)
                Show();
            else
                Hide();
        }
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- geometry

int QorWindow::Move(const QorRect& rect) {
    // The rectangle is stored even without a kit window.
    rect_ = rect;
    if (window_) {
        RCT r = ToKitRect(rect);
        xvt_vobj_move(window_, &r);
        ClearWindow();
        Invalidate();
    }
    return rc::Ok;
}

int QorWindow::OnSize() {
    ReadClientRect();
    return rc::Ok;
}

int QorWindow::GetOuterRect(QorRect& out) const {
    // Without a kit window the result is an all-zero rectangle.
    out = QorRect{};
    if (!window_)
        return rc::Ok;
    RCT r;
    xvt_vobj_get_outer_rect(window_, &r);
    out = FromKitRect(r);
    return rc::Ok;
}

int QorWindow::MeasureCharWidth() {
    // The width of four X characters is divided by four; for example, 34 pixels gives 8, because
    // integer division drops the remainder.
    charWidth_ = xvt_dwin_get_text_width(window_, "XXXX", -1) / 4;
    return rc::Ok;
}

int QorWindow::MeasureFont() {
    if (window_)
        xvt_dwin_get_font_metrics(window_, &leading_, &ascent_, &descent_);
    return rc::Ok;
}

// ---------------------------------------------------------------- drawing

int QorWindow::Repaint() {
    ClearWindow();
    return rc::Ok;
}

int QorWindow::Invalidate() { return InvalidateRect(nullptr); }

int QorWindow::InvalidateRect(const QorRect* rect) {
    if (!window_)
        return rc::Ok;
    if (rect) {
        RCT r = ToKitRect(*rect);
        xvt_dwin_invalidate_rect(window_, &r);
    } else {
        xvt_dwin_invalidate_rect(window_, nullptr);
    }
    return rc::Ok;
}

int QorWindow::FillRect(const QorRect& rect, COLOR color) {
    if (!window_)
        return rc::Ok;
    // The kit's current tools are saved and restored, so the fill leaves the pen and brush as they
    // were. Pen and brush share one colour so the outline matches the fill.
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(window_, &saved);
    DRAW_CTOOLS t = saved;
    t.pen.width = 0;
    t.pen.pat = PAT_SOLID;
    t.pen.color = color;
    t.brush.pat = PAT_SOLID;
    t.brush.color = color;
    xvt_dwin_set_draw_ctools(window_, &t);
    RCT r = ToKitRect(rect);
    xvt_dwin_draw_rect(window_, &r);
    xvt_dwin_set_draw_ctools(window_, &saved);
    return rc::Ok;
}

int QorWindow::DrawLine(PNT from, PNT to, COLOR color) {
    if (!window_)
        return rc::Ok;
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(window_, &saved);
    // Only the pen pattern and colour change. The pen width stays whatever the current tools hold,
    // which Draw3DFrame sets to 1.
    DRAW_CTOOLS t = saved;
    t.pen.pat = PAT_SOLID;
    t.pen.color = color;
    xvt_dwin_set_draw_ctools(window_, &t);
    xvt_dwin_draw_set_pos(window_, from);
    xvt_dwin_draw_line(window_, to);
    xvt_dwin_set_draw_ctools(window_, &saved);
    return rc::Ok;
}

int QorWindow::SetBackColor(COLOR color) {
    // Both the stored tools, which E_CREATE hands to the kit, and the kit's current tools are
    // updated. The brush colour changes only in the stored ones.
    tools_.back_color = color;
    tools_.brush.color = color;
    if (window_) {
        DRAW_CTOOLS t;
        xvt_dwin_get_draw_ctools(window_, &t);
        t.back_color = color;
        xvt_dwin_set_draw_ctools(window_, &t);
    }
    return rc::Ok;
}

int QorWindow::SetForeColor(COLOR color) {
    tools_.fore_color = color;
    if (window_) {
        DRAW_CTOOLS t;
        xvt_dwin_get_draw_ctools(window_, &t);
        t.fore_color = color;
        xvt_dwin_set_draw_ctools(window_, &t);
    }
    return rc::Ok;
}

namespace {
PNT Pt(int x, int y) {
    PNT p;
    // Coordinates are narrowed to the kit's short values.
    p.h = static_cast<short>(x);
    p.v = static_cast<short>(y);
    return p;
}
} // namespace

int QorWindow::Draw3DFrame(const QorRect& rect, int raised) {
    if (!window_)
        return rc::Ok;
    // Draws a two-pixel bevel. The first colour covers rows T-2 and T-1 and columns L-2 and L-1;
    // the second covers rows B and B+1 and columns R and R+1. A raised frame puts the light shadow
    // at the top left, and a sunken one puts it at the bottom right.
    const int T = rect.top, L = rect.left, B = rect.bottom, R = rect.right;
    COLOR first = GetColor(raised ? qorcolor::LightShadow : qorcolor::DarkShadow);
    COLOR second = GetColor(raised ? qorcolor::DarkShadow : qorcolor::LightShadow);
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(window_, &saved);
    DRAW_CTOOLS t = saved;
    // The 1-pixel pen set here stays in force through each DrawLine, because DrawLine copies the
    // current tools.
    t.pen.width = 1;
    xvt_dwin_set_draw_ctools(window_, &t);
    DrawLine(Pt(L - 2, T - 2), Pt(R + 1, T - 2), first);
    DrawLine(Pt(L - 2, T - 1), Pt(R, T - 1), first);
    DrawLine(Pt(L - 2, T - 1), Pt(L - 2, B + 1), first);
    DrawLine(Pt(L - 1, T - 1), Pt(L - 1, B + 1), first);
    DrawLine(Pt(L, B), Pt(R + 1, B), second);
    DrawLine(Pt(L - 1, B + 1), Pt(R + 1, B + 1), second);
    DrawLine(Pt(R, T), Pt(R, B + 1), second);
    DrawLine(Pt(R + 1, T - 1), Pt(R + 1, B + 1), second);
    xvt_dwin_set_draw_ctools(window_, &saved);
    return rc::Ok;
}

int QorWindow::FrameWindow(QorWindow* other, int raised) {
    if (!other)
        return rc::NullArgument;
    QorRect r;
    // The result is not checked: when other has no kit window, it yields an all-zero rectangle.
    other->GetOuterRect(r);
    return Draw3DFrame(r, raised);
}
