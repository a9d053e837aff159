// The content of the client's main window: six panes placed in character and
// line units, kept from shrinking below 65 x 24 characters, with the panes
// that only a smart-signalling UPS can fill hidden for simple signalling.
// Registrations, requests, colours, busy marks, menu commands and the close
// box go to the owner (the task-window controller).
#pragma once

#include "client/windows/mainwindowowner.h"
#include "client/windows/qorwindow.h"

class ServerStatusWindow;
class BatteryStatusWindow;
class TransientStatusWindow;
class BarGraphStatusWindow;
class QorTimeWindow;
class MessageCenterWindow;

class BridgeWindow : public QorWindow {
public:
    BridgeWindow(MainWindowOwner* frontEnd, const QorRect& rect, WINDOW parentWin, WIN_TYPE type,
                 const char* title, int menuBarId, long flags, EVENT_MASK mask);
    ~BridgeWindow() override;

    int Update(Event* event) override;
    int Register(int code, UpdateObj* observer) override;
    int Set(int code, const char* value) override;
    int Get(int code, char* out, size_t size) override;
    int Repaint() override;
    void OnCreate() override;
    int SetBusy(int flag) override;
    long HandleEvent(WINDOW win, EVENT* ev) override;
    COLOR GetColor(int index) override;
    int OnSize() override;
    virtual int ShowEventLog();

    int GetMinWidth() const { return minWidth_; }
    int GetMinHeight() const { return minHeight_; }
    ServerStatusWindow* GetServerPane() const { return server_; }
    BatteryStatusWindow* GetBatteryPane() const { return battery_; }
    TransientStatusWindow* GetTransientPane() const { return transient_; }
    BarGraphStatusWindow* GetBarGraphPane() const { return barGraphs_; }
    QorTimeWindow* GetTimePane() const { return time_; }
    MessageCenterWindow* GetMessagePane() const { return message_; }

private:
    int minWidth_ = 0;
    int minHeight_ = 0;
    ServerStatusWindow* server_ = nullptr;
    BatteryStatusWindow* battery_ = nullptr;
    TransientStatusWindow* transient_ = nullptr;
    BarGraphStatusWindow* barGraphs_ = nullptr;
    QorTimeWindow* time_ = nullptr;
    MessageCenterWindow* message_ = nullptr;
    MainWindowOwner* frontEnd_;
};
