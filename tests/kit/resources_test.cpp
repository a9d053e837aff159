// The client's resource table holds every menu tag, dialog, control id and
// control kind that the client's code looks up, and its layouts are tidy.
#include "client/resources.h"
#include "kit/kit.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Kinds as the dialogs use them: B push button, C check box, R radio button,
// L list, D drop-down list, E edit combo, T edit field, S static text,
// P a plain item of any kind (enabled, disabled or retitled by its id).
struct Need {
    // The resource id of the dialog, as passed to xvt_res_find_dialog.
    int dialog;
    // Parsed by Parse with the kind letters listed above; the order within the string does not
    // matter, since each id is looked up on its own.
    const char* ids;    // "B1 B2 L3 ..." with ranges written "P3-11"
};

// Holds one entry for each dialog from 7 to 31. An id a dialog needs must appear in that dialog's
// entry, or this test never checks it.
const Need kNeeds[] = {
    {7, "B1 B2 L3"},
    {8, "B1 B2 R5-8 T11 T12 R13 R14 D17 T19 T20 R21 R22 R24 R25 D26 T29 T30 R31 R32 "
        "P9 P10 P15 P16 P18 P23 P27 P28"},
    {9, "B1 B99 B2 C17 D12-16 P3-11"},
    {10, "B1 B2 C5 T14 T15 R16 R17 T18 T19 R20 R21 C22 T25 T26 R27 R28 T31 T32 R33 R34 "
         "D30 D24 T37 D39 P6 P13 P7 P11 P8 P9 P23 P10 P12 P29 P38 P40"},
    {11, "B1 B99 B2 C13 T14 T15 C16 T17 T18 T19 P5 P6 P10 P7 P8 P9 P11 P12"},
    {12, "B1 B99 B2 S14 D17-20 T21 T22 S15 S16 P4-13 P23"},
    {13, "B1 B2 D5 D6 C7"},
    {14, "B1 B2 R5 R6 E8 R9 R10 E12 T14 D16"},
    {15, "B1 B2 B3 S7"},
    {16, "B1 B2 S4 C7 T8 C9 T10 C11 T12 C13 T14 C17 D18 T19 C20 D21 T22 C23 D24 T25 "
         "C26 D27 T28 S29 S30 P31 P32"},
    {17, "B1 S2 S3"},
    {18, "B1 B2 B3 B5 L4 S6-8"},
    {19, "B1 B2 B3 B5 L4 S6-16"},
    {20, "B1 B99 B2 T3"},
    {21, "B1 B2 B3 T6 D7 P9 P5"},
    {22, "B1 B2 P3 L4 P5 C6 B7 C8 B9 C10 B11 C12 B13 C14 B15 C16 B17 C18 B19 B20"},
    {23, "B1 B2 S4 R6-8 L10 B11-13 L14 T16 T17 R18 R19 T20 P22"},
    {24, "B1 B2 S4 L7 B8-10 L11 T13 T15"},
    {25, "B1 B2 S7 T4"},
    {26, "B1 B2 S9 T4 T6"},
    {27, "B1 B2 L6 T7 B8-10 C11 T13 C14 T16 T18 D20 B21 C22 T24 P12 P15 P17 P19 P23"},
    {28, "B1 B2 L3 T4 B5-7 T8 T9 T10"},
    {29, "B1 B2 S4 L8 B9-11 L12 T13 T15"},
    {30, "B1 B2 S4 L10 B11-13 L14 T15 T16"},
    {31, "B1 B99 B2 R3 R4 E5 T6 T7 R8 R9 E10 T11 T12 T13 D14"},
};

// Gives 0 for 'P' and for any letter not listed. The test then only requires that the control
// exists and does not compare its kind.
int KindOf(char c) {
    switch (c) {
    case 'B': return WC_PUSHBUTTON;
    case 'C': return WC_CHECKBOX;
    case 'R': return WC_RADIOBUTTON;
    case 'L': return WC_LISTBOX;
    case 'D': return WC_LISTBUTTON;
    case 'E': return WC_LISTEDIT;
    case 'T': return WC_EDIT;
    case 'S': return WC_TEXT;
    default: return 0;   // any
    }
}

