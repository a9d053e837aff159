// List, combo, edit combo, weekday, time and chooser controls: translation
// between values and shown texts, selection whatever order value and
// entries arrive in, removal, and the compound controls.
#include "client/dialogs/combobox.h"
#include "client/dialogs/editcombo.h"
#include "client/dialogs/weekdaycombo.h"
#include "tests/client/dialog_fixture.h"
#include "tests/client/probe_dialog.h"

using namespace dlgtest;

namespace {

// Reads every entry the driver shows for the list, top to bottom, so a test can compare the whole
// list in one check; an empty list gives an empty vector.
std::vector<std::string> Items(WINDOW list) {
    std::vector<std::string> items;
    for (int i = 0; i < kitdrv::ShownCount(list); ++i) items.push_back(kitdrv::ListItem(list, i));
    return items;
}

// The buffer starts empty, so a control that writes nothing reads back as "".
std::string ValueOf(XVTControl& c) {
    char value[256] = "";
    c.GetValue(value, sizeof value);
    return value;
}

} // namespace

TEST_F(DialogTest, AListShowsThePairOfAValueAndAnswersTheValue) {
    ProbeDialog dialog(&owner, res::PowerFailParam, [](ProbeDialog* d) { d->load = false; });
    RunDialog(dialog, [&](WINDOW dlg) {
        QorComboBoxControl combo(&dialog, 16, 32, CtlServerValue, 0);
        // Each pair maps a stored value to its shown text; the choices string then decides which
        // pairs appear and in what order.
        EXPECT_EQ(combo.AddPair("N", "Never Beep"), 0);
        EXPECT_EQ(combo.AddPair("L", "Low Battery"), 0);
        combo.SetChoices("L,N");
        // The choices "L,N" show "Low Battery" first, then "Never Beep", which is the reverse of
        // the order the pairs were added.
        EXPECT_EQ(Items(Ctl(dlg, 16)), (std::vector<std::string>{"Low Battery", "Never Beep"}));
        // "n" matches the stored value "N" whatever its case, so entry 1 is selected, and the
        // value read back is the stored "N".
        combo.SetValue("n");
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 16)), 1);
        EXPECT_EQ(ValueOf(combo), "N");
        // Selection compares values: a shown text selects nothing new.
        combo.SetValue("Low Battery");
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 16)), 1);
        // Translate works both ways: a value gives its text, a text in any case gives its value,
        // and anything unknown comes back unchanged.
        EXPECT_EQ(combo.Translate("n"), "Never Beep");
        EXPECT_EQ(combo.Translate("never beep"), "N");
        EXPECT_EQ(combo.Translate("other"), "other");
        dialog.Close();
    });
}

TEST_F(DialogTest, AValueGivenBeforeItsEntryIsSelectedOnceTheEntryArrives) {
    ProbeDialog dialog(&owner, res::PowerFailParam, [](ProbeDialog* d) { d->load = false; });
    RunDialog(dialog, [&](WINDOW dlg) {
        QorComboBoxControl combo(&dialog, 12, 32, CtlServerValue, 0);
        combo.SetValue("b");
        // No entry exists yet, so nothing is selected (-1). The value is kept, and
        // SetChoices("a,b,c") later selects "b" at index 1.
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 12)), -1);
        combo.SetChoices("a,b,c");
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 12)), 1);
        // A value that is no entry keeps the selection.
        combo.SetValue("zz");
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 12)), 1);
        // An empty choices string adds and removes nothing, so the three entries stay.
        combo.SetChoices(""); // nothing
        EXPECT_EQ(combo.Count(), 3);
        dialog.Close();
    });
}

