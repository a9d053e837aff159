// The message pane: the first two lines of the server's last events text
// (code 5007) without their id column; a double click opens the event log.
#pragma once

#include "client/windows/qortextwindow.h"

#include <string>

class MessageCenterWindow : public QorTextWindow {
public:
    MessageCenterWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin);

    int Update(Event* event) override;
    int Repaint() override;
    void OnCreate() override;
    long HandleEvent(WINDOW win, EVENT* ev) override;

    const std::string& GetText() const { return text_; }
    bool NoServer() const { return noServer_; }

private:
    std::string text_;
    bool hasText_ = false;
    bool noServer_ = false;
};