// Walks the spec: it skips spaces, takes one kind letter, then reads a decimal id with std::stoi,
// which reports how many characters it used. An optional "-to" gives an inclusive range. For
// example, "P3-11" gives nine pairs (3,0) to (11,0), and "B99" gives (99, WC_PUSHBUTTON). A letter
// with no digits after it makes stoi throw, which fails the test.
std::vector<std::pair<int, int>> Parse(const char* spec) {
    std::vector<std::pair<int, int>> out;
    std::string s(spec);
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        int kind = KindOf(s[i++]);
        size_t used = 0;
        int from = std::stoi(s.substr(i), &used);
        i += used;
        // When no dash follows, the range is the single id, so the loop below emits exactly one
        // pair.
        int to = from;
        if (i < s.size() && s[i] == '-') {
            ++i;
            to = std::stoi(s.substr(i), &used);
            i += used;
        }
        // A range whose end is below its start emits nothing.
        for (int id = from; id <= to; ++id)
            out.emplace_back(id, kind);
    }
    return out;
}

// A linear scan that returns the first control with this id, or nullptr. The dialog d must not be
// null, because it is dereferenced without a check.
const KIT_CTL_RES* FindCtl(const KIT_DLG_RES* d, int id) {
    for (int i = 0; i < d->count; ++i)
        if (d->ctls[i].id == id)
            return &d->ctls[i];
    return nullptr;
}

// Installs the client's table before each test and clears it afterwards, so the xvt_res_find_*
// lookups see it and no table is left installed for tests that follow.
class ResourceTable : public ::testing::Test {
protected:
    void SetUp() override { xvt_res_set_table(ClientResources()); }
    void TearDown() override { xvt_res_set_table(nullptr); }
};

} // namespace

// Checks both ends of the range: 6 and 32, just outside it, must find nothing.
TEST_F(ResourceTable, EveryDialogFrom7To31Exists) {
    for (int id = 7; id <= 31; ++id) {
        const KIT_DLG_RES* d = xvt_res_find_dialog(id);
        ASSERT_NE(d, nullptr) << id;
        // A null title is counted as empty, so it fails here rather than building a std::string
        // from null.
        EXPECT_NE(std::string(d->title ? d->title : ""), "") << id;
        EXPECT_GT(d->width, 200) << id;
        EXPECT_GT(d->height, 80) << id;
    }
    EXPECT_EQ(xvt_res_find_dialog(6), nullptr);
    EXPECT_EQ(xvt_res_find_dialog(32), nullptr);
}

// Every parsed id must exist in its dialog, but its kind is compared only when the letter mapped
// to a nonzero kind.
TEST_F(ResourceTable, EveryControlTheDialogsUseHasItsIdAndKind) {
    for (const Need& need : kNeeds) {
        const KIT_DLG_RES* d = xvt_res_find_dialog(need.dialog);
        ASSERT_NE(d, nullptr) << need.dialog;
        for (auto& [id, kind] : Parse(need.ids)) {
            const KIT_CTL_RES* c = FindCtl(d, id);
            // ASSERT ends the whole test at the first missing control, so dialogs after it go
            // unchecked in that run.
            ASSERT_NE(c, nullptr) << "dialog " << need.dialog << " lacks control " << id;
            if (kind) {
                EXPECT_EQ(c->kind, kind) << "dialog " << need.dialog << " control " << id;
            }
        }
    }
}

