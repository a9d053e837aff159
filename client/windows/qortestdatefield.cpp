#include "client/windows/qortestdatefield.h"

#include "foundation/cdefine.h"
#include "foundation/datetime.h"
#include "foundation/event.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

QorTestDateField::QorTestDateField(QorWindow* parent, const QorRect& rect, WINDOW parentWin)
    : QorFieldWindow(parent, rect, 15, 9, 0, parentWin, 39, "Last Test Date:", "", nullptr) {
    // A value read at construction went through the base rules; colour it now.
    if (value_) {
        std::string held = value_;
        SetValueText(held.c_str());
    }
}

int QorTestDateField::SetValueText(const char* text) {
    valueBack_ = tools_.back_color;
    if (!text || !*text)
        return QorFieldWindow::SetValueText("");
    unsigned long month = 0, day = 0, year = 0;
    bool valid = sscanf(text, "%2lu/%2lu/%4lu", &month, &day, &year) == 3 && month <= 12 &&
                 day <= 31 && year <= 9999;
    if (valid) {
        // The server writes the year with two or with four digits.
        int y = static_cast<int>(year);
        if (y >= 1900)
            y -= 1900;
        DateObj tested(static_cast<int>(month), static_cast<int>(day), y);
        valid = tested.GetStatus() == rc::Ok;
        if (valid) {
            DateObj today;
            int age = today.DaysFrom(&tested);
            if (age > 180)
                valueBack_ = GetColor(qorcolor::Error);
            else if (age > 28)
                valueBack_ = GetColor(qorcolor::Warning);
        }
    }
    if (!valid) {
        valueBack_ = GetColor(qorcolor::Warning);
        return QorFieldWindow::SetValueText("Unknown ");
    }
    // The value column holds one character less than its width: a date with
    // a four-digit year does not fit and is shown with its last two digits.
    const size_t room = valueWidth_ > 1 ? static_cast<size_t>(valueWidth_ - 1) : 0;
    if (strlen(text) > room) {
        char year2[8];
        snprintf(year2, sizeof year2, "%02lu", year % 100);
        std::string shown(text);
        shown = shown.substr(0, shown.rfind('/') + 1) + year2;
        if (shown.size() > room) {
            char plain[32];
            snprintf(plain, sizeof plain, "%2lu/%2lu/%s", month, day, year2);
            shown = plain;
        }
        return QorFieldWindow::SetValueText(shown.c_str());
    }
    return QorFieldWindow::SetValueText(text);
}

int QorTestDateField::Update(Event* event) {
    if (event && event->GetCode() == 207) {
        if (atoi(EventText(event)) != linkstate::ServerLost)
            return rc::Ok;
        valueBack_ = tools_.back_color;
    }
    return QorFieldWindow::Update(event);
}
