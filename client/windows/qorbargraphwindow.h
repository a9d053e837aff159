// A vertical bar graph: title, a scale of six labels, a band between a lower
// and an upper threshold, four etched ticks and a bar for the value. The
// value and the thresholds come from server codes.
#pragma once

#include "client/windows/qorfieldwindow.h"
#include "client/windows/qorgraphicswindow.h"

class QorBarGraphWindow : public QorGraphicsWindow {
public:
    QorBarGraphWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin, int valueCode,
                      const char* title, int lowCode, int highCode, int minimum, int maximum,
                      TextFormatter formatter, int mask);
    ~QorBarGraphWindow() override;

    int Update(Event* event) override;
    int Repaint() override;
    void OnCreate() override;

    virtual int SetValueText(const char* text);
    virtual int SetLowThresholdText(const char* text);
    virtual int SetHighThresholdText(const char* text);
    virtual int Draw();
    // The bar for text: 35 without text or rectangle.
    virtual int ComputeBar(QorRect* rect, const char* text);
    virtual int Freeze();
    virtual int Thaw(int repaint);
    virtual int IsFrozen() const { return frozen_; }
    virtual int SetTitle(const char* text);
    virtual int SetMinimum(const char* text);
    virtual int SetMaximum(const char* text);
    virtual int SetValueCode(int code);
    virtual int SetLowThresholdCode(int code);
    virtual int SetHighThresholdCode(int code);

    void SetFormatter(TextFormatter formatter, int mask);
    void DrawTitle();
    void DrawScaleLabels();
    void DrawBand();
    void DrawTicksAndBar();

    int GetMinimum() const { return minimum_; }
    int GetMaximum() const { return maximum_; }
    int GetValueCode() const { return valueCode_; }
    int GetLowCode() const { return lowCode_; }
    int GetHighCode() const { return highCode_; }
    const char* GetTitle() const { return title_; }
    const char* GetValueText() const { return value_; }
    const char* GetLowText() const { return lowText_; }
    const char* GetHighText() const { return highText_; }
    TextFormatter GetFormatter() const { return formatter_; }

    // Scale geometry from the client rectangle and the font.
    int ScaleTop() const;
    int ScaleBottom() const;
    int ScaleLeft() const;

private:
    int SetThresholdText(char*& held, const char* text, int bit);
    int SetThresholdCode(int& held, int code, bool low);
    // The scale's value range, 0 when the graph can show no value; pixels
    // when its ends meet.
    double Range(int pixels) const;

    int minimum_;
    int maximum_;
    int highCode_;
    int lowCode_;
    int valueCode_;
    char* title_ = nullptr;
    char* value_ = nullptr;
    char* highText_ = nullptr;
    char* lowText_ = nullptr;
    int frozen_ = 0;
    TextFormatter formatter_;
    int mask_;
};
