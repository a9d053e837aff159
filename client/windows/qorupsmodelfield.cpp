/*
 * Fills the UPS model field each time code 207 reports a connection. It uses the server's model
 * text from code 78 when there is one. Otherwise it uses the name looked up in the settings for
 * the model letter of code 4. The name is padded with spaces to 20 characters before SetValueText,
 * and Layout widens the value column to hold it.
 */
#include "client/windows/qorupsmodelfield.h"

#include "foundation/cdefine.h"
#include "foundation/configmgr.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/keytable.h"
#include "foundation/utils.h"

#include <cstdlib>
#include <cstring>

namespace {
// The model rows of the key table: 400 plus the letter, "0" to "Q".
constexpr int kFirstModel = 400 + '0';
// '0' is 48 and 'Q' is 81, so the model rows run from 448 to 481.
constexpr int kLastModel = 400 + 'Q';
constexpr int kShownWidth = 20;
} // namespace

QorUpsModelField::QorUpsModelField(QorWindow* parent, const QorRect& rect, WINDOW parentWin)
    : QorFieldWindow(parent, rect, 11, 20, 0, parentWin, 78, "UPS Model:", "              ",
                     nullptr) {}

int QorUpsModelField::Layout() {
    QorFieldWindow::Layout();
    // For example, with valueWidth_ 20 and a character 8 pixels wide, the value column ends 168
    // pixels right of the label's right edge.
    valueRect_.right = labelRect_.right + GetCharWidth() * (valueWidth_ + 1);
    return rc::Ok;
}

int QorUpsModelField::LookupModelName(const char* modelCode, char* out, size_t size) {
    if (!out || size == 0)
        return rc::Ok;
    const char* unknown = "Unknown UPS";
    // A null or empty code gives letter 0 and code 400, which is below kFirstModel and so yields
    // Unknown UPS; the letter 'A' gives code 465.
    unsigned char letter = modelCode ? static_cast<unsigned char>(modelCode[0]) : 0;
    int code = 400 + letter;
    const KeyTableRow* row = FindKeyRowByCode(code);
    // Any other code of the table is some other setting, not a model name.
    if (code < kFirstModel || code > kLastModel || !row || strcmpi(row->section, "UPSModel") != 0 ||
        !gConfigManager) {
        CopyString(out, size, unknown);
        return rc::Ok;
    }
    int r = gConfigManager->Get(code, out, size);
    // A value that came from the default still counts as a name; any other failure falls back to
    // Unknown UPS.
    if (r != rc::Ok && r != rc::FromDefault)
        CopyString(out, size, unknown);
    return rc::Ok;
}

int QorUpsModelField::Update(Event* event) {
    if (!event || event->GetCode() != 207 || atoi(EventText(event)) != linkstate::Connected)
        return rc::Ok;
    char name[128] = "";
    if (Get(78, name, sizeof name) != rc::Ok)
        name[0] = '\0';
    if (!name[0]) {
        char letter[32] = "";
        if (Get(4, letter, sizeof letter) != rc::Ok)
            letter[0] = '\0';
        LookupModelName(letter, name, sizeof name);
    }
    size_t len = strlen(name);
    // For example, "Smart" (5 characters) gains 15 spaces, and a name of 20 or more is left as is.
    // The len + 1 bound keeps room for the terminator.
    while (len < kShownWidth && len + 1 < sizeof name)
        name[len++] = ' ';
    name[len] = '\0';
    SetValueText(name);
    return QorFieldWindow::Update(event);
}
