/*
 * Builds and drives the transient pane. OnCreate makes seven fields on rows 0 to 6, hides
 * frequency, ambient temperature and humidity, applies the temperature units from setting 51 and
 * calls RegisterWithParent with 7008 and 7020. Update then shows or hides the three optional
 * fields. A link-state event 207 other than Connected hides them, while a connect or code 7008
 * decides from values 107 and 1101. Code 7020 switches the units from its event text, and the
 * color setters pass each color down to every field that exists.
 */
#include "client/windows/transientstatuswindow.h"

#include "client/windows/serverstatuswindow.h"
#include "client/windows/textformat.h"
#include "foundation/cdefine.h"
#include "foundation/configmgr.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/utils.h"

#include <cstdlib>

namespace {
constexpr int kLabel = 13, kValue = 6, kUnits = 4;
constexpr int kFamilyWithFrequency = 7016;   // families above it
} // namespace

// No field exists until OnCreate, so until then Update and the color setters see null field
// pointers.
TransientStatusWindow::TransientStatusWindow(QorWindow* parent, const QorRect& rect,
                                             WINDOW parentWin)
    : QorWindow(parent, rect, parentWin, W_CHILD, "", 0, 0x800, 0x8045b) {}

TransientStatusWindow::~TransientStatusWindow() = default;

void TransientStatusWindow::OnCreate() {
    WINDOW me = window_;
    output_ = new QorThresholdField(this, PaneRow(*this, 0), kLabel, kValue, kUnits, me, 17,
                                    "UPS Output:", "     ", "VAC", kNoCode, "0", kNoCode, "0",
                                    nullptr, 7, 0, 0);
    lineMin_ = new QorLatchField(this, PaneRow(*this, 1), kLabel, kValue, kUnits, me, 16,
                                 "Line Minimum:", "", "VAC", LatchMinimum);
    lineMax_ = new QorLatchField(this, PaneRow(*this, 2), kLabel, kValue, kUnits, me, 15,
                                 "Line Maximum:", "  0.0", "VAC", LatchMaximum);
    upsTemp_ = new QorThresholdField(this, PaneRow(*this, 3), kLabel, kValue, kUnits, me, 12,
                                     "UPS Temp:", "     ", "\xB0" "C", kNoCode, "0", kNoCode, "0",
                                     FormatFahrenheitOneDecimal, 7, 0, 0);
    frequency_ = new QorThresholdField(this, PaneRow(*this, 4), kLabel, kValue, kUnits, me, 0,
                                       "Output Freq:", "", "Hz", kNoCode, "0", kNoCode, "0",
                                       nullptr, 7, 0, 0);
    ambient_ = new QorThresholdField(this, PaneRow(*this, 5), kLabel, kValue, kUnits, me, 0,
                                     "Ambient Temp:", "", "\xB0" "C", 1003, "0", 1004, "0",
                                     FormatFahrenheitTwoDecimals, 7, 1010, 1011);
    humidity_ = new QorThresholdField(this, PaneRow(*this, 6), kLabel, kValue, kUnits, me, 0,
                                      "Humidity:", "", "%", 1005, "0", 1006, "0", nullptr, 0,
                                      1012, 1013);
    // The three optional fields start hidden and appear only after Update has read values 107 and
    // 1101.
    frequency_->SetVisible(0);
    ambient_->SetVisible(0);
    humidity_->SetVisible(0);
    QorFieldWindow* all[] = {output_, lineMin_, lineMax_, frequency_, upsTemp_, ambient_, humidity_};
    for (QorFieldWindow* f : all) {
        f->SetForeColor(tools_.fore_color);
        f->SetBackColor(tools_.back_color);
        AddChild(f);
    }
    char units[64] = "";
    // With no configuration manager or no setting 51, the units text is empty, which
    // ApplyTemperatureUnits treats as Fahrenheit.
    if (!gConfigManager || gConfigManager->Get(51, units, sizeof units) == rc::NoDefault)
        units[0] = '\0';
    // Every call sets both temperature fields, so this replaces the formatters given to them
    // above.
    ApplyTemperatureUnits(units);
    CreateChildWindows();
    RegisterWithParent(7008);
    RegisterWithParent(7020);
}

void TransientStatusWindow::ApplyTemperatureUnits(const char* units) {
    if (!upsTemp_ || !ambient_)
        return;
    // Celsius leaves the UPS temperature unformatted and cuts ambient to four characters ("23.456"
    // becomes "23.4"). Anything else gives both fields one-decimal Fahrenheit.
    if (units && strcmpi(units, "Celsius") == 0) {
        upsTemp_->SetUnits("\xB0" "C");
        upsTemp_->SetFormatter(nullptr, 7);
        ambient_->SetUnits("\xB0" "C");
        ambient_->SetFormatter(CutToFourCharacters, 7);
    } else {
        upsTemp_->SetUnits("\xB0" "F");
        upsTemp_->SetFormatter(FormatFahrenheitOneDecimal, 7);
        ambient_->SetUnits("\xB0" "F");
        ambient_->SetFormatter(FormatFahrenheitOneDecimal, 7);
    }
}

int TransientStatusWindow::Update(Event* event) {
    // All seven fields are created together in OnCreate, so a null frequency_ means none exist
    // yet.
    if (!event || !frequency_)
        return QorWindow::Update(event);
    const int code = event->GetCode();
    const char* v = EventText(event);
    const bool connected = code == 207 && atoi(v) == linkstate::Connected;
    // Any 207 whose text is not Connected hides the optional fields without reading anything.
    if (code == 207 && !connected) {
        frequency_->SetVisible(0);
        ambient_->SetVisible(0);
        humidity_->SetVisible(0);
    } else if (connected || code == 7008) {
        char buf[32] = "";
        // A failed read leaves buf empty, so atoi gives 0 and the field is hidden and unbound.
        // Only a number above 7016 shows it: 7017 does, 7016 does not.
        if (Get(107, buf, sizeof buf) != rc::Ok)
            buf[0] = '\0';
        if (atoi(buf) > kFamilyWithFrequency) {
            frequency_->SetVisible(1);
            frequency_->Bind(13);
        } else {
            frequency_->SetVisible(0);
            frequency_->Bind(0);
        }
        char monitor[32] = "";
        // Ambient temperature and humidity share one test: value 1101 must read "YES" in any case,
        // or both are hidden and bound to 0.
        bool present = Get(1101, monitor, sizeof monitor) == rc::Ok && strcmpi(monitor, "YES") == 0;
        ambient_->SetVisible(present ? 1 : 0);
        ambient_->Bind(present ? 1001 : 0);
        humidity_->SetVisible(present ? 1 : 0);
        humidity_->Bind(present ? 1002 : 0);
    } else if (code == 7020) {
        // The event text is the new units name, read the same way as setting 51.
        ApplyTemperatureUnits(v);
        Repaint();
    }
    return QorWindow::Update(event);
}

int TransientStatusWindow::SetBackColor(COLOR color) {
    // The pane takes the color first, then each field that exists; the result is always Ok.
    QorWindow::SetBackColor(color);
    QorWindow* all[] = {output_, lineMin_, lineMax_, frequency_, upsTemp_, ambient_, humidity_};
    for (QorWindow* f : all)
        if (f)
            f->SetBackColor(color);
    return rc::Ok;
}

int TransientStatusWindow::SetForeColor(COLOR color) {
    QorWindow::SetForeColor(color);
    QorWindow* all[] = {output_, lineMin_, lineMax_, frequency_, upsTemp_, ambient_, humidity_};
    for (QorWindow* f : all)
        if (f)
            f->SetForeColor(color);
    return rc::Ok;
}