TEST_F(DialogTest, RemovingAnEntryKeepsTheLaterPositionsInStep) {
    ProbeDialog dialog(&owner, res::PowerFailParam, [](ProbeDialog* d) { d->load = false; });
    RunDialog(dialog, [&](WINDOW dlg) {
        QorListBoxControl list(&dialog, 12, 0, CtlServerValue);
        for (const char* t : {"a", "b", "c", "d"}) list.AddItem(t, 0);
        // "B" removes the entry "b" regardless of case. The entries after it are renumbered, so
        // each index again matches its shown position: 0, 1, 2.
        EXPECT_EQ(list.RemoveItem("B"), 0);
        std::vector<int> positions;
        for (QorListObj* e = list.FirstItem(); e; e = list.NextItem()) positions.push_back(e->GetIndex());
        EXPECT_EQ(positions, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Items(Ctl(dlg, 12)), (std::vector<std::string>{"a", "c", "d"}));
        // A text with no entry, or a null text, gives rc::ListFull rather than a separate code.
        EXPECT_EQ(list.RemoveItem("x"), rc::ListFull);
        EXPECT_EQ(list.RemoveItem(nullptr), rc::ListFull);
        list.SelectText("d");
        EXPECT_EQ(list.RemoveSelected(), 0);
        EXPECT_EQ(Items(Ctl(dlg, 12)), (std::vector<std::string>{"a", "c"}));
        // Only indexes 0 and 1 exist after the removals, so index 2 gives rc::NullArgument.
        // SelectLast then picks "c".
        EXPECT_EQ(list.SelectIndex(2), rc::NullArgument);
        EXPECT_EQ(list.SelectLast(), 0);
        ASSERT_NE(list.GetSelectedItem(), nullptr);
        EXPECT_STREQ(list.GetSelectedItem()->GetText(), "c");
        list.Clear();
        EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 12)), 0);
        // Once the list is cleared, looking up any text fails the same way a missing entry does.
        EXPECT_EQ(list.SelectText("a"), rc::ListFull);
        dialog.Close();
    });
}

TEST_F(DialogTest, ThePairTableHoldsAHundredPairsOfBoundedTexts) {
    ProbeDialog dialog(&owner, res::PowerFailParam, [](ProbeDialog* d) { d->load = false; });
    RunDialog(dialog, [&](WINDOW dlg) {
        QorListBoxControl list(&dialog, 12, 0, CtlServerValue);
        // Keys "0" to "99" fill the table's hundred places, so the 101st pair ("100") is refused
        // with rc::ListFull.
        for (int i = 0; i < 100; ++i) EXPECT_EQ(list.AddPair(std::to_string(i).c_str(), "x"), 0);
        EXPECT_EQ(list.AddPair("100", "y"), rc::ListFull);
        QorListBoxControl longer(&dialog, 13, 0, CtlServerValue);
        std::string big(300, 'v');
        longer.AddPair("k", big.c_str());
        // Adding the value "k" shows its paired 300-character text, cut to 127 characters. A
        // 300-character item added directly is cut to the same 127.
        longer.AddItem("k", 0);
        EXPECT_EQ(kitdrv::ListItem(Ctl(dlg, 13), 0).size(), 127u);
        longer.AddItem(big.c_str(), 0);
        EXPECT_EQ(kitdrv::ListItem(Ctl(dlg, 13), 1).size(), 127u);
        dialog.Close();
    });
}

TEST_F(DialogTest, ACombosChoicesComeFromTheServerWithItsValue) {
    QorComboBoxControl* combo = nullptr;
    ProbeDialog dialog(&owner, res::PowerFailParam, [&](ProbeDialog* d) {
        // Code 29 carries the combo's value and code 86 its choices, so the load request asks for
        // both.
        combo = d->Add(new QorComboBoxControl(d, 12, 29, CtlServerValue, 86));
    });
    RunDialog(dialog, [&](WINDOW dlg) {
        // The answer to the load request fills the list with H, M and L and selects the first
        // entry.
        EXPECT_EQ(Items(Ctl(dlg, 12)), (std::vector<std::string>{"H", "M", "L"}));
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 12)), 0);
        kitdrv::ListClick(Ctl(dlg, 12), 2);
        kitdrv::Click(Ctl(dlg, 1));
    });
    // There are exactly two requests: the load, and on OK a set that sends only the value code 29,
    // holding the entry that was clicked ("L" at index 2).
    ASSERT_EQ(owner.requests.size(), 2u);
    EXPECT_EQ(owner.requests[0].Codes(), (std::vector<int>{29, 86}));
    EXPECT_EQ(owner.requests[1].Codes(), (std::vector<int>{29}));
    EXPECT_EQ(owner.requests[1].Value(29), "L");
}

