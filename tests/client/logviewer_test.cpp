// The log viewers against the stand-in server's logs: paging five lines per
// exchange, rows and headings, erase and close; and against servers that
// stop answering, answer garbage or never end.
#include "client/dialogs/datalogdlg.h"
#include "client/dialogs/eventlogdlg.h"
#include "client/dialogs/listbox.h"
#include "tests/client/dialog_fixture.h"

using namespace dlgtest;

namespace {

// Reads the rows the list shows, from top to bottom.
std::vector<std::string> Items(WINDOW list) {
    std::vector<std::string> items;
    for (int i = 0; i < kitdrv::ShownCount(list); ++i) items.push_back(kitdrv::ListItem(list, i));
    return items;
}

// Counts only Get requests that ask for nothing but the given code, so a group that also asks for
// other codes is not counted.
int PageRequests(const TestOwner& owner, int code) {
    int n = 0;
    for (auto& r : owner.requests) n += r.kind == txkind::Get && r.Codes() == std::vector<int>{code};
    return n;
}

// Event log lines as the server writes them: a 7-character id column first.
void AddEvents(TestOwner& owner, int count) {
    // Two blanks, a four-digit id and a blank make the seven-character column for up to 9000
    // lines.
    for (int i = 0; i < count; ++i) owner.core.Model().EventLog().Add(std::string("  ") + std::to_string(1000 + i) +
                                                                       " 01/15/24 10:00:00 Event " + std::to_string(i));
}

} // namespace