TEST_F(ResourceTable, SpecialControlsStartAsTheDialogsExpect) {
    // The password field hides what is typed.
    EXPECT_TRUE(FindCtl(xvt_res_find_dialog(20), 3)->flags & CTL_FLAG_PASSWORD);
    // The notify-type buttons start hidden: the dialog shows the offered ones.
    for (int id = 6; id <= 8; ++id)
        EXPECT_TRUE(FindCtl(xvt_res_find_dialog(23), id)->flags & CTL_FLAG_INVISIBLE) << id;
    // The environmental monitor's temperature units carry the degree sign.
    EXPECT_STREQ(FindCtl(xvt_res_find_dialog(16), 29)->title, "\xB0" "C");
    // Where both 1 and 99 mean OK, only one OK button shows.
    for (int dlg : {9, 11, 12, 20, 31}) {
        // These five are exactly the dialogs whose entries in kNeeds list both B1 and B99.
        const KIT_DLG_RES* d = xvt_res_find_dialog(dlg);
        EXPECT_FALSE(FindCtl(d, 1)->flags & CTL_FLAG_INVISIBLE) << dlg;
        EXPECT_TRUE(FindCtl(d, 99)->flags & CTL_FLAG_INVISIBLE) << dlg;
    }
    // Id 2 is Cancel everywhere but in the about box, where it is a text.
    for (int id = 7; id <= 31; ++id) {
        // The loop relies on every dialog from 7 to 31 having ids 1 and 2. Id 1 is used at the end
        // of the loop without a null check.
        const KIT_CTL_RES* c = FindCtl(xvt_res_find_dialog(id), 2);
        ASSERT_NE(c, nullptr) << id;
        // Dialog 17 is listed as "B1 S2 S3" in kNeeds, so its id 2 is a static text rather than a
        // button.
        if (id == 17) {
            EXPECT_EQ(c->kind, WC_TEXT);
        } else {
            EXPECT_STREQ(c->title, "Cancel") << id;
        }
        EXPECT_STREQ(FindCtl(xvt_res_find_dialog(id), 1)->title, "OK") << id;
    }
}

// Walks the table itself rather than ids 7 to 31, so a dialog added outside that range is held to
// the same layout rules.
TEST_F(ResourceTable, LayoutsAreTidy) {
    const KIT_RESOURCES* t = ClientResources();
    for (int i = 0; i < t->dialog_count; ++i) {
        const KIT_DLG_RES& d = t->dialogs[i];
        std::set<int> ids;
        for (int j = 0; j < d.count; ++j) {
            const KIT_CTL_RES& c = d.ctls[j];
            // set::insert returns false in .second when the id was already seen in this dialog.
            EXPECT_TRUE(ids.insert(c.id).second) << "dialog " << d.id << " repeats id " << c.id;
            EXPECT_GE(c.kind, WC_PUSHBUTTON);
            EXPECT_LE(c.kind, WC_GROUPBOX);
            // Inside the dialog, with its margin.
            EXPECT_GE(c.left, 8) << d.id << "/" << c.id;
            EXPECT_GE(c.top, 8) << d.id << "/" << c.id;
            EXPECT_LE(c.right, d.width - 8) << d.id << "/" << c.id;
            EXPECT_LE(c.bottom, d.height - 8) << d.id << "/" << c.id;
            EXPECT_LT(c.left, c.right);
            EXPECT_LT(c.top, c.bottom);
            // Edit fields start empty.
            if (c.kind == WC_EDIT || c.kind == WC_LISTEDIT || c.kind == WC_LISTBUTTON) {
                EXPECT_STREQ(c.title, "") << d.id << "/" << c.id;
            }
        }
        // No two shown controls overlap, frames apart.
        for (int a = 0; a < d.count; ++a) {
            for (int b = a + 1; b < d.count; ++b) {
                const KIT_CTL_RES& x = d.ctls[a];
                const KIT_CTL_RES& y = d.ctls[b];
                if (x.kind == WC_GROUPBOX || y.kind == WC_GROUPBOX)
                    continue;
                if ((x.flags | y.flags) & CTL_FLAG_INVISIBLE)
                    continue;
                bool apart = x.right <= y.left || y.right <= x.left || x.bottom <= y.top ||
                             y.bottom <= x.top;
                EXPECT_TRUE(apart) << "dialog " << d.id << ": " << x.id << " overlaps " << y.id;
            }
        }
        // Frames hold what lies in them wholly, or nothing of it.
        for (int a = 0; a < d.count; ++a) {
            const KIT_CTL_RES& g = d.ctls[a];
            if (g.kind != WC_GROUPBOX)
                continue;
            for (int b = 0; b < d.count; ++b) {
                const KIT_CTL_RES& c = d.ctls[b];
                if (b == a || c.kind == WC_GROUPBOX)
                    continue;
                bool inside = c.left >= g.left && c.right <= g.right && c.top >= g.top + 14 &&
                              c.bottom <= g.bottom;
                bool outside = c.right <= g.left || g.right <= c.left || c.bottom <= g.top ||
                               g.bottom <= c.top;
                EXPECT_TRUE(inside || outside) << "dialog " << d.id << ": " << c.id
                                               << " straddles frame " << g.id;
            }
        }
    }
}

