// The battery pane: self-test result, date of the last test and, for the
// UPS family that reports them, the bad battery packs.
#pragma once

#include "client/windows/qorbadbatteriesfield.h"
#include "client/windows/qorselftestfield.h"
#include "client/windows/qortestdatefield.h"

class BatteryStatusWindow : public QorWindow {
public:
    BatteryStatusWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin);
    ~BatteryStatusWindow() override;

    int Update(Event* event) override;
    void OnCreate() override;
    int SetBackColor(COLOR color) override;
    int SetForeColor(COLOR color) override;

    QorSelfTestField* GetSelfTestField() const { return selfTest_; }
    QorTestDateField* GetTestDateField() const { return testDate_; }
    QorBadBatteriesField* GetBadBatteriesField() const { return badBatteries_; }

private:
    QorSelfTestField* selfTest_ = nullptr;
    QorTestDateField* testDate_ = nullptr;
    QorBadBatteriesField* badBatteries_ = nullptr;
};
