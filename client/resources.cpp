// The client's menu bar and dialog layouts. The control ids and kinds are
// the ones the dialogs look up; labels, frames and geometry are ours. Ids
// from 101 up are captions and frames that no code touches.
#include "client/resources.h"

#include "kit/kit.h"

namespace {

// Geometry in pixels: a 12-pixel margin and rows 32 pixels apart; fields are
// 26 pixels high and their captions sit on the same line.
constexpr int kMargin = 12;
constexpr int kRowPitch = 32;
// R(n) is the top of row n: R(0) is 12 and R(3) is 12 + 96 = 108. Tables add small offsets to it,
// so OK_CANCEL(490, R(7) + 4) puts the buttons at 12 + 224 + 4 = 240. Being constexpr, it can size
// the static tables at compile time.
constexpr int R(int n) { return kMargin + kRowPitch * n; }

// Every other helper below ends here. Unlike most of them, it takes absolute edges in the order
// top, left, bottom, right rather than a width. Each edge is narrowed to short, so a coordinate
// must stay within a short's range. The flags pass through unchanged, with 0 meaning none.
constexpr KIT_CTL_RES Ctl(int id, WIN_TYPE kind, int top, int left, int bottom, int right,
                          const char* title, unsigned flags) {
    // Aggregate initialization fills KIT_CTL_RES in the order its fields are declared, so the
    // order of these eight values must match the structure.
    return KIT_CTL_RES{id, kind, static_cast<short>(top), static_cast<short>(left),
                       static_cast<short>(bottom), static_cast<short>(right), title, flags};
}
// A text line is 18 pixels high and starts 4 below the row top, which centres it in a 26-pixel
// field row. A label at y = 12 spans 16 to 34, while an edit at 12 spans 12 to 38. The width w
// puts the right edge at x + w.
constexpr KIT_CTL_RES Label(int id, int y, int x, int w, const char* t, unsigned f = 0) {
    return Ctl(id, WC_TEXT, y + 4, x, y + 22, x + w, t, f);
}
// A caption right-aligned against the field that follows it.
constexpr KIT_CTL_RES Caption(int id, int y, int x, int w, const char* t) {
    return Label(id, y, x, w, t, CTL_FLAG_RIGHT);
}
// A Value is an empty, left-aligned label. It carries no title, so any text it shows must be set
// at run time through its id.
constexpr KIT_CTL_RES Value(int id, int y, int x, int w) { return Label(id, y, x, w, ""); }
// Fields take the full 26-pixel row. The flags carry options such as CTL_FLAG_PASSWORD for the
// password dialog. TIME_OF_DAY builds its hour and minute fields here, each 44 pixels wide.
constexpr KIT_CTL_RES Edit(int id, int y, int x, int w, unsigned f = 0) {
    return Ctl(id, WC_EDIT, y, x, y + 26, x + w, "", f);
}
// The list button here and the list edit below share the edit field's 26-pixel height, so they
// line up with a caption that Label places at the same y.
constexpr KIT_CTL_RES Combo(int id, int y, int x, int w) {
    return Ctl(id, WC_LISTBUTTON, y, x, y + 26, x + w, "", 0);
}
// Dialogs 14 and 31 use this kind for their port fields.
constexpr KIT_CTL_RES EditCombo(int id, int y, int x, int w) {
    return Ctl(id, WC_LISTEDIT, y, x, y + 26, x + w, "", 0);
}
// Check boxes and radio buttons are 22 pixels high and start 2 below the row top, so they centre
// in a 26-pixel row as labels do: at y = 12 they span 14 to 36.
constexpr KIT_CTL_RES Check(int id, int y, int x, int w, const char* t) {
    return Ctl(id, WC_CHECKBOX, y + 2, x, y + 24, x + w, t, 0);
}
// The flags let dialog 23 create its three Notify radios with CTL_FLAG_INVISIBLE.
constexpr KIT_CTL_RES Radio(int id, int y, int x, int w, const char* t, unsigned f = 0) {
    return Ctl(id, WC_RADIOBUTTON, y + 2, x, y + 24, x + w, t, f);
}
// Buttons are as high as fields, so a button at the same y as an edit shares its top and bottom.
// The flags give CTL_FLAG_DEFAULT and CTL_FLAG_CANCEL to the buttons OK_CANCEL builds, and
// CTL_FLAG_INVISIBLE to the hidden OK of OK99_CANCEL.
constexpr KIT_CTL_RES Button(int id, int y, int x, int w, const char* t, unsigned f = 0) {
    return Ctl(id, WC_PUSHBUTTON, y, x, y + 26, x + w, t, f);
}
// List boxes and group boxes take absolute edges instead of a row and a width, because their
// height spans several rows.
constexpr KIT_CTL_RES ListBox(int id, int top, int left, int bottom, int right) {
    return Ctl(id, WC_LISTBOX, top, left, bottom, right, "", 0);
}
// Tables place a group's first row 18 pixels below its top (R(n) + 18). When the last row starts
// at R(k) + 18, they end the group at R(k) + 54: that row's field ends at R(k) + 44, leaving 10
// pixels above the frame's bottom.
constexpr KIT_CTL_RES Group(int id, int top, int left, int bottom, int right, const char* t) {
    return Ctl(id, WC_GROUPBOX, top, left, bottom, right, t, 0);
}

// OK and Cancel at the bottom right of a dialog w pixels wide.
#define OK_CANCEL(w, y)                                                   \
    Button(1, (y), (w) - kMargin - 170, 80, "OK", CTL_FLAG_DEFAULT),      \
    Button(2, (y), (w) - kMargin - 80, 80, "Cancel", CTL_FLAG_CANCEL)
// Dialogs whose code also takes id 99 as OK: a second, hidden OK button.
#define OK99_CANCEL(w, y)                                                 \
    OK_CANCEL(w, y),                                                      \
    Button(99, (y), (w) - kMargin - 170, 80, "OK", CTL_FLAG_INVISIBLE)

// A time of day on ids n (hour), n+1 (minute), n+2 (AM), n+3 (PM), with the
// colon between hour and minute as control `colon`: 198 pixels wide. The
// fields hold two digits and the caret within their frames.
#define TIME_OF_DAY(n, colon, y, x)                                       \
    Edit((n), (y), (x), 44), Label((colon), (y), (x) + 45, 9, ":"),       \
    Edit((n) + 1, (y), (x) + 54, 44), Radio((n) + 2, (y), (x) + 104, 46, "AM"), \
    Radio((n) + 3, (y), (x) + 152, 46, "PM")

// A chooser on ids k (chosen list), k+1 (add), k+2 (remove), k+3 (edit the
// users) and k+4 (available list); the captions take ids c and c+1. Lists
// are lw wide and lh high; the whole is 2 lw + 134 wide and lh + 26 high.
#define CHOOSER(k, c, y, x, lw, lh)                                       \
    Label((c), (y) - 4, (x), (lw), "Available users:"),                   \
    ListBox((k) + 4, (y) + 22, (x), (y) + 22 + (lh), (x) + (lw)),          \
    Button((k) + 1, (y) + 30, (x) + (lw) + 12, 110, "Add >>"),             \
    Button((k) + 2, (y) + 64, (x) + (lw) + 12, 110, "<< Remove"),          \
    Button((k) + 3, (y) + 22 + (lh) - 26, (x) + (lw) + 12, 110, "Edit Users..."), \
    Label((c) + 1, (y) - 4, (x) + (lw) + 134, (lw), "Chosen users:"),      \
    ListBox((k), (y) + 22, (x) + (lw) + 134, (y) + 22 + (lh), (x) + 2 * (lw) + 134)

// Divides the array's total size by the size of one element, so it must be given an array itself;
// a pointer would yield a wrong count. Every menu and dialog count below comes from it, so adding
// an entry keeps the count in step.
#define COUNT(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

// ---------------------------------------------------------------- menu bar 1031

const KIT_MENU_RES kFileMenu[] = {
    {1033, "Select Server...", 0, nullptr, 0},
    {0, nullptr, MENU_FLAG_SEPARATOR, nullptr, 0},
    {32009, "Exit", 0, nullptr, 0},
};
// Every item of this menu starts disabled, as do those of the Logs and UPS menus. Across the whole
// bar, only Select Server, Exit, Screen Settings, Help and About start enabled.
const KIT_MENU_RES kServerMenu[] = {
    {1035, "Shutdown Schedule...", MENU_FLAG_DISABLED, nullptr, 0},
    {1036, "Shutdown Server Now...", MENU_FLAG_DISABLED, nullptr, 0},
};
// A separator entry has id 0, no title and MENU_FLAG_SEPARATOR. Like every leaf item, it has no
// submenu and a count of 0.
const KIT_MENU_RES kLogsMenu[] = {
    {1040, "Event Log...", MENU_FLAG_DISABLED, nullptr, 0},
    {1041, "Data Log...", MENU_FLAG_DISABLED, nullptr, 0},
    {0, nullptr, MENU_FLAG_SEPARATOR, nullptr, 0},
    {1043, "Log Settings...", MENU_FLAG_DISABLED, nullptr, 0},
};
// The ids here are not consecutive (1047 is followed by 1052). Every nonzero id in the bar,
// top-level or leaf, is distinct from the rest.
const KIT_MENU_RES kUpsMenu[] = {
    {1045, "UPS Characteristics...", MENU_FLAG_DISABLED, nullptr, 0},
    {1046, "Power-Fail Parameters...", MENU_FLAG_DISABLED, nullptr, 0},
    {1047, "Communication Settings...", MENU_FLAG_DISABLED, nullptr, 0},
    {1052, "Environmental Monitor...", MENU_FLAG_DISABLED, nullptr, 0},
    {1056, "Self-Test Schedule...", MENU_FLAG_DISABLED, nullptr, 0},
    {0, nullptr, MENU_FLAG_SEPARATOR, nullptr, 0},
    {1058, "Self Test Now", MENU_FLAG_DISABLED, nullptr, 0},
    {1059, "Initiate Run Time Calibration", MENU_FLAG_DISABLED, nullptr, 0},
    {1060, "Simulate Power Failure", MENU_FLAG_DISABLED, nullptr, 0},
    {1061, "Lights Test", MENU_FLAG_DISABLED, nullptr, 0},
    {1063, "Put UPS on Bypass", MENU_FLAG_DISABLED, nullptr, 0},
};
// Screen Settings is the only item of this menu that starts enabled.
const KIT_MENU_RES kConfigureMenu[] = {
    {1049, "Event Actions...", MENU_FLAG_DISABLED, nullptr, 0},
    {1050, "Users...", MENU_FLAG_DISABLED, nullptr, 0},
    {0, nullptr, MENU_FLAG_SEPARATOR, nullptr, 0},
    {1054, "Screen Settings...", 0, nullptr, 0},
};
const KIT_MENU_RES kHelpMenu[] = {
    {1001, "Help...", 0, nullptr, 0},
    {1003, "About Pelorin PLUS...", 0, nullptr, 0},
};
// Each top-level entry names its submenu array and that array's length. Its flags are 0, so all
// six titles start enabled even where every item under them is disabled.
const KIT_MENU_RES kBar1031[] = {
    {1032, "File", 0, kFileMenu, COUNT(kFileMenu)},
    {1034, "Server", 0, kServerMenu, COUNT(kServerMenu)},
    {1039, "Logs", 0, kLogsMenu, COUNT(kLogsMenu)},
    {1044, "UPS", 0, kUpsMenu, COUNT(kUpsMenu)},
    {1048, "Configure", 0, kConfigureMenu, COUNT(kConfigureMenu)},
    {1000, "Help", 0, kHelpMenu, COUNT(kHelpMenu)},
};

// The one menu bar, stored under res::MenuBar, which is 1031.
const KIT_MENUBAR_RES kMenuBars[] = {
    {res::MenuBar, kBar1031, COUNT(kBar1031)},
};

// ---------------------------------------------------------------- 7: server chooser

const KIT_CTL_RES kDlg7[] = {
    Label(101, R(0), 12, 376, "Pelorin servers on the network:"),
    ListBox(3, R(0) + 26, 12, R(0) + 226, 388),
    OK_CANCEL(400, 250),
};

// ---------------------------------------------------------------- 8: self-test plan

const KIT_CTL_RES kDlg8[] = {
    Group(101, R(0), 12, R(2) + 54, 478, "Self-test plan"),
    Radio(5, R(0) + 18, 28, 60, "No"),
    Radio(6, R(0) + 18, 96, 110, "At turn on"),
    Radio(7, R(0) + 18, 214, 80, "Daily"),
    Radio(8, R(0) + 18, 302, 90, "Weekly"),
    Caption(9, R(1) + 18, 28, 84, "Daily at:"),
    TIME_OF_DAY(11, 10, R(1) + 18, 270),
    Caption(15, R(2) + 18, 28, 84, "Weekly on:"),
    Combo(17, R(2) + 18, 120, 120),
    Label(16, R(2) + 18, 246, 20, "at"),
    TIME_OF_DAY(19, 18, R(2) + 18, 270),
    Group(102, R(4), 12, R(5) + 54, 478, "Second weekly test"),
    Radio(24, R(4) + 18, 28, 60, "No"),
    Radio(25, R(4) + 18, 96, 60, "Yes"),
    Caption(23, R(5) + 18, 28, 84, "On:"),
    Combo(26, R(5) + 18, 120, 120),
    Label(27, R(5) + 18, 246, 20, "at"),
    TIME_OF_DAY(29, 28, R(5) + 18, 270),
    OK_CANCEL(490, R(7) + 4),
};

// ---------------------------------------------------------------- 9: power-fail parameters

const KIT_CTL_RES kDlg9[] = {
    Check(17, R(0), 24, 300, "Use the run-time option"),
    Caption(3, R(1), 12, 150, "Power-fail option:"),
    Combo(12, R(1), 170, 170),
    Label(9, R(1), 348, 70, "mode"),
    Caption(4, R(2), 12, 150, "Shutdown delay:"),
    Combo(13, R(2), 170, 170),
    Label(8, R(2), 348, 70, "seconds"),
    Caption(5, R(3), 12, 150, "Turn-on delay:"),
    Combo(14, R(3), 170, 170),
    Label(10, R(3), 348, 70, "seconds"),
    Caption(6, R(4), 12, 150, "Minimum capacity:"),
    Combo(15, R(4), 170, 170),
    Label(11, R(4), 348, 70, "%"),
    Caption(7, R(5), 12, 150, "Alarm:"),
    Combo(16, R(5), 170, 170),
    OK99_CANCEL(430, R(6) + 12),
};

// ---------------------------------------------------------------- 10: shutdown schedule

const KIT_CTL_RES kDlg10[] = {
    Check(5, R(0), 12, 200, "Daily shutdown"),
    Caption(6, R(1), 24, 130, "Shut down at:"),
    TIME_OF_DAY(14, 13, R(1), 160),
    Caption(7, R(2), 24, 130, "Wake up at:"),
    TIME_OF_DAY(18, 11, R(2), 160),
    Check(22, R(3) + 8, 12, 200, "Weekly shutdown"),
    Caption(8, R(4) + 8, 24, 130, "Shut down on:"),
    Combo(30, R(4) + 8, 160, 120),
    Label(10, R(4) + 8, 286, 20, "at"),
    TIME_OF_DAY(25, 12, R(4) + 8, 310),
    Caption(9, R(5) + 8, 24, 130, "Wake up on:"),
    Combo(24, R(5) + 8, 160, 120),
    Label(23, R(5) + 8, 286, 20, "at"),
    TIME_OF_DAY(31, 29, R(5) + 8, 310),
    Caption(101, R(6) + 16, 12, 142, "Shutdown delay:"),
    Edit(37, R(6) + 16, 160, 60),
    Label(102, R(6) + 16, 228, 80, "seconds"),
    Caption(38, R(7) + 16, 12, 142, "UPS turn-off delay:"),
    Combo(39, R(7) + 16, 160, 120),
    Label(40, R(7) + 16, 286, 80, "seconds"),
    OK_CANCEL(520, R(8) + 28),
};

// ---------------------------------------------------------------- 11: log settings

const KIT_CTL_RES kDlg11[] = {
    Group(101, R(0), 12, R(2) + 54, 478, "Event log"),
    Check(13, R(0) + 18, 24, 200, "Record events"),
    Caption(5, R(1) + 18, 24, 90, "File:"),
    Edit(14, R(1) + 18, 120, 340),
    Caption(6, R(2) + 18, 24, 90, "Size limit:"),
    Edit(15, R(2) + 18, 120, 100),
    Label(10, R(2) + 18, 228, 60, "bytes"),
    Group(102, R(4), 12, R(7) + 54, 478, "Data log"),
    Check(16, R(4) + 18, 24, 200, "Record data"),
    Caption(7, R(5) + 18, 24, 90, "File:"),
    Edit(17, R(5) + 18, 120, 340),
    Caption(8, R(6) + 18, 24, 90, "Size limit:"),
    Edit(18, R(6) + 18, 120, 100),
    Label(11, R(6) + 18, 228, 60, "bytes"),
    Caption(9, R(7) + 18, 24, 90, "Every:"),
    Edit(19, R(7) + 18, 120, 100),
    Label(12, R(7) + 18, 228, 60, "seconds"),
    OK99_CANCEL(490, R(9) + 8),
};

// ---------------------------------------------------------------- 12: UPS characteristics

const KIT_CTL_RES kDlg12[] = {
    Caption(101, R(0), 12, 170, "Firmware version:"),
    Value(14, R(0), 190, 200),
    Caption(4, R(1), 12, 170, "High transfer voltage:"),
    Combo(17, R(1), 190, 110),
    Label(12, R(1), 308, 40, "VAC"),
    Caption(5, R(2), 12, 170, "Low transfer voltage:"),
    Combo(18, R(2), 190, 110),
    Label(23, R(2), 308, 40, "VAC"),
    Caption(6, R(3), 12, 170, "Sensitivity:"),
    Combo(19, R(3), 190, 110),
    Caption(7, R(4), 12, 170, "Rated output voltage:"),
    Combo(20, R(4), 190, 110),
    Label(13, R(4), 308, 40, "VAC"),
    Caption(8, R(5), 12, 170, "UPS id:"),
    Edit(21, R(5), 190, 90),
    Caption(9, R(6), 12, 170, "Battery replaced:"),
    Edit(22, R(6), 190, 90),
    Label(102, R(6), 288, 90, "mm/dd/yy"),
    Caption(10, R(7), 12, 170, "Serial number:"),
    Value(15, R(7), 190, 200),
    Caption(11, R(8), 12, 170, "Manufactured:"),
    Value(16, R(8), 190, 200),
    OK99_CANCEL(410, R(9) + 8),
};

// ---------------------------------------------------------------- 13: screen settings

const KIT_CTL_RES kDlg13[] = {
    Caption(101, R(0), 12, 150, "Temperature units:"),
    Combo(5, R(0), 170, 200),
    Caption(102, R(1), 12, 150, "First bar graph:"),
    Combo(6, R(1), 170, 200),
    Check(7, R(2), 170, 200, "Sound effects"),
    OK_CANCEL(390, R(3) + 12),
};

// ---------------------------------------------------------------- 14: UPS and modem ports

const KIT_CTL_RES kDlg14[] = {
    Group(101, R(0), 12, R(1) + 54, 448, "UPS"),
    Caption(3, R(0) + 18, 24, 110, "Signalling:"),
    Radio(5, R(0) + 18, 142, 90, "Simple"),
    Radio(6, R(0) + 18, 240, 90, "Smart"),
    Caption(7, R(1) + 18, 24, 110, "Port:"),
    EditCombo(8, R(1) + 18, 142, 220),
    Group(102, R(3), 12, R(6) + 54, 448, "Modem"),
    Caption(4, R(3) + 18, 24, 110, "Dialling:"),
    Radio(9, R(3) + 18, 142, 90, "Pulse"),
    Radio(10, R(3) + 18, 240, 90, "Tone"),
    Caption(11, R(4) + 18, 24, 110, "Port:"),
    EditCombo(12, R(4) + 18, 142, 220),
    Caption(13, R(5) + 18, 24, 110, "Set-up text:"),
    Edit(14, R(5) + 18, 142, 290),
    Caption(15, R(6) + 18, 24, 110, "Speed:"),
    Combo(16, R(6) + 18, 142, 120),
    OK_CANCEL(460, R(8)),
};

// ---------------------------------------------------------------- 15: shut the server down

const KIT_CTL_RES kDlg15[] = {
    Caption(101, R(0), 12, 120, "Server:"),
    Value(7, R(0), 140, 240),
    Label(102, R(1), 12, 380, "Shut Down sets the delay and starts the shutdown."),
    Button(3, R(2) + 12, 12, 110, "Shut Down..."),
    OK_CANCEL(404, R(2) + 12),
};

// ---------------------------------------------------------------- 16: environmental monitor

const KIT_CTL_RES kDlg16[] = {
    Caption(101, R(0), 12, 150, "Firmware revision:"),
    Value(4, R(0), 170, 200),
    Group(102, R(1), 12, R(4) + 54, 508, "Alarm thresholds"),
    Check(7, R(1) + 18, 24, 250, "Low temperature alarm at"),
    Edit(8, R(1) + 18, 280, 70),
    Label(29, R(1) + 18, 356, 30, "\xB0" "C"),
    Check(9, R(2) + 18, 24, 250, "High temperature alarm at"),
    Edit(10, R(2) + 18, 280, 70),
    Label(30, R(2) + 18, 356, 30, "\xB0" "C"),
    Check(11, R(3) + 18, 24, 250, "Low humidity alarm at"),
    Edit(12, R(3) + 18, 280, 70),
    Label(31, R(3) + 18, 356, 30, "%"),
    Check(13, R(4) + 18, 24, 250, "High humidity alarm at"),
    Edit(14, R(4) + 18, 280, 70),
    Label(32, R(4) + 18, 356, 30, "%"),
    Group(103, 200, 12, 386, 508, "Contact inputs"),
    Label(104, 220, 24, 110, "Input"),
    Label(105, 220, 142, 110, "Alarm when"),
    Label(106, 220, 254, 200, "Description"),
    Check(17, 252, 24, 110, "Contact 1"),
    Combo(18, 252, 142, 104),
    Edit(19, 252, 254, 240),
    Check(20, 284, 24, 110, "Contact 2"),
    Combo(21, 284, 142, 104),
    Edit(22, 284, 254, 240),
    Check(23, 316, 24, 110, "Contact 3"),
    Combo(24, 316, 142, 104),
    Edit(25, 316, 254, 240),
    Check(26, 348, 24, 110, "Contact 4"),
    Combo(27, 348, 142, 104),
    Edit(28, 348, 254, 240),
    OK_CANCEL(520, 398),
};

// ---------------------------------------------------------------- 17: about box

const KIT_CTL_RES kDlg17[] = {
    Label(2, R(0), 12, 336, "Pelorin PLUS"),
    Label(3, R(1), 12, 336, "Version"),
    Label(101, R(2), 12, 336, "UPS monitoring client for the X Window System"),
    Button(1, R(3) + 12, 140, 80, "OK", CTL_FLAG_DEFAULT),
};

// ---------------------------------------------------------------- 18, 19: log viewers

const KIT_CTL_RES kDlg18[] = {
    Label(6, R(0), 15, 70, "Date"),
    Label(7, R(0), 85, 70, "Time"),
    Label(8, R(0), 155, 450, "Event"),
    ListBox(4, R(0) + 26, 12, R(0) + 346, 628),
    Button(3, 370, 12, 100, "Settings..."),
    Button(5, 370, 122, 100, "Erase..."),
    OK_CANCEL(640, 370),
};

// The eleven column headings start 3 pixels right of the list's left edge at x = 12 and reach x =
// 705 (the last starts at 635 and is 70 wide), inside the list's right edge at 712. The dialog is
// 724 wide, which is 712 plus the 12-pixel margin, and OK_CANCEL is given that same width.
const KIT_CTL_RES kDlg19[] = {
    Label(6, R(0), 15, 70, "Date"),
    Label(7, R(0), 85, 70, "Time"),
    Label(8, R(0), 155, 60, "Max V"),
    Label(9, R(0), 215, 60, "Min V"),
    Label(10, R(0), 275, 60, "Out V"),
    Label(11, R(0), 335, 60, "Batt V"),
    Label(12, R(0), 395, 60, "Freq"),
    Label(13, R(0), 455, 60, "Load %"),
    Label(14, R(0), 515, 60, "Cap %"),
    Label(15, R(0), 575, 60, "Temp"),
    Label(16, R(0), 635, 70, "Run min"),
    // Wide enough for a whole row in the screen's 7-pixel font, and narrow
    // enough for an 800x600 screen with the window's frame.
    ListBox(4, R(0) + 26, 12, R(0) + 346, 712),
    Button(3, 370, 12, 100, "Settings..."),
    Button(5, 370, 122, 100, "Erase..."),
    OK_CANCEL(724, 370),
};

// ---------------------------------------------------------------- 20: password

const KIT_CTL_RES kDlg20[] = {
    Label(101, R(0), 12, 300, "Password for the server:"),
    Edit(3, R(1), 12, 296, CTL_FLAG_PASSWORD),
    OK99_CANCEL(320, R(2) + 12),
};

// ---------------------------------------------------------------- 21: shutdown parameters

const KIT_CTL_RES kDlg21[] = {
    Caption(101, R(0), 12, 150, "Shutdown delay:"),
    Edit(6, R(0), 170, 70),
    Label(102, R(0), 248, 70, "seconds"),
    Caption(5, R(1), 12, 150, "UPS turn-off delay:"),
    Combo(7, R(1), 170, 110),
    Label(9, R(1), 288, 70, "seconds"),
    Button(3, R(2) + 12, 12, 130, "Shut Down Now"),
    OK_CANCEL(420, R(2) + 12),
};

// ---------------------------------------------------------------- 22: event actions

const KIT_CTL_RES kDlg22[] = {
    Label(3, R(0), 12, 200, "Events:"),
    ListBox(4, R(0) + 26, 12, R(7) + 26, 272),
    Label(5, R(0), 290, 200, "Actions:"),
    Check(6, R(1) - 6, 290, 200, "Log"),
    Button(7, R(1) - 6, 500, 100, "Settings..."),
    Check(8, R(2) - 6, 290, 200, "Notify administrators"),
    Button(9, R(2) - 6, 500, 100, "Settings..."),
    Check(10, R(3) - 6, 290, 200, "Notify users"),
    Button(11, R(3) - 6, 500, 100, "Settings..."),
    Check(12, R(4) - 6, 290, 200, "Run a command file"),
    Button(13, R(4) - 6, 500, 100, "Settings..."),
    Check(14, R(5) - 6, 290, 200, "Send e-mail"),
    Button(15, R(5) - 6, 500, 100, "Settings..."),
    Check(16, R(6) - 6, 290, 200, "Page users"),
    Button(17, R(6) - 6, 500, 100, "Settings..."),
    Check(18, R(7) - 6, 290, 200, "Shut down"),
    Button(19, R(7) - 6, 500, 100, "Settings..."),
    Button(20, R(8) + 12, 12, 100, "Revert..."),
    OK_CANCEL(612, R(8) + 12),
};

// ---------------------------------------------------------------- 23 to 26, 29, 30: action settings

const KIT_CTL_RES kDlg23[] = {
    Caption(101, R(0), 12, 80, "Event:"),
    Value(4, R(0), 100, 430),
    Caption(102, R(1), 12, 80, "Notify:"),
    Radio(6, R(1), 100, 110, "All users", CTL_FLAG_INVISIBLE),
    Radio(7, R(1), 214, 130, "Domain users", CTL_FLAG_INVISIBLE),
    Radio(8, R(1), 348, 120, "Some users", CTL_FLAG_INVISIBLE),
    CHOOSER(10, 103, R(2) + 8, 12, 190, 120),
    Caption(105, R(7), 12, 80, "Message:"),
    Edit(16, R(7), 100, 426),
    Caption(106, R(8), 12, 80, "Delay:"),
    Edit(17, R(8), 100, 80),
    Label(107, R(8), 188, 70, "seconds"),
    Caption(108, R(9), 12, 80, "Repeat:"),
    Radio(18, R(9), 100, 60, "No"),
    Radio(19, R(9), 164, 60, "Yes"),
    Label(109, R(9), 228, 50, "every"),
    Edit(20, R(9), 282, 80),
    Label(22, R(9), 370, 70, "seconds"),
    OK_CANCEL(538, R(10) + 12),
};

// CHOOSER(7, 102, ...) takes control ids 7 to 11 and caption ids 102 and 103, so the next caption
// here is 104. Its top is R(1) + 8 = 52, and its lists run from 74 to 194, just above R(6) = 204.
// Its width, 2 × 190 + 134 = 514, spans x = 12 to 526, leaving 12 pixels to the edge of the
// 538-pixel dialog.
const KIT_CTL_RES kDlg24[] = {
    Caption(101, R(0), 12, 80, "Event:"),
    Value(4, R(0), 100, 430),
    CHOOSER(7, 102, R(1) + 8, 12, 190, 120),
    Caption(104, R(6), 12, 110, "Delay:"),
    Edit(13, R(6), 130, 80),
    Label(105, R(6), 218, 70, "seconds"),
    Caption(106, R(7), 12, 110, "Pager digits:"),
    Edit(15, R(7), 130, 240),
    OK_CANCEL(538, R(8) + 12),
};

// Ids follow what the dialog code looks up, not screen order: the event name shows in control 7,
// above edit field 4.
const KIT_CTL_RES kDlg25[] = {
    Caption(101, R(0), 12, 130, "Event:"),
    Value(7, R(0), 150, 260),
    Caption(102, R(1), 12, 130, "Shut down after:"),
    Edit(4, R(1), 150, 80),
    Label(103, R(1), 238, 70, "seconds"),
    OK_CANCEL(420, R(2) + 12),
};

// Here the event value is control 9 and the command-file field is 4. The three rows leave R(3) +
// 12 for the buttons, and the dialog is R(3) + 50 high.
const KIT_CTL_RES kDlg26[] = {
    Caption(101, R(0), 12, 110, "Event:"),
    Value(9, R(0), 130, 330),
    Caption(102, R(1), 12, 110, "Command file:"),
    Edit(4, R(1), 130, 330),
    Caption(103, R(2), 12, 110, "Delay:"),
    Edit(6, R(2), 130, 80),
    Label(104, R(2), 218, 70, "seconds"),
    OK_CANCEL(472, R(3) + 12),
};

// This table has the same layout as dialog 30, but its chooser takes ids 8 to 12, so its message
// and delay fields are 13 and 15. Each table keeps the ids of its own dialog.
const KIT_CTL_RES kDlg29[] = {
    Caption(101, R(0), 12, 80, "Event:"),
    Value(4, R(0), 100, 430),
    CHOOSER(8, 102, R(1) + 8, 12, 190, 120),
    Caption(104, R(6), 12, 80, "Message:"),
    Edit(13, R(6), 100, 426),
    Caption(105, R(7), 12, 80, "Delay:"),
    Edit(15, R(7), 100, 80),
    Label(106, R(7), 188, 70, "seconds"),
    OK_CANCEL(538, R(8) + 12),
};

// Here the chooser takes ids 10 to 14, and the message and delay fields are 15 and 16.
const KIT_CTL_RES kDlg30[] = {
    Caption(101, R(0), 12, 80, "Event:"),
    Value(4, R(0), 100, 430),
    CHOOSER(10, 102, R(1) + 8, 12, 190, 120),
    Caption(104, R(6), 12, 80, "Message:"),
    Edit(15, R(6), 100, 426),
    Caption(105, R(7), 12, 80, "Delay:"),
    Edit(16, R(7), 100, 80),
    Label(106, R(7), 188, 70, "seconds"),
    OK_CANCEL(538, R(8) + 12),
};

// ---------------------------------------------------------------- 27: users

const KIT_CTL_RES kDlg27[] = {
    Label(101, R(0), 12, 200, "Users:"),
    ListBox(6, R(0) + 26, 12, R(6) + 10, 222),
    Caption(102, R(7) - 8, 12, 50, "Name:"),
    Edit(7, R(7) - 8, 68, 154),
    Button(8, R(8), 12, 66, "Add"),
    Button(9, R(8), 84, 66, "Rename"),
    Button(10, R(8), 156, 66, "Delete"),
    Check(11, R(0), 240, 200, "Receives notices"),
    Caption(12, R(1), 240, 120, "Notice name:"),
    Edit(13, R(1), 368, 220),
    Check(14, R(2) + 8, 240, 200, "Receives pages"),
    Caption(15, R(3) + 8, 240, 120, "Pager number:"),
    Edit(16, R(3) + 8, 368, 220),
    Caption(17, R(4) + 8, 240, 120, "Pager digits:"),
    Edit(18, R(4) + 8, 368, 220),
    Caption(19, R(5) + 8, 240, 120, "Pager service:"),
    Combo(20, R(5) + 8, 368, 130),
    Button(21, R(5) + 8, 504, 84, "Services..."),
    Check(22, R(6) + 16, 240, 200, "Receives e-mail"),
    Caption(23, R(7) + 16, 240, 120, "E-mail address:"),
    Edit(24, R(7) + 16, 368, 220),
    OK_CANCEL(600, R(9) + 8),
};

// ---------------------------------------------------------------- 28: pager services

const KIT_CTL_RES kDlg28[] = {
    Label(101, R(0), 12, 200, "Services:"),
    ListBox(3, R(0) + 26, 12, R(4) + 26, 222),
    Caption(102, R(5), 12, 50, "Name:"),
    Edit(4, R(5), 68, 154),
    Button(5, R(6), 12, 66, "Add"),
    Button(6, R(6), 84, 66, "Rename"),
    Button(7, R(6), 156, 66, "Delete"),
    Caption(103, R(1), 236, 80, "Value 1:"),
    Edit(8, R(1), 324, 110),
    Caption(104, R(2), 236, 80, "Value 2:"),
    Edit(9, R(2), 324, 110),
    Caption(105, R(3), 236, 80, "Digits:"),
    Edit(10, R(3), 324, 110),
    OK_CANCEL(446, R(7) + 12),
};

// ---------------------------------------------------------------- 31: ports with hardware types

const KIT_CTL_RES kDlg31[] = {
    Group(101, R(0), 12, R(3) + 54, 448, "UPS"),
    Caption(102, R(0) + 18, 24, 130, "Signalling:"),
    Radio(3, R(0) + 18, 162, 90, "Simple"),
    Radio(4, R(0) + 18, 260, 90, "Smart"),
    Caption(103, R(1) + 18, 24, 130, "Port hardware:"),
    EditCombo(5, R(1) + 18, 162, 220),
    Caption(104, R(2) + 18, 24, 130, "Parameter 1:"),
    Edit(6, R(2) + 18, 162, 110),
    Caption(105, R(3) + 18, 24, 130, "Parameter 2:"),
    Edit(7, R(3) + 18, 162, 110),
    Group(106, R(5), 12, R(10) + 54, 448, "Modem"),
    Caption(107, R(5) + 18, 24, 130, "Dialling:"),
    Radio(8, R(5) + 18, 162, 90, "Pulse"),
    Radio(9, R(5) + 18, 260, 90, "Tone"),
    Caption(108, R(6) + 18, 24, 130, "Port hardware:"),
    EditCombo(10, R(6) + 18, 162, 220),
    Caption(109, R(7) + 18, 24, 130, "Parameter 1:"),
    Edit(11, R(7) + 18, 162, 110),
    Caption(110, R(8) + 18, 24, 130, "Parameter 2:"),
    Edit(12, R(8) + 18, 162, 110),
    Caption(111, R(9) + 18, 24, 130, "Set-up text:"),
    Edit(13, R(9) + 18, 162, 270),
    Caption(112, R(10) + 18, 24, 130, "Speed:"),
    Combo(14, R(10) + 18, 162, 120),
    OK99_CANCEL(460, R(12)),
};

// Expands to a KIT_DLG_RES holding id, title, width, height, the control array and its count. ctls
// must name the array itself for COUNT to work.
#define DIALOG(id, title, w, h, ctls) {id, title, w, h, ctls, COUNT(ctls)}

// Each height leaves 12 pixels below the bottom buttons. Buttons at R(2) + 12 end at R(2) + 38,
// hence a height of R(2) + 50; dialog 7's buttons at 250 end at 276, hence 288. Where a table uses
// OK_CANCEL, the width here equals its w, so Cancel's right edge sits 12 pixels inside it: at 400,
// OK spans 218 to 298 and Cancel 308 to 388.
const KIT_DLG_RES kDialogs[] = {
    DIALOG(res::SelectServer, "Select Server", 400, 288, kDlg7),
    DIALOG(res::UpsTests, "UPS Self-Test Schedule", 490, R(7) + 42, kDlg8),
    DIALOG(res::PowerFailParam, "Power-Fail Parameters", 430, R(6) + 50, kDlg9),
    DIALOG(res::ShutdownSchedule, "Shutdown Schedule", 520, R(8) + 66, kDlg10),
    DIALOG(res::ConfigLog, "Log Settings", 490, R(9) + 46, kDlg11),
    DIALOG(res::UpsChar, "UPS Characteristics", 410, R(9) + 46, kDlg12),
    DIALOG(res::ScreenChar, "Screen Settings", 390, R(3) + 50, kDlg13),
    DIALOG(res::UpsComm, "Communication Settings", 460, R(8) + 38, kDlg14),
    DIALOG(res::InitShutdown, "Shut Down Server", 404, R(2) + 50, kDlg15),
    DIALOG(res::Gaugel, "Environmental Monitor", 520, 436, kDlg16),
    DIALOG(res::AboutBox, "About Pelorin PLUS", 360, R(3) + 50, kDlg17),
    DIALOG(res::EventLog, "Event Log", 640, 408, kDlg18),
    DIALOG(res::DataLog, "Data Log", 724, 408, kDlg19),
    DIALOG(res::GetPassword, "Server Password", 320, R(2) + 50, kDlg20),
    DIALOG(res::ShutdownParameters, "Shutdown Parameters", 420, R(2) + 50, kDlg21),
    DIALOG(res::EventActions, "Event Actions", 612, R(8) + 50, kDlg22),
    DIALOG(res::UserNotify, "Notify Users", 538, R(10) + 50, kDlg23),
    DIALOG(res::Page, "Page Users", 538, R(8) + 50, kDlg24),
    DIALOG(res::DuctraShutdown, "Shut Down", 420, R(2) + 50, kDlg25),
    DIALOG(res::RunCommandFile, "Run Command File", 472, R(3) + 50, kDlg26),
    DIALOG(res::Users, "Users", 600, R(9) + 46, kDlg27),
    DIALOG(res::PagerServices, "Pager Services", 446, R(7) + 50, kDlg28),
    DIALOG(res::SendEMail, "Send E-mail", 538, R(8) + 50, kDlg29),
    DIALOG(res::AdminNotify, "Notify Administrators", 538, R(8) + 50, kDlg30),
    DIALOG(res::AIOComm, "Communication Settings", 460, R(12) + 38, kDlg31),
};

// Gathers the menu bars and the dialogs, each with its count, into the single table the kit reads.
const KIT_RESOURCES kResources = {kMenuBars, COUNT(kMenuBars), kDialogs, COUNT(kDialogs)};

} // namespace

// Returns the address of a namespace-scope constant, so the pointer stays valid for the whole run
// and every call yields the same table.
const KIT_RESOURCES* ClientResources() { return &kResources; }
