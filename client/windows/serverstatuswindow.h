// The server pane: the server watched, the UPS model and the UPS status.
#pragma once

#include "client/windows/qorservernamefield.h"
#include "client/windows/qorstatusfield.h"
#include "client/windows/qorupsmodelfield.h"

class ServerStatusWindow : public QorWindow {
public:
    ServerStatusWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin);
    ~ServerStatusWindow() override;

    int Update(Event* event) override;
    void OnCreate() override;
    int SetBackColor(COLOR color) override;
    int SetForeColor(COLOR color) override;

    QorServerNameField* GetServerNameField() const { return serverName_; }
    QorUpsModelField* GetModelField() const { return model_; }
    QorStatusField* GetStatusField() const { return status_; }

private:
    QorServerNameField* serverName_ = nullptr;
    QorUpsModelField* model_ = nullptr;
    QorStatusField* status_ = nullptr;
};

// The rectangle of field row i (0 first) of a status pane: one line high,
// from one character in to half a character short of the right edge.
QorRect PaneRow(const QorWindow& pane, int row);
