/*
 * Draws one vertical bar graph: six numeric labels from minimum_ to maximum_, an etched frame
 * filled as in range between the low and high thresholds, four tick grooves and a bar for the
 * current value. The value and both thresholds are held as text. Get fills them when codes are set
 * or at OnCreate, and Events replace them later; each passes through formatter_ when its bit is
 * set in mask_. While frozen every setter only stores text, so OnCreate draws once at Thaw. A
 * changed value repaints only the strip between the old and new bar tops.
 */
#include "client/windows/qorbargraphwindow.h"

#include "client/windows/qorthresholdfield.h"
#include "foundation/cdefine.h"
#include "foundation/event.h"
#include "foundation/utils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kTextSize = 128;

// Truncates toward zero, kept inside what the kit's 16-bit coordinates hold
// (and what an int holds, whatever the double).
int Trunc(double d) {
    // NaN gives 0, and the clamp keeps the cast defined: 1e9 becomes 30000.
    if (std::isnan(d))
        return 0;
    if (d > 30000.0)
        d = 30000.0;
    if (d < -30000.0)
        d = -30000.0;
    return static_cast<int>(d);
}

// Anything that is not a reading draws no bar and no threshold.
bool IsReading(const char* t) { return t && *t && strcmp(t, kNoValue) != 0; }

std::string Number(int n) {
    char buf[kItoaSize];
    snprintf(buf, sizeof buf, "%d", n);
    return buf;
}

} // namespace

QorBarGraphWindow::QorBarGraphWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin,
                                     int valueCode, const char* title, int lowCode, int highCode,
                                     int minimum, int maximum, TextFormatter formatter, int mask)
    : QorGraphicsWindow(parent, rect, parentWin, W_CHILD, "", 0, 0x800, 0x8045b),
      minimum_(minimum), maximum_(maximum), highCode_(highCode), lowCode_(lowCode),
      valueCode_(valueCode), formatter_(formatter), mask_(mask) {
    tools_.pen.width = 1;
    if (title)
        UtilStoreString(title_, title);
    // Until a threshold arrives, the band's ends are the scale's ends.
    UtilStoreString(highText_, Number(maximum).c_str());
    UtilStoreString(lowText_, Number(minimum).c_str());
}

QorBarGraphWindow::~QorBarGraphWindow() {
    free(title_);
    free(value_);
    free(highText_);
    free(lowText_);
}

// ---------------------------------------------------------------- geometry

int QorBarGraphWindow::ScaleTop() const { return client_.top + Trunc(1.5 * GetLineHeight()); }
// The scale leaves a title line plus half a line above, half a line below, and four characters on
// the left for the three-character labels.
int QorBarGraphWindow::ScaleBottom() const { return client_.bottom - GetLineHeight() / 2; }
int QorBarGraphWindow::ScaleLeft() const { return client_.left + 4 * GetCharWidth(); }

double QorBarGraphWindow::Range(int pixels) const {
    // A scale whose ends meet (the battery graph before its ends are known)
    // still draws, taking its pixel height as the range; an upside-down one
    // shows no value at all.
    double r = static_cast<double>(maximum_) - minimum_;
    // Callers treat a range of 0 or less as nothing to draw. Example: minimum 0, maximum 0 and 200
    // pixels give 200.
    if (r == 0)
        return pixels;
    return r > 0 ? r : 0.0;
}

// ---------------------------------------------------------------- events

int QorBarGraphWindow::Update(Event* event) {
    if (!event)
        return rc::Ok;
    int code = event->GetCode();
    const char* v = EventText(event);
    if (code == 207) {
        int state = atoi(v);
        // Only these lost or reset link states clear the value; a connect leaves it for the next
        // value Event or Get.
        if (state == linkstate::UpsLost || state == linkstate::UpsLostToo ||
            state == linkstate::ServerLost || state == linkstate::PortReset)
            SetValueText(nullptr);
    } else if (valueCode_ && code == valueCode_) {
        // When the value code equals a threshold code, the Event sets only the value, because the
        // value is tested first.
        SetValueText(v);
    } else if (!IsNoCode(lowCode_) && code == lowCode_) {
        SetLowThresholdText(v);
    } else if (!IsNoCode(highCode_) && code == highCode_) {
        SetHighThresholdText(v);
    }
    return QorGraphicsWindow::Update(event);
}

