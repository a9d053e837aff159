/*
 * Lays out a child pane of three columns, each a bar graph above a one-line threshold field, and
 * retunes the graphs from configuration and events. Columns splits the client area. OnCreate
 * builds the graphs and fields from that split, and OnSize moves them again, with fieldLabelWidth_
 * carried from Columns to the fields. Update reacts to a connected link state (code 207) or to
 * code 7008 by rereading configuration item 152 and redoing column one and the utility scale; on
 * code 7021 it takes the event's text instead. SetColumnOneType and SetUtilityScale read the
 * window's items 107, 4 and 5 to choose what column one shows and the range of the second graph.
 */
#include "client/windows/bargraphstatuswindow.h"

#include "client/windows/textformat.h"
#include "foundation/cdefine.h"
#include "foundation/configmgr.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/utils.h"

#include <cstdlib>
#include <cstring>

namespace {

// Column one shows nothing, battery capacity, run time or battery voltage; SetColumnOneType picks
// one.
enum ColumnType { Blank, BatteryCapacity, RunTime, BatteryVoltage };

constexpr int kFamilyNone = 0;
constexpr int kFamilyQ = 7015;
constexpr int kFamilyBasic = 7016;

// Whole number toward zero, within what an int holds.
int ClampToInt(double d) {
    // Doubles at or beyond the limits of int saturate instead of overflowing the cast; for
    // example, 4e9 gives 2147483647.
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(d);
}

} // namespace

BarGraphStatusWindow::BarGraphStatusWindow(QorWindow* parent, const QorRect& rect,
                                           WINDOW parentWin)
    : QorWindow(parent, rect, parentWin, W_CHILD, "", 0, 0x810, 0x8045b) {}

QorBarGraphWindow* BarGraphStatusWindow::GetGraph(int column) const {
    // Columns are numbered 1 to 3, and any other number gets nullptr.
    return column >= 1 && column <= 3 ? graph_[column - 1] : nullptr;
}

QorThresholdField* BarGraphStatusWindow::GetField(int column) const {
    return column >= 1 && column <= 3 ? field_[column - 1] : nullptr;
}

void BarGraphStatusWindow::Columns(QorRect graphs[3], QorRect fields[3]) {
    const int cw = GetCharWidth();
    const int lh = GetLineHeight();
    const QorRect& c = client_;
    // Two character widths go to the gaps between columns. Take a 400-pixel client from a left
    // edge of 0 and 8-pixel characters: W is 384, each column is 128 wide, and the label width is
    // 384 / 8 / 3 - 10 = 6. The columns then span 0 to 128, 136 to 264 and 272 to 400.
    const int W = (c.right - c.left) - 2 * cw;
    // Too narrow a pane (or no font yet) gives the labels no room, never a
    // negative width.
    fieldLabelWidth_ = cw > 0 ? W / cw / 3 - 10 : 0;
    if (fieldLabelWidth_ < 0)
        fieldLabelWidth_ = 0;
    const float width = W / 3.0f;
    int start = c.left;
    for (int i = 0; i < 3; ++i) {
        int end = static_cast<int>(start + width);
        // Each graph takes the column's height less one line, which the field below it fills.
        graphs[i] = QorRect{c.top, start, c.bottom - lh, end};
        fields[i] = QorRect{c.bottom - lh, start, c.bottom, end};
        start = end + cw;
    }
}

void BarGraphStatusWindow::OnCreate() {
    QorRect g[3], f[3];
    Columns(g, f);
    WINDOW me = window_;
    graph_[0] = new QorBarGraphWindow(this, g[0], me, 0, "Run Time", kNoCode, kNoCode, 0, 25,
                                      nullptr, 7);
    AddChild(graph_[0]);
    graph_[1] = new QorBarGraphWindow(this, g[1], me, 14, "Utility", 26, 25, 90, 140, nullptr, 7);
    AddChild(graph_[1]);
    SetUtilityScale();
    graph_[2] = new QorBarGraphWindow(this, g[2], me, 18, "UPS Load", kNoCode, 63, 0, 125,
                                      nullptr, 7);
    AddChild(graph_[2]);
    const int fw = fieldLabelWidth_;
    field_[0] = new QorThresholdField(this, f[0], fw, 6, 4, me, 0, "", "", "min", kNoCode, "0",
                                      kNoCode, "0", nullptr, 7, 0, 0);
    field_[1] = new QorThresholdField(this, f[1], fw, 6, 4, me, 14, "", "", "VAC", 26, "0", 25,
                                      "0", nullptr, 7, 0, 0);
    field_[2] = new QorThresholdField(this, f[2], fw, 6, 4, me, 18, "", "", "%", kNoCode, "0", 63,
                                      "80", nullptr, 7, 0, 0);
    AddChild(field_[0]);
    AddChild(field_[2]);
    AddChild(field_[1]);
    CreateChildWindows();
    RegisterWithParent(7008);
    RegisterWithParent(7021);
}

int BarGraphStatusWindow::OnSize() {
    QorWindow::OnSize();
    // graph_[0] is set only in OnCreate, so a size change before then skips the moves.
    if (!graph_[0])
        return rc::Ok;
    QorRect g[3], f[3];
    Columns(g, f);
    for (int i = 0; i < 3; ++i) {
        graph_[i]->Move(g[i]);
        graph_[i]->OnSize();
        field_[i]->SetLabelWidth(fieldLabelWidth_);
        field_[i]->Move(f[i]);
    }
    ClearWindow();
    Invalidate();
    return rc::Ok;
}

