/*
 * Shows one line of label, value and units columns and keeps the value column in step with one
 * server code. The constructor binds the code and registers for code 207, the link state. Update
 * sends Events of the bound code to the value, and a lost link to blanking. Every value change
 * ends in StoreValue, which skips identical text and draws the value column at once. Layout turns
 * the three character widths into the rectangles that the Draw methods use.
 */
#include "client/windows/qorfieldwindow.h"

#include "foundation/cdefine.h"
#include "foundation/event.h"
#include "foundation/utils.h"

#include <cstdlib>
#include <cstring>

QorFieldWindow::QorFieldWindow(QorWindow* parent, const QorRect& rect, int labelWidth,
                               int valueWidth, int unitsWidth, WINDOW parentWin, int code,
                               const char* label, const char* value, const char* units)
    : QorTextWindow(parent, rect, parentWin, W_CHILD, "", 0, 0x810, 0x8045b),
      labelWidth_(labelWidth), valueWidth_(valueWidth), unitsWidth_(unitsWidth) {
    valueColor_ = GetColor(qorcolor::Data);
    valueBack_ = tools_.back_color;
    if (label)
        UtilStoreString(label_, label);
    // Bind runs before the value argument is applied, so a non-null value replaces whatever Bind
    // read with Get. Called from this constructor, Bind and SetValueText are this class's own
    // versions, never a subclass's overrides.
    Bind(code);
    if (value)
        SetValueText(value);
    if (units)
        UtilStoreString(units_, units);
    RegisterWithParent(207);
}

QorFieldWindow::~QorFieldWindow() {
    free(label_);
    free(value_);
    free(units_);
}

bool QorFieldWindow::IsLinkDown(const char* value) {
    int v = value ? atoi(value) : 0;
    // 337 is the UPS link lost as much as 301 is: its values are as stale.
    return v == linkstate::UpsLost || v == linkstate::UpsLostToo || v == linkstate::ServerLost ||
           v == linkstate::PortReset;
}

void QorFieldWindow::OnCreate() { Layout(); }

int QorFieldWindow::Layout() {
    const int cw = GetCharWidth();
    const QorRect& c = client_;
    labelRect_ = QorRect{c.top, c.left, c.bottom, c.left + cw * labelWidth_};
    const int lr = labelRect_.right;
    // Each column begins one character width after the previous one ends, and that gap counts in
    // its width, so it shows one character less than its width. With cw 8, left 0 and widths 13
    // and 8, the label spans 0 to 104 and the value 112 to 168, which is seven characters.
    valueRect_ = QorRect{c.top, lr + cw, c.bottom, lr + cw * valueWidth_};
    const int vr = valueRect_.right;
    unitsRect_ = QorRect{c.top, vr + cw, c.bottom, vr + cw * unitsWidth_};
    return rc::Ok;
}

int QorFieldWindow::Move(const QorRect& rect) {
    QorTextWindow::Move(rect);
    return Layout();
}

int QorFieldWindow::Repaint() {
    if (!window_)
        return Invalidate();
    ClearWindow();
    DrawLabel();
    DrawValue();
    DrawUnits();
    return rc::Ok;
}

int QorFieldWindow::DrawLabel() {
    if (!label_ || !window_ || !visible_)
        return rc::Ok;
    COLOR color = GetColor(enabled_ ? qorcolor::Label : qorcolor::Disabled);
    FillRect(labelRect_, tools_.back_color);
    // The label is right-aligned against the value, and TailThatFits drops leading characters, so
    // a label too long for its column keeps its end.
    return DrawText(TailThatFits(label_, labelRect_), labelRect_, color, textalign::Right,
                    tools_.back_color);
}

int QorFieldWindow::DrawValue() {
    // A disabled field shows no value at all, while the label and units stay in the disabled
    // colour.
    if (!value_ || !window_ || !visible_ || !enabled_)
        return rc::Ok;
    FillRect(valueRect_, valueBack_);
    return DrawText(value_, valueRect_, valueColor_, alignment_, valueBack_);
}