void QorBarGraphWindow::OnCreate() {
    // The caller's frozen state is kept: a graph frozen before OnCreate stays frozen and is not
    // repainted here.
    int wasFrozen = frozen_;
    Freeze();
    char buf[kTextSize];
    if (!IsNoCode(lowCode_)) {
        RegisterWithParent(lowCode_);
        if (Get(lowCode_, buf, sizeof buf) == rc::Ok)
            SetLowThresholdText(buf);
    }
    if (!IsNoCode(highCode_)) {
        RegisterWithParent(highCode_);
        if (Get(highCode_, buf, sizeof buf) == rc::Ok)
            SetHighThresholdText(buf);
    }
    // Code 0 is no item: it is neither asked for nor read.
    if (valueCode_) {
        RegisterWithParent(valueCode_);
        if (Get(valueCode_, buf, sizeof buf) == rc::Ok)
            SetValueText(buf);
    }
    // Link state is always watched, so losing the link clears the value.
    RegisterWithParent(207);
    if (!wasFrozen)
        Thaw(1);
}

// ---------------------------------------------------------------- texts

int QorBarGraphWindow::SetValueText(const char* text) {
    if (!text) {
        // Clearing always draws at once, which does nothing while frozen.
        UtilStoreString(value_, nullptr);
        return Draw();
    }
    char copy[kTextSize];
    CopyString(copy, sizeof copy, text);
    // Only readings are formatted, and only when FormatValue is in the mask; the copy holds at
    // most 127 characters.
    if (IsReading(copy) && formatter_ && (mask_ & FormatValue))
        formatter_(copy, sizeof copy);
    if (value_ && strcmp(value_, copy) == 0)
        return rc::Ok;
    // While frozen only the text changes; Thaw repaints everything.
    if (frozen_) {
        UtilStoreString(value_, copy);
        return rc::Ok;
    }
    QorRect before, after;
    // ComputeBar fails while value_ is still null, so the first value draws the whole graph.
    // Otherwise only the rows between the old and new tops are invalidated, as wide as the bar: a
    // top moving from 50 to 80 invalidates rows 50 to 80, and an unchanged top invalidates
    // nothing.
    if (ComputeBar(&before, value_) == rc::Ok && ComputeBar(&after, copy) == rc::Ok) {
        UtilStoreString(value_, copy);
        QorRect strip{before.top < after.top ? before.top : after.top, after.left,
                      before.top < after.top ? after.top : before.top, after.right};
        if (strip.bottom > strip.top)
            InvalidateRect(&strip);
        return rc::Ok;
    }
    UtilStoreString(value_, copy);
    return Draw();
}

int QorBarGraphWindow::SetThresholdText(char*& held, const char* text, int bit) {
    if (!text) {
        UtilStoreString(held, nullptr);
        return Draw();
    }
    char copy[kTextSize];
    CopyString(copy, sizeof copy, text);
    if (IsReading(copy) && formatter_ && (mask_ & bit))
        formatter_(copy, sizeof copy);
    // Unlike the value, any changed threshold redraws the whole graph.
    if (held && strcmp(held, copy) == 0)
        return rc::Ok;
    UtilStoreString(held, copy);
    return Draw();
}

int QorBarGraphWindow::SetLowThresholdText(const char* text) {
    return SetThresholdText(lowText_, text, FormatLowThreshold);
}

int QorBarGraphWindow::SetHighThresholdText(const char* text) {
    return SetThresholdText(highText_, text, FormatHighThreshold);
}

int QorBarGraphWindow::Freeze() {
    frozen_ = 1;
    return rc::Ok;
}

int QorBarGraphWindow::Thaw(int repaint) {
    frozen_ = 0;
    if (repaint)
        Repaint();
    return rc::Ok;
}

int QorBarGraphWindow::SetTitle(const char* text) {
    UtilStoreString(title_, text);
    return rc::Ok;
}

int QorBarGraphWindow::SetMinimum(const char* text) {
    // A null text gives 0. Nothing is drawn and the threshold texts keep their old ends; the new
    // end shows at the next Draw or Repaint.
    minimum_ = text ? atoi(text) : 0;
    return rc::Ok;
}

int QorBarGraphWindow::SetMaximum(const char* text) {
    maximum_ = text ? atoi(text) : 0;
    return rc::Ok;
}

void QorBarGraphWindow::SetFormatter(TextFormatter formatter, int mask) {
    formatter_ = formatter;
    mask_ = mask;
}

