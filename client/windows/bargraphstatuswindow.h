// The bar-graph pane: three graphs side by side, each with a threshold field
// under it. The first shows run time, battery capacity or battery voltage by
// the user's choice and the UPS family; the second the utility voltage; the
// third the load.
#pragma once

#include "client/windows/qorbargraphwindow.h"
#include "client/windows/qorthresholdfield.h"

class BarGraphStatusWindow : public QorWindow {
public:
    BarGraphStatusWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin);

    int Update(Event* event) override;
    void OnCreate() override;
    int OnSize() override;

    void SetColumnOneType(const char* text);
    void SetUtilityScale();

    QorBarGraphWindow* GetGraph(int column) const;   // 1 to 3
    QorThresholdField* GetField(int column) const;
    int GetFieldLabelWidth() const { return fieldLabelWidth_; }

private:
    // The rectangles of column i (0-2): the graph and, below it, its field.
    void Columns(QorRect graphs[3], QorRect fields[3]);

    QorBarGraphWindow* graph_[3] = {nullptr, nullptr, nullptr};
    QorThresholdField* field_[3] = {nullptr, nullptr, nullptr};
    int fieldLabelWidth_ = 0;
};