TEST_F(DialogTest, AShortEventLogShowsEveryLineWithoutItsIdColumnUnderItsHeadings) {
    AddEvents(owner, 3);
    // "short" is under seven characters, so it is shown whole.
    owner.core.Model().EventLog().Add("short");
    XVTEventLogDialog dialog(&owner, res::EventLog);
    RunDialog(dialog, [&](WINDOW dlg) {
        WINDOW list = Ctl(dlg, 4);
        EXPECT_EQ(Items(list), (std::vector<std::string>{"01/15/24 10:00:00 Event 0", "01/15/24 10:00:00 Event 1",
                                                          "01/15/24 10:00:00 Event 2", "short"}));
        // After loading, the last row is selected.
        EXPECT_EQ(kitdrv::ShownSelection(list), 3);
        // Headings sit on the list's top edge, left to right, the last one
        // reaching its right edge.
        RCT l, h6, h7, h8;
        xvt_vobj_get_outer_rect(list, &l);
        xvt_vobj_get_outer_rect(Ctl(dlg, 6), &h6);
        xvt_vobj_get_outer_rect(Ctl(dlg, 7), &h7);
        xvt_vobj_get_outer_rect(Ctl(dlg, 8), &h8);
        EXPECT_EQ(h6.bottom, l.top);
        // The headings start 3 pixels inside the list; the fixed font is 8 pixels per character.
        EXPECT_EQ(h6.left, l.left + 3);
        // Over the columns of the rows: "01/15/24 10:00:00 Event 0".
        EXPECT_EQ(h6.right - h6.left, 9 * 8); // "99/99/99 " in the fixed font
        EXPECT_EQ(h7.left, h6.right);
        EXPECT_EQ(h7.left, l.left + 3 + 9 * 8);
        EXPECT_EQ(h8.left, h7.right);
        EXPECT_EQ(h8.left, l.left + 3 + 18 * 8);
        EXPECT_EQ(h8.right, l.right);
        // The headings sit directly above the list, one heading-height above its top.
        EXPECT_EQ(h8.top, l.top - (h6.bottom - h6.top));
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(PageRequests(owner, 5005), 2); // lines 0-4, then the end mark
    // The log view is closed once, on OK.
    EXPECT_EQ(owner.SetsOf(5006), 1);
    EXPECT_EQ(owner.core.Model().EventLog().ClosedViews(), 1);
}

TEST_F(DialogTest, AnEventLogPagesThirtyLinesAtATime) {
    struct Case {
        int lines;
        int exchanges;
    } cases[] = {{0, 1}, {42, 10}, {700, 141}};
    for (const Case& c : cases) {
        owner.core.Model().EventLog().Erase();
        owner.requests.clear();
        AddEvents(owner, c.lines);
        XVTEventLogDialog dialog(&owner, res::EventLog);
        RunDialog(dialog, [&](WINDOW dlg) {
            WINDOW list = Ctl(dlg, 4);
            EXPECT_EQ(kitdrv::ShownCount(list), c.lines);
            EXPECT_EQ(kitdrv::ShownSelection(list), c.lines - 1);
            if (c.lines > 0) {
                // The text before the event number, "01/15/24 10:00:00 Event ", is 24 characters
                // long.
                EXPECT_EQ(kitdrv::ListItem(list, c.lines - 1).substr(24), std::to_string(c.lines - 1));
            }
            RCT l, h8;
            xvt_vobj_get_outer_rect(list, &l);
            xvt_vobj_get_outer_rect(Ctl(dlg, 8), &h8);
            EXPECT_EQ(h8.right, l.right);
            kitdrv::CloseBox(dlg);
        });
        // Page N asks lines N, N+5, ... N+25; the one-character answer ends.
        EXPECT_EQ(PageRequests(owner, 5005), c.exchanges) << c.lines;
        if (c.lines == 42) {
            std::vector<std::string> firsts;
            for (auto& r : owner.OfKind(txkind::Get)) firsts.push_back(r.Value(5005));
            EXPECT_EQ(firsts, (std::vector<std::string>{"0", "5", "10", "15", "20", "25", "30", "35", "40", "45"}));
        }
    }
    // Closing with the close box also sends the close, once for each of the three dialogues.
    EXPECT_EQ(owner.SetsOf(5006), 3); // once per close box
}

TEST_F(DialogTest, PagingEndsWithWhatItHasWhenTheServerFails) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&, int)> peer;
        // The number of rows expected; -1 checks only that the limit holds.
        int rows;
    } cases[] = {
        {"silent after two", [](const std::string&, int n) { return n < 2 ? std::string("x") : std::string(); }, 10},
        {"garbage after one", [](const std::string&, int n) { return n < 1 ? std::string("x") : std::string("#$%garbage"); }, 5},
        {"empty answer", [](const std::string&, int) { return std::string("empty"); }, 0},
        // A reply cut short still passes the link's decoder as a shorter
        // page (its length prefix is not checked there): the viewer then
        // reads on, but only up to its row limit.
        {"cut reply", [](const std::string&, int n) { return n < 1 ? std::string("x") : std::string("cut"); }, -1},
    };
    for (const Case& c : cases) {
        TestOwner hostile;
        int n = 0;
        std::vector<std::string> lines = {"1000000 a", "1000001 b", "1000002 c", "1000003 d", "1000004 e"};
        // n counts the exchanges, and the case's function picks this reply from the request text
        // and that count.
        hostile.peer = [&](const std::string& text) -> std::string {
            std::string mode = c.peer(text, n++);
            Request r = Decode(text);
            std::unique_ptr<TransactionGroup> g(hostile.core.Protocol().DecodeGroup(text.c_str()));
            if (mode.empty()) return "";
            if (mode == "x" || mode == "empty" || mode == "cut") {
                // "x" and "cut" answer five lines, while "empty" answers an empty value.
                g->FirstItem()->SetValue(mode == "empty" ? "" : "1000000 a\n1000001 b\n1000002 c\n1000003 d\n1000004 e\n");
                std::string reply;
                hostile.core.Protocol().Encode(g.get(), reply);
                // "cut" returns only the first half of the encoded reply.
                return mode == "cut" ? reply.substr(0, reply.size() / 2) : reply;
            }
            return mode;
        };
        XVTEventLogDialog dialog(&hostile, res::EventLog);
        RunDialog(dialog, [&](WINDOW dlg) {
            if (c.rows >= 0) {
                EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 4)), c.rows) << c.what;
            } else {
                EXPECT_LE(kitdrv::ShownCount(Ctl(dlg, 4)), XVTViewFileDialog::kMaxRows) << c.what;
            }
            kitdrv::Click(Ctl(dlg, 2));
        });
        if (c.rows >= 0) {
            // At most one exchange per five rows, plus the failing exchange and the close. For
            // example, 10 rows allow 4 exchanges.
            EXPECT_LE(n, c.rows / 5 + 2) << c.what;
        }
        // A failing server ends the paging without anything being reported.
        EXPECT_TRUE(reports.empty()) << c.what;
    }
}

TEST_F(DialogTest, AServerThatNeverEndsItsLogIsReadOnlyUpToTheRowLimit) {
    int exchanges = 0;
    // Every request gets five more lines, so no end mark ever comes.
    owner.peer = [&](const std::string& text) {
        ++exchanges;
        std::unique_ptr<TransactionGroup> g(owner.core.Protocol().DecodeGroup(text.c_str()));
        g->FirstItem()->SetValue("1000000 a\n1000001 b\n1000002 c\n1000003 d\n1000004 e\n");
        std::string reply;
        owner.core.Protocol().Encode(g.get(), reply);
        return reply;
    };
    XVTEventLogDialog dialog(&owner, res::EventLog);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 4)), XVTViewFileDialog::kMaxRows);
        kitdrv::Click(Ctl(dlg, 2));
    });
    // Whole pages are asked for; the close goes too.
    EXPECT_GE(exchanges, XVTViewFileDialog::kMaxRows / 5);
    // Paging may run past the limit by at most one whole page, plus the close exchange.
    EXPECT_LE(exchanges, XVTViewFileDialog::kMaxRows / 5 + XVTViewFileDialog::kExchangesPerPage + 1);
}

