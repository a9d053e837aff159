// The base of the bar graphs: a text window that draws shapes as well.
#pragma once

#include "client/windows/qortextwindow.h"

class QorGraphicsWindow : public QorTextWindow {
public:
    using QorTextWindow::QorTextWindow;
    void OnCreate() override {}
};