int QorFieldWindow::DrawUnits() {
    if (!units_ || !window_ || !visible_)
        return rc::Ok;
    COLOR color = GetColor(enabled_ ? qorcolor::Label : qorcolor::Disabled);
    FillRect(unitsRect_, tools_.back_color);
    return DrawText(units_, unitsRect_, color, textalign::Left, tools_.back_color);
}

int QorFieldWindow::SetLabel(const char* text) {
    UtilStoreString(label_, text);
    return DrawLabel();
}

int QorFieldWindow::SetUnits(const char* text) {
    UtilStoreString(units_, text);
    return DrawUnits();
}

int QorFieldWindow::StoreValue(const char* text) {
    if (!text)
        text = "";
    // Identical text is neither stored again nor redrawn, even when the value colours have changed
    // since it was drawn.
    if (value_ && strcmp(value_, text) == 0)
        return rc::Ok;
    UtilStoreString(value_, text);
    return DrawValue();
}

int QorFieldWindow::SetValueText(const char* text) { return StoreValue(text); }

int QorFieldWindow::SetLabelWidth(int chars) {
    labelWidth_ = chars;
    return Layout();
}

int QorFieldWindow::SetValueWidth(int chars) {
    valueWidth_ = chars;
    return Layout();
}

int QorFieldWindow::SetUnitsWidth(int chars) {
    unitsWidth_ = chars;
    return Layout();
}

int QorFieldWindow::SetValueBackColor(COLOR color) {
    valueBack_ = color;
    return rc::Ok;
}

int QorFieldWindow::SetValueTextColor(COLOR color) {
    valueColor_ = color;
    return rc::Ok;
}

int QorFieldWindow::SetBackColor(COLOR color) {
    // A value background set apart with SetValueBackColor is kept; one that followed the window's
    // colour goes on following it.
    if (valueBack_ == tools_.back_color)
        valueBack_ = color;
    tools_.back_color = color;
    tools_.brush.color = color;
    return rc::Ok;
}

int QorFieldWindow::SetForeColor(COLOR color) {
    if (valueColor_ == tools_.fore_color)
        valueColor_ = color;
    tools_.fore_color = color;
    return rc::Ok;
}

int QorFieldWindow::Bind(int code) {
    if (code == code_)
        return rc::Ok;
    int result = rc::Ok;
    if (code_)
        result = UnregisterFromParent(code_);
    code_ = code;
    // What the old code showed is no value of the new one.
    if (value_)
        SetValueText(nullptr);
    if (code) {
        result = RegisterWithParent(code);
        char buf[32] = "";
        // The current value is read at once, so the field need not wait for the next Event; a
        // failed Get leaves it blank.
        if (Get(code, buf, sizeof buf) == rc::Ok)
            SetValueText(buf);
    }
    return result;
}

void QorFieldWindow::StripLeadingZeros(char* text) {
    if (!text)
        return;
    size_t zeros = 0;
    while (text[zeros] == '0')
        ++zeros;
    if (zeros == 0)
        return;
    // One zero is kept before a point or the end, so a value never loses its integer digit.
    // memmove is used because source and target overlap, and the +1 moves the terminator too.
    if (text[zeros] == '.' || text[zeros] == '\0')
        --zeros;
    memmove(text, text + zeros, strlen(text + zeros) + 1);
}

int QorFieldWindow::SetVisible(int flag) {
    visible_ = flag;
    return window_ ? Repaint() : rc::Ok;
}

int QorFieldWindow::Enable() {
    enabled_ = 1;
    return window_ ? Repaint() : rc::Ok;
}

int QorFieldWindow::Disable() {
    enabled_ = 0;
    return window_ ? Repaint() : rc::Ok;
}

int QorFieldWindow::Update(Event* event) {
    if (!event)
        return rc::Ok;
    const char* v = EventText(event);
    if (code_ && event->GetCode() == code_) {
        if (!value_ || strcmp(value_, v) != 0)
            SetValueText(v);
    } else if (event->GetCode() == 207 && IsLinkDown(v) && value_) {
        // A lost link blanks a held value and repaints the whole line; every Event, handled or
        // not, still goes on to QorTextWindow::Update.
        SetValueText("");
        Repaint();
    }
    return QorTextWindow::Update(event);
}
