// The transient pane: output voltage, line minimum and maximum, UPS
// temperature, and the readings only some UPSes give: output frequency,
// ambient temperature and humidity.
#pragma once

#include "client/windows/qorlatchfield.h"
#include "client/windows/qorthresholdfield.h"

class TransientStatusWindow : public QorWindow {
public:
    TransientStatusWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin);
    ~TransientStatusWindow() override;

    int Update(Event* event) override;
    void OnCreate() override;
    int SetBackColor(COLOR color) override;
    int SetForeColor(COLOR color) override;

    // "Celsius" (any case) shows the server's values; anything else turns
    // both temperatures into Fahrenheit.
    void ApplyTemperatureUnits(const char* units);

    QorThresholdField* GetOutputVoltageField() const { return output_; }
    QorLatchField* GetLineMinimumField() const { return lineMin_; }
    QorLatchField* GetLineMaximumField() const { return lineMax_; }
    QorThresholdField* GetUpsTemperatureField() const { return upsTemp_; }
    QorThresholdField* GetFrequencyField() const { return frequency_; }
    QorThresholdField* GetAmbientField() const { return ambient_; }
    QorThresholdField* GetHumidityField() const { return humidity_; }

private:
    QorThresholdField* output_ = nullptr;
    QorLatchField* lineMin_ = nullptr;
    QorLatchField* lineMax_ = nullptr;
    QorThresholdField* upsTemp_ = nullptr;
    QorThresholdField* frequency_ = nullptr;
    QorThresholdField* ambient_ = nullptr;
    QorThresholdField* humidity_ = nullptr;
};