// Every dialog with a window manager's frame (a title bar and borders; mwm's
// take 10 by 27 pixels) fits the smallest screen a person may have.
TEST_F(ResourceTable, EveryDialogWithAFrameFitsAnSvgaScreen) {
    // These allowances are larger than the 10 by 27 in the comment above. A dialog 784 wide still
    // passes (784 + 16 = 800), while one 785 wide fails.
    constexpr int kFrameWidth = 16, kFrameHeight = 40;
    const KIT_RESOURCES* t = ClientResources();
    for (int i = 0; i < t->dialog_count; ++i) {
        const KIT_DLG_RES& d = t->dialogs[i];
        EXPECT_LE(d.width + kFrameWidth, 800) << d.title;
        EXPECT_LE(d.height + kFrameHeight, 600) << d.title;
    }
}

// Menu tags must be unique, and item titles are gathered by tag, each tag once across all menus;
// separators carry no tag of their own. An item's tag is compared only against the menu tags
// inserted so far, including its own menu's.
TEST_F(ResourceTable, MenuBar1031HoldsEveryCommandTag) {
    const KIT_MENUBAR_RES* bar = xvt_res_find_menubar(res::MenuBar);
    ASSERT_NE(bar, nullptr);
    std::map<int, std::string> items;
    std::set<int> entries;
    for (int i = 0; i < bar->count; ++i) {
        EXPECT_TRUE(entries.insert(bar->menus[i].tag).second);
        for (int j = 0; j < bar->menus[i].count; ++j) {
            const KIT_MENU_RES& m = bar->menus[i].items[j];
            if (m.flags & MENU_FLAG_SEPARATOR)
                continue;
            EXPECT_TRUE(items.emplace(m.tag, m.title).second) << "tag " << m.tag << " twice";
            EXPECT_EQ(entries.count(m.tag), 0u);
        }
    }
    // Each listed command tag must be present exactly once in the items gathered above.
    for (int tag : {1001, 1003, 1033, 1035, 1036, 1040, 1041, 1043, 1045, 1046, 1047, 1049, 1050,
                    1052, 1054, 1056, 1058, 1059, 1060, 1061, 1063, 32009})
        EXPECT_EQ(items.count(tag), 1u) << tag;
    // operator[] inserts an empty title for a missing tag, so a missing item fails this comparison
    // instead of crashing.
    EXPECT_EQ(items[1036], "Shutdown Server Now...");
    EXPECT_EQ(items[1059], "Initiate Run Time Calibration");
    EXPECT_EQ(items[1063], "Put UPS on Bypass");
    // A neighbouring id must find nothing, so a lookup cannot match a bar it was not asked for.
    EXPECT_EQ(xvt_res_find_menubar(1030), nullptr);
}

// Uses no fixture, so it clears the table itself; with no table installed, every lookup and the
// table getter give null.
TEST(ResourceTableNone, WithoutATableNothingIsFound) {
    xvt_res_set_table(nullptr);
    EXPECT_EQ(xvt_res_find_dialog(7), nullptr);
    EXPECT_EQ(xvt_res_find_menubar(1031), nullptr);
    EXPECT_EQ(xvt_res_get_table(), nullptr);
}