int BarGraphStatusWindow::Update(Event* event) {
    if (!event)
        return rc::Ok;
    const char* v = EventText(event);
    int code = event->GetCode();
    if ((code == 207 && atoi(v) == linkstate::Connected) || code == 7008) {
        char type[128] = "";
        // Without a configuration manager, or with no value for item 152, the text is empty.
        // SetColumnOneType then falls to battery voltage unless the family overrides it.
        if (!gConfigManager || gConfigManager->Get(152, type, sizeof type) == rc::NoDefault)
            type[0] = '\0';
        SetColumnOneType(type);
        SetUtilityScale();
        if (graph_[2])
            graph_[2]->Repaint();
    } else if (code == 7021) {
        SetColumnOneType(v);
    }
    return QorWindow::Update(event);
}

void BarGraphStatusWindow::SetColumnOneType(const char* text) {
    if (!graph_[0] || !field_[0])
        return;
    char buf[32] = "";
    if (Get(107, buf, sizeof buf) != rc::Ok)
        buf[0] = '\0';
    int family = atoi(buf);
    ColumnType type = BatteryVoltage;
    if (text && strcmpi(text, "Run Time Remaining") == 0)
        type = RunTime;
    else if (text && strcmpi(text, "Battery Capacity") == 0)
        type = BatteryCapacity;

    // A failed read of item 107 leaves an empty text whose atoi is 0, so column one is blank.
    // Family 7016 trades run time for capacity and falls back to voltage for the models tested
    // below.
    if (family == kFamilyNone || family == kFamilyQ) {
        type = Blank;
    } else if (family == kFamilyBasic) {
        if (type == RunTime)
            type = BatteryCapacity;
        if (type == BatteryCapacity) {
            char model[128] = "";
            bool got = Get(4, model, sizeof model) == rc::Ok && model[0];
            // model[1] is the terminator of a one-letter text, never past it.
            if (!got || (model[0] == '3' && model[1] <= 'C') ||
                (model[0] == '6' && model[1] <= 'G'))
                type = BatteryVoltage;
        }
    }

    QorBarGraphWindow* g = graph_[0];
    QorThresholdField* f = field_[0];
    // Freeze is matched by Thaw(1), and the field stays hidden until then; every case of the
    // switch leaves through both.
    g->Freeze();
    f->SetVisible(0);
    switch (type) {
    case Blank:
        g->SetFormatter(nullptr, 7);
        g->SetTitle("");
        g->SetMaximum("100");
        g->SetMinimum("0");
        g->SetHighThresholdCode(kNoCode);
        g->SetLowThresholdCode(kNoCode);
        g->SetValueCode(0);
        f->SetFormatter(nullptr, 7);
        f->Bind(0);
        f->SetUnits("");
        break;
    case BatteryCapacity:
        g->SetFormatter(nullptr, 7);
        g->SetTitle("Batt Cap");
        g->SetMaximum("100");
        g->SetMinimum("0");
        g->SetHighThresholdCode(kNoCode);
        g->SetLowThresholdCode(kNoCode);
        g->SetValueCode(6);
        f->SetFormatter(nullptr, 7);
        f->Bind(6);
        f->SetUnits("%");
        break;
    case RunTime:
        g->SetFormatter(SecondsToMinutes, FormatValue);
        g->SetTitle("Run Time");
        g->SetMaximum("25");
        g->SetMinimum("0");
        g->SetHighThresholdCode(kNoCode);
        g->SetLowThresholdCode(30);
        g->SetValueCode(9);
        f->SetFormatter(SecondsToMinutes, FormatValue);
        f->Bind(9);
        f->SetUnits("min");
        break;
    case BatteryVoltage: {
        char cells[32] = "";
        if (Get(5, cells, sizeof cells) != rc::Ok)
            cells[0] = '\0';
        int n = atoi(cells);
        char hi[kItoaSize], lo[kItoaSize];
        // The scale runs from the cell value divided by 1.5 up to 1.5 times it: a value of 48
        // gives 32 to 72, and an unread value gives 0 to 0.
        itoa(ClampToInt(n * 1.5), hi, sizeof hi, 10);
        itoa(ClampToInt(n / 1.5), lo, sizeof lo, 10);
        g->SetFormatter(nullptr, 7);
        g->SetTitle("Batt Volts");
        g->SetMaximum(hi);
        g->SetMinimum(lo);
        g->SetHighThresholdCode(43);
        g->SetLowThresholdCode(42);
        g->SetValueCode(11);
        f->SetFormatter(nullptr, 7);
        f->Bind(11);
        f->SetUnits("VDC");
        break;
    }
    }
    g->Thaw(1);
    f->SetVisible(1);
}

void BarGraphStatusWindow::SetUtilityScale() {
    QorBarGraphWindow* g = graph_[1];
    if (!g)
        return;
    char model[128] = "";
    if (Get(4, model, sizeof model) != rc::Ok)
        model[0] = '\0';
    // The model's third character picks the range. A failed read empties the model, which takes
    // 'D' and so 90 to 140, while a three-letter model ending in A gives 80 to 130.
    char letter = model[0] ? (strlen(model) >= 3 ? model[2] : '\0') : 'D';
    const char* lo = nullptr;
    const char* hi = nullptr;
    switch (letter) {
    case 'A':
        lo = "80", hi = "130";
        break;
    case 'D':
        lo = "90", hi = "140";
        break;
    case 'I':
        lo = "180", hi = "280";
        break;
    case 'J':
    case 'M':
        lo = "160", hi = "260";
        break;
    default:
        break;   // a model without a third letter keeps the scale
    }
    if (lo) {
        g->SetMaximum(hi);
        g->SetMinimum(lo);
    }
    g->Repaint();
}
