// A status window of the client: an UpdateObj bound to one kit window, with
// child windows and drawing tools, hanging in a tree under its parent. The
// tree carries code registrations, Get and Set requests, colour look-ups and
// busy marks upwards; sizes are worked in character widths and line heights.
#pragma once

#include "foundation/list.h"
#include "foundation/updateobj.h"
#include "kit/kit.h"

#include <vector>

// Top, left, bottom, right; the kit keeps them as 16-bit values.
struct QorRect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

RCT ToKitRect(const QorRect& r);
QorRect FromKitRect(const RCT& r);

// Entries of the client's colour table (configuration codes 300 + index).
namespace qorcolor {
enum : int {
    Indicator = 0,
    Border = 1,
    Tick = 2,
    InRange = 3,
    OutOfRange = 4,
    Data = 5,
    Label = 6,
    Disabled = 7,
    Window = 8,
    LightShadow = 9,
    DarkShadow = 10,
    StatusPane = 11,
    EventPane = 12,
    Error = 13,
    Warning = 14,
};
} // namespace qorcolor

// User events a status window answers: a heap RCT* to invalidate (null: the
// whole window), and show (data non-zero) or hide.
constexpr long InvalidateEvent = 1001;
constexpr long ShowHideEvent = 1002;

// Link states of code 207.
namespace linkstate {
enum : int {
    UpsLost = 301,
    Connected = 302,
    UpsLostToo = 337,
    ServerLost = 381,
    PortReset = 383,
};
} // namespace linkstate

// The value text of an event, "" for none (or no event).
const char* EventText(Event* event);

class QorWindow : public UpdateObj {
public:
    QorWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin, WIN_TYPE type,
              const char* title, int menuBarId, long flags, EVENT_MASK mask);
    ~QorWindow() override;

    // Registers the observer here, then this window with the parent for the
    // same code (the parent's result).
    int Register(int code, UpdateObj* observer) override;
    int Set(int code, const char* value) override;
    // The parent's; 46 (nothing above to ask) without one.
    int Get(int code, char* out, size_t size) override;

    virtual int Repaint();
    virtual WINDOW GetWindow() const { return window_; }
    virtual WINDOW GetParentWindow() const { return parentWin_; }
    virtual QorWindow* GetParent() const { return parent_; }
    virtual int Spare() { return 0; }
    virtual void OnCreate() {}
    virtual int AddChild(QorWindow* child);
    virtual List* GetChildren() const { return children_; }
    virtual int CountChildren() const { return children_ ? children_->Count() : 0; }
    virtual WINDOW Create();
    virtual int CreateChildWindows();
    virtual int Show();
    virtual int Hide();
    virtual int SetBusy(int flag);
    virtual int GetBusy() const { return busy_; }
    virtual long HandleEvent(WINDOW win, EVENT* ev);
    virtual int GetCharWidth() const { return charWidth_; }
    virtual int GetLineHeight() const { return ascent_ + descent_ + leading_; }
    virtual int GetDescent() const { return descent_; }
    virtual COLOR GetColor(int index);
    virtual int Move(const QorRect& rect);
    virtual int OnSize();
    virtual int GetOuterRect(QorRect& out) const;
    virtual int SetBackColor(COLOR color);
    virtual int SetForeColor(COLOR color);
    virtual int FrameWindow(QorWindow* other, int raised);
    virtual int Draw3DFrame(const QorRect& rect, int raised);
    virtual bool HasWindow() const { return window_ != NULL_WIN; }
    virtual int Invalidate();
    virtual int InvalidateRect(const QorRect* rect);
    virtual int FillRect(const QorRect& rect, COLOR color);
    virtual int DrawLine(PNT from, PNT to, COLOR color);
    virtual int MeasureCharWidth();
    virtual int MeasureFont();

    COLOR GetBackColor() const { return tools_.back_color; }
    COLOR GetForeColor() const { return tools_.fore_color; }
    const QorRect& GetClientRect() const { return client_; }
    const QorRect& GetRect() const { return rect_; }
    const DRAW_CTOOLS& GetTools() const { return tools_; }

    // The kit's callback of every status window.
    static long EventCallback(WINDOW win, EVENT* ev);

protected:
    // This window as the parent's observer of code; remembered, so the
    // destructor leaves no registration behind.
    int RegisterWithParent(int code);
    int UnregisterFromParent(int code);
    // Remembers that this window is registered with target for code.
    void NoteRegistered(int code);
    void ForgetRegistered(int code);
    const std::vector<int>& RegisteredCodes() const { return registered_; }
    void SetTools(const DRAW_CTOOLS& tools) { tools_ = tools; }
    // Clears the kit window to the background.
    void ClearWindow();
    void ReadClientRect();

    WINDOW window_ = NULL_WIN;
    QorWindow* parent_;
    QorRect client_;
    DRAW_CTOOLS tools_{};
    QorRect rect_;
    WIN_TYPE type_;
    char* title_ = nullptr;
    int menuBarId_;
    long flags_;
    EVENT_MASK mask_;
    WINDOW parentWin_;
    List* children_;
    int busy_ = 0;
    int charWidth_ = 0;
    int ascent_ = 0;
    int descent_ = 0;
    int leading_ = 0;

private:
    std::vector<int> registered_;
};
