/*
 * Keeps a field's value and its low and high thresholds as heap strings and paints the value red
 * when it crosses an enabled threshold. Update sends each event to SetValueText, SetLowThreshold
 * or SetHighThreshold, depending on which code it matches. Each setter stores a formatted copy and
 * redraws only when the text changed. SetFormatter reads all three again through Get with quiet_
 * set, so the setters draw nothing and one DrawValue follows at the end. DrawValue reads the
 * enable codes through Get on every paint.
 */
#include "client/windows/qorthresholdfield.h"

#include "foundation/cdefine.h"
#include "foundation/event.h"
#include "foundation/utils.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// A null text never counts as the no-value mark; only an exact match of kNoValue does.
bool IsNoValue(const char* t) { return t && strcmp(t, kNoValue) == 0; }
} // namespace

QorThresholdField::QorThresholdField(QorWindow* parent, const QorRect& rect, int labelWidth,
                                     int valueWidth, int unitsWidth, WINDOW parentWin, int code,
                                     const char* label, const char* value, const char* units,
                                     int lowCode, const char* lowText, int highCode,
                                     const char* highText, TextFormatter formatter, int mask,
                                     int lowEnable, int highEnable)
    : QorFieldWindow(parent, rect, labelWidth, valueWidth, unitsWidth, parentWin, code, label,
                     value, units),
      lowCode_(lowCode), highCode_(highCode), lowEnable_(lowEnable), highEnable_(highEnable),
      formatter_(formatter), mask_(mask) {
    // Thresholds given at construction are stored as given, neither formatted nor stripped; only
    // later sets pass through SetThreshold.
    if (lowText)
        UtilStoreString(low_, lowText);
    if (highText)
        UtilStoreString(high_, highText);
}

QorThresholdField::~QorThresholdField() {
    free(low_);
    free(high_);
}

void QorThresholdField::OnCreate() {
    Layout();
    // A threshold code equal to kNoCode or kNoCodeToo means no threshold, so nothing is registered
    // for it.
    if (!IsNoCode(lowCode_))
        RegisterWithParent(lowCode_);
    if (!IsNoCode(highCode_))
        RegisterWithParent(highCode_);
}

int QorThresholdField::Update(Event* event) {
    if (!event)
        return rc::Ok;
    int code = event->GetCode();
    const char* v = EventText(event);
    // A zero code_ never matches, so such a field gets its value only through direct SetValueText
    // calls.
    if (code_ && code == code_) {
        const char* before = value_;
        std::string old = before ? before : "";
        bool had = before != nullptr;
        SetValueText(v);
        // SetValueText has already drawn if the text changed, and a value that was null before
        // counts as changed. Extras 330, 331 or 332 force a draw of an unchanged value.
        bool redrawn = !had || old != (value_ ? value_ : "");
        if (!redrawn && (event->GetExtra(330) || event->GetExtra(331) || event->GetExtra(332)))
            DrawValue();
        return rc::Ok;
    }
    if (!IsNoCode(lowCode_) && code == lowCode_)
        return SetLowThreshold(v);
    if (!IsNoCode(highCode_) && code == highCode_)
        return SetHighThreshold(v);
    return QorFieldWindow::Update(event);
}

int QorThresholdField::SetValueText(const char* text) {
    if (!text) {
        UtilStoreString(value_, nullptr);
        return quiet_ ? rc::Ok : Repaint();
    }
    // The formatter and StripLeadingZeros work on a copy bounded by this 128-byte buffer.
    char copy[128];
    CopyString(copy, sizeof copy, text);
    // Empty text and the no-value mark skip both the formatter and the zero stripping, so kNoValue
    // survives unchanged for DrawValue to recognise.
    if (copy[0] && !IsNoValue(copy)) {
        if (formatter_ && (mask_ & FormatValue))
            formatter_(copy, sizeof copy);
        StripLeadingZeros(copy);
    }
    if (value_ && strcmp(value_, copy) == 0)
        return rc::Ok;
    UtilStoreString(value_, copy);
    return quiet_ ? rc::Ok : DrawValue();
}

// Shared by both thresholds. held is low_ or high_, and bit is the mask bit that lets the
// formatter touch it.
int QorThresholdField::SetThreshold(char*& held, const char* text, int bit) {
    if (!text) {
        UtilStoreString(held, nullptr);
        return quiet_ ? rc::Ok : DrawValue();
    }
    char copy[128];
    CopyString(copy, sizeof copy, text);
    if (copy[0] && !IsNoValue(copy) && formatter_ && (mask_ & bit))
        formatter_(copy, sizeof copy);
    StripLeadingZeros(copy);
    if (held && strcmp(held, copy) == 0)
        return rc::Ok;
    UtilStoreString(held, copy);
    return quiet_ ? rc::Ok : DrawValue();
}

int QorThresholdField::SetLowThreshold(const char* text) {
    return SetThreshold(low_, text, FormatLowThreshold);
}

int QorThresholdField::SetHighThreshold(const char* text) {
    return SetThreshold(high_, text, FormatHighThreshold);
}

int QorThresholdField::SetFormatter(TextFormatter formatter, int mask) {
    formatter_ = formatter;
    mask_ = mask;
    // quiet_ stops the three setters below from drawing; the single DrawValue after them paints
    // the result.
    quiet_ = true;
    char buf[128];
    if (!IsNoCode(lowCode_) && Get(lowCode_, buf, sizeof buf) == rc::Ok)
        SetLowThreshold(buf);
    if (!IsNoCode(highCode_) && Get(highCode_, buf, sizeof buf) == rc::Ok)
        SetHighThreshold(buf);
    if (code_ && Get(code_, buf, sizeof buf) == rc::Ok)
        SetValueText(buf);
    quiet_ = false;
    return DrawValue();
}

bool QorThresholdField::Enabled(int enableCode) {
    if (!enableCode)
        return false;
    char buf[32] = "";
    if (Get(enableCode, buf, sizeof buf) != rc::Ok)
        return false;
    // The enable value counts as on when it reads YES in any case or parses to a non-zero number.
    // For example, "1" or "yes" enables, while "0", "NO" or a failed Get disables.
    return strcmpi(buf, "YES") == 0 || atoi(buf) != 0;
}

int QorThresholdField::DrawValue() {
    if (!window_ || !enabled_ || !visible_ || !value_ || !*value_)
        return rc::Ok;
    if (!HasWindow())
        return InvalidateRect(&valueRect_);
    const bool noValue = IsNoValue(value_);
    const char* shown = noValue ? kNoValueShown : value_;
    // A reading that is not available is never held against a threshold.
    if (!noValue) {
        double v = atof(value_);
        bool alarm = false;
        // The low threshold is tested first, so a value of "12.5" against a low of "15" alarms
        // without the high one being looked at. A threshold counts only when set, not the no-value
        // mark and enabled, and it is compared as a number read by atof.
        if (!IsNoCode(lowCode_) && low_ && *low_ && !IsNoValue(low_) && Enabled(lowEnable_) &&
            v <= atof(low_))
            alarm = true;
        else if (!IsNoCode(highCode_) && high_ && *high_ && !IsNoValue(high_) &&
                 Enabled(highEnable_) && v >= atof(high_))
            alarm = true;
        if (alarm) {
            COLOR red = GetColor(qorcolor::Error);
            FillRect(valueRect_, red);
            return DrawText(shown, valueRect_, valueColor_, textalign::Right, red);
        }
    }
    // With no alarm the value is drawn right-aligned on its normal background.
    FillRect(valueRect_, valueBack_);
    return DrawText(shown, valueRect_, valueColor_, textalign::Right, valueBack_);
}