int QorBarGraphWindow::SetValueCode(int code) {
    // Setting the same code does nothing, not even a fresh Get.
    if (code == valueCode_)
        return rc::Ok;
    if (valueCode_)
        UnregisterFromParent(valueCode_);
    valueCode_ = code;
    if (!code) {
        // The old item's value does not belong to the new graph.
        SetValueText(nullptr);
        return rc::Ok;
    }
    // The registration's result is returned even when the Get fails and the value is cleared.
    int r = RegisterWithParent(code);
    char buf[kTextSize] = "";
    if (Get(code, buf, sizeof buf) == rc::Ok)
        SetValueText(buf);
    else
        SetValueText(nullptr);
    return r;
}

int QorBarGraphWindow::SetThresholdCode(int& held, int code, bool low) {
    if (code == held)
        return rc::Ok;
    // An old code that is no code is not unregistered; the new code is registered and read only if
    // it is a real code.
    if (!IsNoCode(held))
        UnregisterFromParent(held);
    held = code;
    int r = rc::Ok;
    if (!IsNoCode(code)) {
        r = RegisterWithParent(code);
        char buf[kTextSize] = "";
        if (Get(code, buf, sizeof buf) == rc::Ok) {
            if (low)
                SetLowThresholdText(buf);
            else
                SetHighThresholdText(buf);
        }
    }
    // The scale's end until an Event of the code brings the threshold.
    if (low)
        UtilStoreString(lowText_, Number(minimum_).c_str());
    else
        UtilStoreString(highText_, Number(maximum_).c_str());
    return r;
}

int QorBarGraphWindow::SetLowThresholdCode(int code) { return SetThresholdCode(lowCode_, code, true); }

int QorBarGraphWindow::SetHighThresholdCode(int code) {
    return SetThresholdCode(highCode_, code, false);
}

// ---------------------------------------------------------------- drawing

int QorBarGraphWindow::Repaint() {
    if (frozen_)
        return rc::Ok;
    if (!window_)
        return Invalidate();
    // Repaint clears the window first; Draw paints over what is already there.
    ClearWindow();
    return Draw();
}

int QorBarGraphWindow::Draw() {
    if (frozen_)
        return rc::Ok;
    if (!HasWindow())
        return Invalidate();
    // The band is drawn before the ticks and the bar so they lie on top of it.
    DrawTitle();
    DrawScaleLabels();
    Draw3DFrame(QorRect{ScaleTop(), ScaleLeft(), ScaleBottom(), client_.right - 3}, 1);
    DrawBand();
    DrawTicksAndBar();
    return rc::Ok;
}

void QorBarGraphWindow::DrawTitle() {
    if (!title_)
        return;
    int tw = xvt_dwin_get_text_width(window_, title_, -1);
    const int sl = ScaleLeft();
    QorRect r{client_.top, sl, client_.top + GetLineHeight(), client_.right};
    int align = textalign::Centre;
    // A title wider than the scale column plus one pixel uses the whole width, right-aligned.
    if (tw > client_.right - sl + 1) {
        r.left = client_.left;
        align = textalign::Right;
    }
    DrawText(title_, r, GetColor(qorcolor::Label), align, 0);
}

void QorBarGraphWindow::DrawScaleLabels() {
    const int lh = GetLineHeight();
    const int h = client_.bottom - client_.top;
    // Example: h = 200, lh = 16 and descent 4 give H = 160 and half = 6, so label k sits 166 * k /
    // 5 pixels above the bottom, the top one 166 up.
    const int H = h - Trunc(2.5 * lh);
    const long long range = static_cast<long long>(Range(H));
    const int half = (lh - GetDescent()) / 2;
    for (int k = 0; k <= 5; ++k) {
        int bottom = client_.bottom - Trunc((H + half) * k / 5.0);
        QorRect r{bottom - lh, client_.left, bottom, client_.left + 3 * GetCharWidth()};
        // Steps use whole-number fifths of the range and the top label is maximum_ itself: 0 to
        // 100 gives 0, 20, 40, 60, 80, 100, and 0 to 99 gives 0, 19, 38, 57, 76, 99.
        long long label = k < 5 ? minimum_ + k * (range / 5) : maximum_;
        std::string text = std::to_string(label);
        DrawText(text.c_str(), r, GetColor(qorcolor::Label), textalign::Right, 0);
    }
}