TEST_F(DialogTest, TheWeekdayComboFillsItsDaysAtItsFirstEvent) {
    ProbeDialog dialog(&owner, res::UpsTests, [](ProbeDialog* d) { d->load = false; });
    RunDialog(dialog, [&](WINDOW dlg) {
        QorWeekdayComboBoxControl days(&dialog, 17, 8008, CtlServerValue);
        // The combo holds no days until an event arrives. The first event with code 8008 fills
        // seven days and selects "Friday" at index 4.
        EXPECT_EQ(days.Count(), 0);
        Event event(8008, "Friday");
        days.Update(&event);
        EXPECT_EQ(days.Count(), 7);
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 17)), 4);
        // A second event leaves seven entries, so the days are filled only once.
        days.Update(&event);
        EXPECT_EQ(days.Count(), 7);
        dialog.Close();
    });
}

TEST_F(DialogTest, AnEditComboTranslatesItsChoicesOnceAndChecksWhatIsTyped) {
    ProbeDialog dialog(&owner, res::AIOComm, [](ProbeDialog* d) { d->load = false; });
    RunDialog(dialog, [&](WINDOW dlg) {
        QorEditComboBoxControl combo(&dialog, 5, 2028, CtlServerValue, 0);
        combo.AddPair("1", "COM Port");
        combo.AddPair("2", "Artic Card");
        combo.SetChoices("1,2");
        EXPECT_EQ(Items(Ctl(dlg, 5)), (std::vector<std::string>{"COM Port", "Artic Card"}));
        combo.SetValue("2");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 5)), "Artic Card");
        EXPECT_EQ(ValueOf(combo), "2");
        // Any value set becomes an entry.
        combo.SetValue("/dev/ttyS7");
        EXPECT_EQ(combo.Count(), 3);
        EXPECT_EQ(ValueOf(combo), "/dev/ttyS7");
        // Typing: what the link refuses beeps and goes.
        kitdrv::Type(Ctl(dlg, 5), "|");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 5)), "/dev/ttyS7");
        EXPECT_EQ(kitdrv::Beeps(), 1);
        kitdrv::Type(Ctl(dlg, 5), "x");
        EXPECT_EQ(ValueOf(combo), "/dev/ttyS7x");
        EXPECT_TRUE(combo.IsChanged());
        // The 11-character value passes a limit of 80 (1). Against a limit of 5 it fails (0),
        // shows the one message box checked after the dialog closes, and puts the selection start
        // at 0.
        EXPECT_EQ(combo.CheckLength(80), 1);
        EXPECT_EQ(combo.CheckLength(5), 0);
        EXPECT_EQ(kitdrv::SelStart(Ctl(dlg, 5)), 0);
        combo.Disable();
        // A disabled combo passes the length check whatever it holds.
        EXPECT_EQ(combo.CheckLength(5), 1);
        dialog.Close();
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "String may not exceed 5 characters.");
}

