// A value field coloured against a low and a high threshold, each taken
// from a server code and switched on by an enable code; values and
// thresholds may pass through a formatter first.
#pragma once

#include "client/windows/qorfieldwindow.h"

// Formatter mask bits.
enum : int { FormatLowThreshold = 1, FormatHighThreshold = 2, FormatValue = 4 };

// Threshold code that names no code.
constexpr int kNoCode = 7010;
constexpr int kNoCodeToo = 7030;
inline bool IsNoCode(int code) { return code == kNoCode || code == kNoCodeToo; }

// The server's text for a reading that is not available.
constexpr const char* kNoValue = "9999";
constexpr const char* kNoValueShown = "*****";

class QorThresholdField : public QorFieldWindow {
public:
    QorThresholdField(QorWindow* parent, const QorRect& rect, int labelWidth, int valueWidth,
                      int unitsWidth, WINDOW parentWin, int code, const char* label,
                      const char* value, const char* units, int lowCode, const char* lowText,
                      int highCode, const char* highText, TextFormatter formatter, int mask,
                      int lowEnable, int highEnable);
    ~QorThresholdField() override;

    int Update(Event* event) override;
    void OnCreate() override;
    int SetValueText(const char* text) override;
    int DrawValue() override;
    virtual int SetLowThreshold(const char* text);
    virtual int SetHighThreshold(const char* text);

    // Installs the formatter and reads thresholds and value again through it.
    int SetFormatter(TextFormatter formatter, int mask);

    const char* GetLowThreshold() const { return low_; }
    const char* GetHighThreshold() const { return high_; }
    int GetLowCode() const { return lowCode_; }
    int GetHighCode() const { return highCode_; }

private:
    int SetThreshold(char*& held, const char* text, int bit);
    bool Enabled(int enableCode);

    int lowCode_;
    int highCode_;
    char* low_ = nullptr;
    char* high_ = nullptr;
    int lowEnable_;
    int highEnable_;
    TextFormatter formatter_;
    int mask_;
    bool quiet_ = false;   // drawing held back while SetFormatter re-reads
};
