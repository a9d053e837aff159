// The UPS model: the server's model text (code 78), or the name that the
// model letter (code 4) stands for in the settings' model table.
#pragma once

#include "client/windows/qorfieldwindow.h"

class QorUpsModelField : public QorFieldWindow {
public:
    QorUpsModelField(QorWindow* parent, const QorRect& rect, WINDOW parentWin);
    int Update(Event* event) override;
    // The value column holds the whole 20 characters of a model name (the
    // base leaves a value column one character narrower than its width).
    int Layout() override;
    // The name of the model whose code text begins with that letter, or
    // "Unknown UPS"; written within size bytes. 0.
    virtual int LookupModelName(const char* modelCode, char* out, size_t size);
};