TEST_F(DialogTest, EraseAsksFirstThenEmptiesTheLogAndTheList) {
    AddEvents(owner, 12);
    XVTEventLogDialog dialog(&owner, res::EventLog);
    RunDialog(dialog, [&](WINDOW dlg) {
        // The answer is set before the click, because the click shows the question box.
        kitdrv::AnswerBox(0); // Cancel
        kitdrv::Click(Ctl(dlg, 5));
        EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 4)), 12);
        // Cancel leaves both the list and the server's log untouched.
        EXPECT_EQ(owner.core.Model().EventLog().Count(), 12);
        kitdrv::AnswerBox(1); // Erase
        kitdrv::Click(Ctl(dlg, 5));
        EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 4)), 0);
        kitdrv::Click(Ctl(dlg, 3));
        kitdrv::Click(Ctl(dlg, 2));
    });
    EXPECT_EQ(owner.core.Model().EventLog().Count(), 0);
    // Two boxes: one for each Erase click.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, kitdrv::Ask);
    EXPECT_EQ(boxes[0].text, "This will erase the entire event log.  You will not be able to recover it.");
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"Cancel", "Erase"}));
    // The erase reaches the server once, and only for the confirmed click.
    EXPECT_EQ(owner.SetsOf(5313), 1);
    EXPECT_EQ(owner.configLogOpened, 1);
    EXPECT_EQ(owner.SetsOf(5006), 1);
}

TEST_F(DialogTest, TheDataLogWidensItsCommasAndBoundsItsRows) {
    owner.core.Model().DataLog().Add("01/15/24,10:00:00,230.0,228.0,230.0,27.60,50.00,32.4,90.0,24.50,45.0");
    // A line of 100 commas tests the row limit.
    owner.core.Model().DataLog().Add(std::string(100, ','));
    XVTDataLogDialog dialog(&owner, res::DataLog);
    RunDialog(dialog, [&](WINDOW dlg) {
        WINDOW list = Ctl(dlg, 4);
        ASSERT_EQ(kitdrv::ShownCount(list), 2);
        std::string row = kitdrv::ListItem(list, 0);
        // The date is followed by three blanks in place of the comma.
        EXPECT_EQ(row.substr(0, 16), "01/15/24   10:00");
        EXPECT_EQ(kitdrv::ListItem(list, 1).size(), 255u);
        // Each field starts where its heading does, short ones filled to
        // their template's width: one measure for both.
        const char* fields[] = {"01/15/24", "10:00:00", "230.0", "228.0", "230.0", "27.60",
                                "50.00",    "32.4",     "90.0",  "24.50", "45.0"};
        const size_t widths[] = {8, 8, 5, 5, 5, 5, 5, 6, 6, 5, 5};
        RCT l;
        xvt_vobj_get_outer_rect(list, &l);
        size_t column = 0;
        // The column advances by the field's template width plus 3. For example, the third field
        // starts at column 22 (8+3+8+3), and its heading's left edge is l.left + 3 + 176.
        for (int i = 0; i < 11; ++i) {
            RCT h;
            xvt_vobj_get_outer_rect(Ctl(dlg, 6 + i), &h);
            EXPECT_EQ(row.compare(column, std::strlen(fields[i]), fields[i]), 0) << fields[i] << " in " << row;
            EXPECT_EQ(h.left, l.left + 3 + 8 * static_cast<int>(column)) << fields[i];
            // The last heading is not checked for width.
            if (i < 10) {
                EXPECT_EQ(h.right, h.left + 8 * static_cast<int>(widths[i] + 3)) << fields[i];
            }
            column += widths[i] + 3;
        }
        kitdrv::AnswerBox(1);
        kitdrv::Click(Ctl(dlg, 5));
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(owner.core.Model().DataLog().Count(), 0);
    // Erase and close reach the server once each.
    EXPECT_EQ(owner.SetsOf(4301), 1);
    EXPECT_EQ(owner.SetsOf(4006), 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "This will erase the entire data log.  You will not be able to recover it.");
}

TEST(DataLogRow, FieldsFillTheirColumnsAndCommasBecomeThreeBlanksWithinTheRowRoom) {
    // The first column is as wide as "99/99/99".
    EXPECT_EQ(XVTDataLogDialog::Row("a,b"), "a" + std::string(7 + 3, ' ') + "b");
    // A full line of template-wide fields gains twenty characters.
    std::string line = "01/15/24,10:00:00,230.0,228.0,230.0,27.60,50.00,032.40,090.00,24.50,045.0";
    // Every field here already has its template width, so each of the ten commas adds two
    // characters.
    EXPECT_EQ(XVTDataLogDialog::Row(line).size(), line.size() + 20u);
    // However many fields there are, the row stops one short of kRowRoom.
    EXPECT_EQ(XVTDataLogDialog::Row(std::string(1000, ',')).size(), XVTViewFileDialog::kRowRoom - 1);
    // An event line of up to six characters is kept whole; from seven characters on, the first
    // seven are dropped.
    EXPECT_EQ(XVTEventLogDialog::Row("123456"), "123456");
    EXPECT_EQ(XVTEventLogDialog::Row("1234567"), "");
    EXPECT_EQ(XVTEventLogDialog::Row("1234567date"), "date");
}
