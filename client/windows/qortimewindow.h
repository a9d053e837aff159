// The time pane: the server's date and time text (code 2026), centred.
#pragma once

#include "client/windows/qortextwindow.h"

#include <string>

class QorTimeWindow : public QorTextWindow {
public:
    QorTimeWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin);

    int Update(Event* event) override;
    int Repaint() override;
    void OnCreate() override;

    const std::string& GetText() const { return text_; }
    // The text as drawn: the kept one, or its short form when it is wider
    // than the pane.
    std::string ShownText() const;

private:
    std::string text_;
};