TEST_F(DialogTest, ATimeControlReadsAndWritesHoursMinutesAndAmPm) {
    QorTimeControl* time = nullptr;
    ProbeDialog dialog(&owner, res::UpsTests, [&](ProbeDialog* d) {
        d->load = false;
        time = d->Add(new QorTimeControl(d, 11, 100, CtlServerValue));
        d->times.push_back(time);
    });
    RunDialog(dialog, [&](WINDOW dlg) {
        // Before any value is set, the control reads "01:00 AM" and counts as unchanged.
        EXPECT_EQ(ValueOf(*time), "01:00 AM");
        EXPECT_FALSE(time->IsChanged());
        // The hour field shows "7" without padding, the minutes show "05", and control 14 is
        // checked for PM. The value read back pads the hour: "07:05 PM".
        time->SetValue("7:05 pm");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 11)), "7");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 12)), "05");
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 14)));
        EXPECT_EQ(ValueOf(*time), "07:05 PM");
        EXPECT_TRUE(time->IsChanged());
        // Hour 13 and minute 61 are out of range, so both fields keep 7 and 05; only "am" is
        // taken, which unchecks PM.
        time->SetValue("13:61 am");
        EXPECT_EQ(ValueOf(*time), "07:05 AM");
        kitdrv::Click(Ctl(dlg, 14));
        EXPECT_EQ(ValueOf(*time), "07:05 PM");
        // Typing takes the form; the range is checked on OK.
        kitdrv::Backspace(Ctl(dlg, 11), 1);
        kitdrv::Type(Ctl(dlg, 11), "0");
        EXPECT_EQ(time->Commit(), 0);
        kitdrv::Click(Ctl(dlg, 2));
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Value must be between 1 and 12");
}

TEST_F(DialogTest, AChooserMovesNamesBetweenItsListsAndAnswersTheChosenOnes) {
    QorListChooserControl* chooser = nullptr;
    // Local code 9999 supplies the names that go into the available list (control 14).
    owner.locals[9999] = "a,b,c";
    ProbeDialog dialog(&owner, res::UserNotify, [&](ProbeDialog* d) {
        d->load = false;
        chooser = d->Add(new QorListChooserControl(d, 10, 9998, 9999, CtlDisplayOnly, 9997));
        d->choosers.push_back(chooser);
    });
    RunDialog(dialog, [&](WINDOW dlg) {
        chooser->ReloadAvailable();
        EXPECT_EQ(Items(Ctl(dlg, 14)), (std::vector<std::string>{"a", "b", "c"}));
        // Chosen names keep the order they were given. "x" is not available, so it is dropped, and
        // "c" and "a" move out of the available list.
        chooser->SetValue("c,x,a");
        EXPECT_EQ(Items(Ctl(dlg, 10)), (std::vector<std::string>{"c", "a"}));
        EXPECT_EQ(Items(Ctl(dlg, 14)), (std::vector<std::string>{"b"}));
        EXPECT_EQ(ValueOf(*chooser), "c,a");
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 11)));
        EXPECT_TRUE(kitdrv::IsEnabled(Ctl(dlg, 12)));
        // The add button moves the last available name, "b", into the chosen list. With no names
        // left to add, the button is disabled.
        kitdrv::Click(Ctl(dlg, 11)); // add b
        EXPECT_EQ(ValueOf(*chooser), "c,a,b");
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 11)));
        kitdrv::ListClick(Ctl(dlg, 10), 0);
        // With "c" selected at index 0, remove sends it back to the available list.
        kitdrv::Click(Ctl(dlg, 12)); // remove c
        EXPECT_EQ(ValueOf(*chooser), "a,b");
        EXPECT_EQ(Items(Ctl(dlg, 14)), (std::vector<std::string>{"c"}));
        kitdrv::Click(Ctl(dlg, 13));
        // A value too long for the caller's buffer gives whole names only.
        char small[4] = "";
        // A 4-byte buffer holds "a,b" plus its terminator. A 3-byte buffer could hold "a," but
        // gets only "a", because a trailing separator is never written.
        chooser->GetValue(small, sizeof small);
        EXPECT_STREQ(small, "a,b");
        char tiny[3] = "";
        chooser->GetValue(tiny, sizeof tiny);
        EXPECT_STREQ(tiny, "a");
        kitdrv::Click(Ctl(dlg, 2));
    });
    // Code 9997, given to the chooser's constructor, is set to "Hit" by the time the dialog
    // closes.
    EXPECT_EQ(owner.LastSet(9997), "Hit");
    EXPECT_TRUE(chooser->IsChanged());
}
