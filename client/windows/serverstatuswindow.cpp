/*
 * Builds a three-row status pane holding the server name, UPS model and status fields. OnCreate
 * runs once the pane's kit window exists. It sizes each row from the pane's line height and
 * character width, creates the children's kit windows and registers for code 7008. Update passes
 * the code 7008 text to the server name field. Colour changes on the pane are passed on to all
 * three fields.
 */
#include "client/windows/serverstatuswindow.h"

#include "foundation/cdefine.h"
#include "foundation/event.h"

QorRect PaneRow(const QorWindow& pane, int row) {
    const QorRect& c = pane.GetClientRect();
    const int lh = pane.GetLineHeight();
    const int cw = pane.GetCharWidth();
    // Each row is one line high and runs from one character width in to half a character short of
    // the right edge. For example, line height 16, char width 8, client top 0 and right 300 give
    // row 1 as top 16, left 8, bottom 32, right 296.
    return QorRect{c.top + row * lh, cw, c.top + (row + 1) * lh, c.right - cw / 2};
}

ServerStatusWindow::ServerStatusWindow(QorWindow* parent, const QorRect& rect, WINDOW parentWin)
    : QorWindow(parent, rect, parentWin, W_CHILD, "", 0, 0x800, 0x8045b) {}

// The fields are children: the base deletes them.
ServerStatusWindow::~ServerStatusWindow() = default;

void ServerStatusWindow::OnCreate() {
    // The fields take the pane's kit window as their parent window, and window_ is set only from
    // E_CREATE on, which is why they are built here.
    serverName_ = new QorServerNameField(this, PaneRow(*this, 0), window_);
    model_ = new QorUpsModelField(this, PaneRow(*this, 1), window_);
    status_ = new QorStatusField(this, PaneRow(*this, 2), window_);
    for (QorFieldWindow* f : {static_cast<QorFieldWindow*>(serverName_),
                              static_cast<QorFieldWindow*>(model_),
                              static_cast<QorFieldWindow*>(status_)}) {
        f->SetForeColor(tools_.fore_color);
        f->SetBackColor(tools_.back_color);
        // Each field is added as a child before CreateChildWindows, which creates kit windows only
        // for listed children.
        AddChild(f);
    }
    CreateChildWindows();
    RegisterWithParent(7008);
}

int ServerStatusWindow::Update(Event* event) {
    if (event && event->GetCode() == 7008 && serverName_)
        serverName_->SetValueText(EventText(event));
    return QorWindow::Update(event);
}

int ServerStatusWindow::SetBackColor(COLOR color) {
    QorWindow::SetBackColor(color);
    for (QorWindow* f : {static_cast<QorWindow*>(serverName_), static_cast<QorWindow*>(model_),
                         static_cast<QorWindow*>(status_)})
        if (f)
            f->SetBackColor(color);
    return rc::Ok;
}

int ServerStatusWindow::SetForeColor(COLOR color) {
    QorWindow::SetForeColor(color);
    for (QorWindow* f : {static_cast<QorWindow*>(serverName_), static_cast<QorWindow*>(model_),
                         static_cast<QorWindow*>(status_)})
        if (f)
            f->SetForeColor(color);
    return rc::Ok;
}
