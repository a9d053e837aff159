/*
 * Turns the status flags and the link state into one status text and one background colour. Update
 * keeps each flag text in status_ and each recognised link state in link_. While link_ is
 * Connected, ShowFlags renders the stored flags through the kRows table; otherwise the words from
 * LinkText are shown. Show sets the colours and makes sure that a colour change reaches the
 * screen.
 */
#include "client/windows/qorstatusfield.h"

#include "foundation/cdefine.h"
#include "foundation/event.h"
#include "foundation/utils.h"

#include <climits>
#include <cstring>

namespace {

// A colour index that means the window's own background, not a palette colour.
constexpr int kPlain = -1;

// A row matches flags that have every bit of all set and every bit of none clear.
struct FlagRow {
    unsigned long all;   // every bit set
    unsigned long none;  // no bit set
    const char* text;
    int colour;
};

// First match wins.
const FlagRow kRows[] = {
    {0x80, 0, "Alarm Test", qorcolor::Warning},
    {0x20, 0, "Self Test", qorcolor::Warning},
    {0x08, 0, "Calibrating", qorcolor::Warning},
    {0x200, 0, "Abnormal Cond", qorcolor::Error},
    {0x03, 0, "Low Battery", qorcolor::Error},
    {0x02, 0x01, "Battery Disch", qorcolor::Error},
    {0x01, 0, "On Battery", qorcolor::Warning},
    {0x100, 0, "UPS Overloaded", qorcolor::Error},
    {0x04, 0, "Liftara", qorcolor::Warning},
    {0x800, 0, "Bypass, Maint", qorcolor::Warning},
    {0x1000, 0, "Bypass, Module", qorcolor::Error},
    {0x2000, 0, "Bypass, Supply", qorcolor::Error},
    {0x10, 0, "Repl Battery", qorcolor::Error},
};

} // namespace

QorStatusField::QorStatusField(QorWindow* parent, const QorRect& rect, WINDOW parentWin)
    : QorFieldWindow(parent, rect, 11, 15, 0, parentWin, 210, "Status:", nullptr, nullptr) {
    valueBack_ = GetColor(qorcolor::Error);
    // StoreValue replaces any flag digits that Bind may have read and shown, and link_ starts at
    // 381, so flags wait for a Connected link.
    StoreValue("No Server");
}

void QorStatusField::OnCreate() {
    Layout();
    // Also registers for code 7008, which Update answers by reading the link state afresh.
    RegisterWithParent(code_);
    RegisterWithParent(7008);
}

const char* QorStatusField::FlagsText(unsigned long flags, int* colour) {
    for (const FlagRow& r : kRows) {
        // Table order decides: 0x03 gives Low Battery, 0x02 alone gives Battery Disch (bit 0x01
        // must be clear), 0x01 alone gives On Battery, and 0x81 gives Alarm Test.
        if ((flags & r.all) == r.all && (flags & r.none) == 0) {
            if (colour)
                *colour = r.colour;
            return r.text;
        }
    }
    if (colour)
        *colour = kPlain;
    return "On Line";
}

bool QorStatusField::ReadFlags(const char* text, int* flags) {
    if (!text || !*text)
        return false;
    long v = 0;
    // "302" reads as 302, while "-1", "3 " and "12a" are refused at their first non-digit.
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        if (v > INT_MAX)
            return false;
    }
    if (flags)
        *flags = static_cast<int>(v);
    return true;
}

void QorStatusField::Show(const char* text, int colour) {
    valueColor_ = GetColor(qorcolor::Data);
    COLOR back = colour == kPlain ? tools_.back_color : GetColor(colour);
    if (back != valueBack_) {
        // Same text on another colour must still reach the screen.
        valueBack_ = back;
        if (value_ && strcmp(value_, text) == 0) {
            DrawValue();
            return;
        }
    }
    SetValueText(text);
}

bool QorStatusField::LinkText(int state, const char** text, int* colour) {
    // Connected is not listed here: callers test for it before calling.
    switch (state) {
    case linkstate::UpsLost:
    case linkstate::UpsLostToo:
        *text = "No Comm";
        *colour = qorcolor::Error;
        return true;
    case linkstate::ServerLost:
        *text = "No Server";
        *colour = qorcolor::Error;
        return true;
    case linkstate::PortReset:
        *text = "Resetting Port";
        *colour = qorcolor::Warning;
        return true;
    default:
        return false;
    }
}

void QorStatusField::ShowFlags() {
    int flags = 0;
    // Without flags there is no status to show, least of all "On Line".
    if (!ReadFlags(status_, &flags)) {
        Show("", kPlain);
        return;
    }
    int colour = kPlain;
    const char* text = FlagsText(static_cast<unsigned long>(flags), &colour);
    Show(text, colour);
}

// Every Event ends here with rc::Ok and none reaches QorFieldWindow::Update, so a lost link shows
// its own words instead of the base field's blanking.
int QorStatusField::Update(Event* event) {
    if (!event)
        return rc::Ok;
    const char* v = EventText(event);
    switch (event->GetCode()) {
    case 210:
        // Kept for when the link comes back; shown only while it is up.
        CopyString(status_, sizeof status_, v);
        if (link_ == linkstate::Connected)
            ShowFlags();
        break;
    case 207: {
        int state = 0;
        const char* text = nullptr;
        int colour = kPlain;
        // A value that is no link state tells nothing about the link.
        if (!ReadFlags(v, &state))
            break;
        if (state == linkstate::Connected) {
            link_ = state;
            ShowFlags();
        } else if (LinkText(state, &text, &colour)) {
            // Link states that LinkText does not know change neither link_ nor the text. After a
            // lost server and a reconnect, ShowFlags finds status_ empty and shows a blank line
            // until the next code 210 arrives.
            link_ = state;
            // A lost server's flags are no more: a new link brings its own.
            if (state == linkstate::ServerLost)
                status_[0] = '\0';
            Show(text, colour);
        }
        break;
    }
    case 7008: {
        char buf[32] = "";
        int state = 0;
        // Anything but a readable Connected state, a failed Get included, counts as a lost UPS
        // link, so later flags are stored but not shown.
        if (Get(207, buf, sizeof buf) == rc::Ok && ReadFlags(buf, &state) &&
            state == linkstate::Connected) {
            link_ = state;
            ShowFlags();
        } else {
            link_ = linkstate::UpsLost;
            Show("No Comm", qorcolor::Error);
        }
        break;
    }
    default:
        break;
    }
    return rc::Ok;
}
