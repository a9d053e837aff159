/*
 * Keeps the highest or the lowest reading of its code, by mode, and shows it right-aligned.
 * SetValueText normalises each text. Update decides whether a reading replaces the one shown, and
 * passes Events of other codes, such as the link state, to the base field's rules.
 */
#include "client/windows/qorlatchfield.h"

#include "client/windows/qorthresholdfield.h"
#include "foundation/cdefine.h"
#include "foundation/event.h"
#include "foundation/utils.h"

#include <cstdlib>
#include <cstring>

QorLatchField::QorLatchField(QorWindow* parent, const QorRect& rect, int labelWidth,
                             int valueWidth, int unitsWidth, WINDOW parentWin, int code,
                             const char* label, const char* value, const char* units, int mode)
    : QorFieldWindow(parent, rect, labelWidth, valueWidth, unitsWidth, parentWin, code, label,
                     value, units),
      mode_(mode) {
    alignment_ = textalign::Right;
}

int QorLatchField::SetValueText(const char* text) {
    char copy[128];
    CopyString(copy, sizeof copy, text ? text : "");
    if (copy[0]) {
        // Non-empty text loses its leading zeros first, so the no-value text is matched only after
        // stripping.
        StripLeadingZeros(copy);
        if (strcmp(copy, kNoValue) == 0)
            CopyString(copy, sizeof copy, kNoValueShown);
    }
    return QorFieldWindow::SetValueText(copy);
}

int QorLatchField::Update(Event* event) {
    if (!event || !code_ || event->GetCode() != code_)
        return QorFieldWindow::Update(event);
    const char* v = EventText(event);
    bool nothingShown = !value_ || !*value_;
    // A blank field takes any reading, the no-value text included. Since the base field blanks on
    // a lost link, the latch starts afresh after each one.
    if (nothingShown) {
        SetValueText(v);
        return rc::Ok;
    }
    // "9999" is no reading: it never replaces one, and "*****" gives way to
    // any real value, whichever end the field keeps.
    if (strcmp(v, kNoValue) == 0 || !*v)
        return rc::Ok;
    if (strcmp(value_, kNoValueShown) == 0) {
        SetValueText(v);
        return rc::Ok;
    }
    float now = static_cast<float>(atof(value_));
    float next = static_cast<float>(atof(v));
    // Readings are compared as numbers, not as text: in maximum mode, a held 120 and a new 118
    // keep 120, and an equal reading never replaces the one held.
    if ((mode_ == LatchMaximum && next > now) || (mode_ == LatchMinimum && next < now))
        SetValueText(v);
    return rc::Ok;
}
