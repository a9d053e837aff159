/*
 * Shows the battery pane's fields in its first three rows and shows the bad-battery field only
 * while item 107 reads as family kFamilyWithPacks. That item is read again on each connect (code
 * 207) and on each code 7008 Event. The colour setters pass the pane's colours on to whichever
 * fields exist.
 */
#include "client/windows/batterystatuswindow.h"

#include "client/windows/serverstatuswindow.h"
#include "foundation/cdefine.h"
#include "foundation/event.h"

#include <cstdlib>

namespace {
constexpr int kFamilyWithPacks = 7018;
} // namespace

BatteryStatusWindow::BatteryStatusWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin)
    : QorWindow(parent, rect, parentWin, W_CHILD, "", 0, 0x800, 0x8045b) {}

BatteryStatusWindow::~BatteryStatusWindow() = default;

void BatteryStatusWindow::OnCreate() {
    selfTest_ = new QorSelfTestField(this, PaneRow(*this, 0), window_);
    testDate_ = new QorTestDateField(this, PaneRow(*this, 1), window_);
    badBatteries_ = new QorBadBatteriesField(this, PaneRow(*this, 2), window_);
    // The bad-battery field stays hidden until a connect or code 7008 Event finds the matching
    // family.
    badBatteries_->SetVisible(0);
    for (QorFieldWindow* f : {static_cast<QorFieldWindow*>(selfTest_),
                              static_cast<QorFieldWindow*>(testDate_),
                              static_cast<QorFieldWindow*>(badBatteries_)}) {
        f->SetForeColor(tools_.fore_color);
        f->SetBackColor(tools_.back_color);
    }
    AddChild(testDate_);
    AddChild(selfTest_);
    AddChild(badBatteries_);
    CreateChildWindows();
    RegisterWithParent(7008);
    RegisterWithParent(207);
}

int BatteryStatusWindow::Update(Event* event) {
    if (event && badBatteries_) {
        int code = event->GetCode();
        // A code 207 Event carries the link state as decimal text; any state but connected hides
        // the field.
        bool connected = code == 207 && atoi(EventText(event)) == linkstate::Connected;
        if (code == 207 && !connected) {
            badBatteries_->SetVisible(0);
        } else if (connected || code == 7008) {
            char family[32] = "";
            // A failed Get empties the buffer, so atoi gives 0 and the field is hidden.
            if (Get(107, family, sizeof family) != rc::Ok)
                family[0] = '\0';
            badBatteries_->SetVisible(atoi(family) == kFamilyWithPacks ? 1 : 0);
        }
    }
    return QorWindow::Update(event);
}

int BatteryStatusWindow::SetBackColor(COLOR color) {
    QorWindow::SetBackColor(color);
    // The fields are still null before OnCreate, so each one is checked before it is given the
    // colour.
    for (QorWindow* f : {static_cast<QorWindow*>(selfTest_), static_cast<QorWindow*>(testDate_),
                         static_cast<QorWindow*>(badBatteries_)})
        if (f)
            f->SetBackColor(color);
    return rc::Ok;
}

int BatteryStatusWindow::SetForeColor(COLOR color) {
    QorWindow::SetForeColor(color);
    for (QorWindow* f : {static_cast<QorWindow*>(selfTest_), static_cast<QorWindow*>(testDate_),
                         static_cast<QorWindow*>(badBatteries_)})
        if (f)
            f->SetForeColor(color);
    return rc::Ok;
}