void QorBarGraphWindow::DrawBand() {
    const int st = ScaleTop();
    const int sb = ScaleBottom();
    QorRect r{st, ScaleLeft(), sb - 1, client_.right - 4};
    if (r.bottom <= r.top || r.right <= r.left)
        return;   // no room for a scale
    // The whole scale is first filled as out of range, then the in-range part is painted over it
    // from the high threshold down to the low one.
    FillRect(r, GetColor(qorcolor::OutOfRange));
    const double range = Range((client_.bottom - client_.top) - Trunc(1.5 * GetLineHeight()));
    const int span = (sb - 1) - st;
    if (range <= 0 || span <= 0)
        return;
    if (!IsNoCode(highCode_) && IsReading(highText_)) {
        // Example: minimum 0, maximum 100, span 100 and range 100: high 90 puts the top at st + 10
        // and low 10 the bottom at st + 90. A high above the maximum is clamped to the scale top.
        r.top = st + Trunc((maximum_ - atof(highText_)) * span / range);
        if (r.top < st)
            r.top = st;
    }
    // A low threshold at or under the minimum leaves the band reaching the scale bottom.
    if (!IsNoCode(lowCode_) && IsReading(lowText_) && atof(lowText_) > minimum_)
        r.bottom = st + Trunc((maximum_ - atof(lowText_)) * span / range);
    if (r.top < r.bottom)
        FillRect(r, GetColor(qorcolor::InRange));
}

void QorBarGraphWindow::DrawTicksAndBar() {
    const int lh = GetLineHeight();
    const int st = ScaleTop();
    const int S = (client_.bottom - client_.top) - Trunc(1.5 * lh);
    // The four ticks sit one to four fifths of the scale height, less half a line, below the scale
    // top.
    const int d[4] = {Trunc((S - lh / 2.0) / 5.0), Trunc(2 * ((S - lh / 2.0) / 5.0)),
                      Trunc((S - lh / 2) / 5.0 * 3.0), Trunc((S - lh / 2) / 5.0 * 4.0)};
    const short x1 = static_cast<short>(ScaleLeft() - 1);
    const short x2 = static_cast<short>(client_.right - 3);
    for (int k = 0; k < 4; ++k) {
        short y = static_cast<short>(st + d[k]);
        // Each tick is a dark line over a light one.
        DrawLine(PNT{x1, y}, PNT{x2, y}, GetColor(qorcolor::DarkShadow));
        DrawLine(PNT{x1, static_cast<short>(y + 1)}, PNT{x2, static_cast<short>(y + 1)},
                 GetColor(qorcolor::LightShadow));
    }
    QorRect bar;
    // The bar is filled only for a reading above minimum_ that has some height.
    if (ComputeBar(&bar, value_) == rc::Ok && IsReading(value_) && atof(value_) > minimum_ &&
        bar.top < bar.bottom)
        FillRect(bar, GetColor(qorcolor::Indicator));
}

int QorBarGraphWindow::ComputeBar(QorRect* rect, const char* text) {
    // A null text means no value yet; SetValueText takes this result as the sign to draw
    // everything.
    if (!rect || !text)
        return rc::NullName;
    const int st = ScaleTop();
    const int sb = ScaleBottom();
    const int h2 = sb - st;
    // The bar is half the scale width and centred: w = 40 gives q = 20 and a bar from 10 pixels
    // right of the scale's left edge to 13 pixels left of the client's right edge.
    const int w = client_.right - ScaleLeft() + 1;
    const int q = w / 2;
    rect->left = ScaleLeft() + q / 2;
    rect->right = client_.right - q / 2 - 3;
    rect->bottom = sb;
    const double range = Range((client_.bottom - client_.top) - Trunc(2.5 * GetLineHeight()));
    if (!IsReading(text) || range <= 0 || h2 <= 0 || rect->right <= rect->left) {
        rect->top = rect->bottom;   // no reading, or no scale: no bar
        return rc::Ok;
    }
    double v = atof(text);
    if (!std::isfinite(v)) {
        rect->top = rect->bottom;
    } else if (v == maximum_) {
        rect->top = st;
    } else if (v == minimum_) {
        rect->top = rect->bottom;
    } else {
        // Example: minimum 0, maximum 100, h2 100, range 100 and v 25 give top = st + 75; values
        // outside the scale are clamped to its top or bottom.
        int top = st + Trunc((maximum_ - v) * h2 / range);
        if (top < st)
            top = st;
        if (top > rect->bottom)
            top = rect->bottom;
        rect->top = top;
    }
    return rc::Ok;
}
