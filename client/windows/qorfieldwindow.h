// A labelled value field: one line of three columns (label, value, units)
// bound to one code, which shows every Event of that code and goes blank
// when the UPS or the server link is lost.
#pragma once

#include "client/windows/qortextwindow.h"

#include <cstddef>

// Rewrites a value text in place, within size bytes.
typedef void (*TextFormatter)(char* text, size_t size);

class QorFieldWindow : public QorTextWindow {
public:
    QorFieldWindow(QorWindow* parent, const QorRect& rect, int labelWidth, int valueWidth,
                   int unitsWidth, WINDOW parentWin, int code, const char* label,
                   const char* value, const char* units);
    ~QorFieldWindow() override;

    int Update(Event* event) override;
    int Repaint() override;
    void OnCreate() override;
    int Move(const QorRect& rect) override;
    int SetBackColor(COLOR color) override;
    int SetForeColor(COLOR color) override;

    virtual int Layout();
    int Spare() override { return 0; }
    virtual int SetValueBackColor(COLOR color);
    virtual int SetValueTextColor(COLOR color);
    virtual int DrawLabel();
    virtual int DrawValue();
    virtual int DrawUnits();
    virtual int SetLabel(const char* text);
    virtual int SetValueText(const char* text);
    virtual int SetUnits(const char* text);
    virtual int SetLabelWidth(int chars);
    virtual int SetValueWidth(int chars);
    virtual int SetUnitsWidth(int chars);
    virtual int Bind(int code);
    // "007" -> "7", "000" -> "0", "00.5" -> "0.5"; in place.
    virtual void StripLeadingZeros(char* text);
    virtual int SetVisible(int flag);
    virtual int Enable();
    virtual int Disable();

    int GetCode() const { return code_; }
    bool IsVisible() const { return visible_ != 0; }
    bool IsEnabled() const { return enabled_ != 0; }
    // Null when no value is held.
    const char* GetValueText() const { return value_; }
    const char* GetLabel() const { return label_; }
    const char* GetUnits() const { return units_; }
    COLOR GetValueBackColor() const { return valueBack_; }
    COLOR GetValueTextColor() const { return valueColor_; }
    const QorRect& GetLabelRect() const { return labelRect_; }
    const QorRect& GetValueRect() const { return valueRect_; }
    const QorRect& GetUnitsRect() const { return unitsRect_; }

protected:
    // The value column's text and draw step without the subclass's rules.
    int StoreValue(const char* text);
    static bool IsLinkDown(const char* value);

    int code_ = 0;
    int visible_ = 1;
    int enabled_ = 1;
    int labelWidth_;
    int valueWidth_;
    int unitsWidth_;
    char* label_ = nullptr;
    char* value_ = nullptr;
    char* units_ = nullptr;
    COLOR valueBack_;
    COLOR valueColor_;
    int alignment_ = textalign::Left;
    QorRect labelRect_;
    QorRect valueRect_;
    QorRect unitsRect_;
};
