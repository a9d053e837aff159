// The dialog framework: one Get group on load, one Set group of the changed
// values on OK, local settings into "pelorin.ini", the routing of a
// control's Set, the typing checks of every edit kind, the OK checks, and
// the refusal of a group the link cannot carry.
#include "client/dialogs/datecontrol.h"
#include "client/dialogs/integercontrol.h"
#include "client/dialogs/numbercontrol.h"
#include "tests/client/dialog_fixture.h"
#include "tests/client/probe_dialog.h"

using namespace dlgtest;

namespace {

// Radio tests use res::UpsComm instead, for its buttons 5 and 6.
constexpr int kEnv = res::Gaugel; // edits 8, 10, 12, 14; check boxes 7, 9; label 4

// A control whose value the test chooses, past every typing check.
class RawControl : public XVTTextControl {
public:
    // Marked changed when built, so OK takes it into the Set group with no typing; its value never
    // passes an edit check.
    RawControl(XVTDialog* d, int id, int code, std::string value)
        : XVTTextControl(d, id, code, CtlServerValue), value_(std::move(value)) {
        SetChanged(1);
    }
    // Copies the chosen value into out, cut to size - 1 characters by snprintf, and reports
    // success every time.
    int GetValue(char* out, size_t size) override {
        snprintf(out, size, "%s", value_.c_str());
        return 0;
    }

private:
    std::string value_;
};

} // namespace

// Two controls on 1001 send the code once, yet both show the answer; the display-only label and
// the check box are asked too, in the order they were added.
TEST_F(DialogTest, LoadAsksOnceForEveryRegisteredCodeInRegistrationOrderAndShowsTheAnswers) {
    ProbeDialog dialog(&owner, kEnv, [](ProbeDialog* d) {
        d->Add(new XVTEditTextControl(d, 8, 1001, CtlServerValue, 20));
        d->Add(new XVTEditTextControl(d, 10, 1002, CtlServerValue, 20));
        d->Add(new XVTTextControl(d, 4, 1028, CtlServerValue | CtlDisplayOnly));
        d->Add(new XVTEditTextControl(d, 12, 1001, CtlServerValue, 20)); // asked once
        d->Add(new XVTCheckBoxControl(d, 7, 1010, CtlServerValue));
    });
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 8)), "24.50");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 10)), "045.0");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 4)), "4Ax");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 12)), "24.50");
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, 7)));
        // Control 2 closes without OK, so only the Get group is left to inspect.
        kitdrv::Click(Ctl(dlg, 2));
    });
    ASSERT_EQ(owner.requests.size(), 1u);
    EXPECT_EQ(owner.requests[0].kind, txkind::Get);
    EXPECT_EQ(owner.requests[0].Codes(), (std::vector<int>{1001, 1002, 1028, 1010}));
    // Nothing is sent as a value: an item the reply leaves without one
    // was not answered.
    EXPECT_EQ(owner.requests[0].Value(1001), "");
    EXPECT_TRUE(reports.empty());
}

// Only controls that are changed, enabled, bound to the server and not display-only enter the Set
// group, in the order added: 1006 before 1004. The changed display-only 1028, the changed but
// disabled 1002 and the untouched 1003 stay out. The local check box on 52 goes to the ini
// instead, and the sent 1004 is stored in the core's model.
TEST_F(DialogTest, OkSendsTheChangedServerValuesInControlOrderAndWritesLocalOnes) {
    XVTEditTextControl* disabled = nullptr;
    ProbeDialog dialog(&owner, kEnv, [&](ProbeDialog* d) {
        d->Add(new XVTEditTextControl(d, 14, 1006, CtlServerValue, 20));
        d->Add(new XVTEditTextControl(d, 8, 1004, CtlServerValue,
                                      20)); // a threshold: readings are not set
        d->Add(new XVTTextControl(d, 4, 1028, CtlServerValue | CtlDisplayOnly))->SetChanged(1);
        disabled = d->Add(new XVTEditTextControl(d, 10, 1002, CtlServerValue, 20));
        d->Add(new XVTEditTextControl(d, 12, 1003, CtlServerValue, 20)); // untouched
        d->Add(new XVTCheckBoxControl(d, 9, 52, CtlLocalValue));
    });
    RunDialog(dialog, [&](WINDOW dlg) {
        kitdrv::Type(Ctl(dlg, 8), "9");
        kitdrv::Type(Ctl(dlg, 14), "5");
        // A disabled control stays out even with its changed mark.
        disabled->SetChanged(1);
        disabled->Disable();
        kitdrv::Click(Ctl(dlg, 9));
        kitdrv::Click(Ctl(dlg, 1));
    });
    auto sets = owner.OfKind(txkind::Set);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Codes(), (std::vector<int>{1006, 1004}));
    EXPECT_EQ(sets[0].Value(1006), "905");
    EXPECT_EQ(sets[0].Value(1004), "409");
    EXPECT_EQ(dialog.applied, 0);
    EXPECT_NE(Ini().find("SoundEffects = Yes"), std::string::npos) << Ini();
    std::string stored;
    owner.core.Model().Get(1004, "", stored);
    EXPECT_EQ(stored, "409");
}

// Typing and ticking before control 2 changes neither the server nor a byte of the ini.
TEST_F(DialogTest, CancelSendsAndWritesNothing) {
    ProbeDialog dialog(&owner, kEnv, [](ProbeDialog* d) {
        d->Add(new XVTEditTextControl(d, 8, 1001, CtlServerValue, 20));
        d->Add(new XVTCheckBoxControl(d, 9, 52, CtlLocalValue));
    });
    std::string before = Ini();
    RunDialog(dialog, [&](WINDOW dlg) {
        kitdrv::Type(Ctl(dlg, 8), "9");
        kitdrv::Click(Ctl(dlg, 9));
        kitdrv::Click(Ctl(dlg, 2));
    });
    EXPECT_TRUE(owner.OfKind(txkind::Set).empty());
    EXPECT_EQ(Ini(), before);
}

// With only local controls neither a Get on load nor a Set on OK is sent, yet both values still
// reach the ini.
TEST_F(DialogTest, ADialogOfLocalSettingsAloneSendsNoGroupAtAll) {
    ProbeDialog dialog(&owner, kEnv, [](ProbeDialog* d) {
        d->Add(new XVTCheckBoxControl(d, 9, 52, CtlLocalValue));
        d->Add(new XVTEditTextControl(d, 8, 405, CtlLocalValue, 60));
    });
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, 9))); // "No" in the file
        kitdrv::Click(Ctl(dlg, 9));
        kitdrv::Type(Ctl(dlg, 8), "/usr/bin/browser");
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(owner.groupsSent, 0);
    EXPECT_TRUE(owner.requests.empty());
    EXPECT_NE(Ini().find("SoundEffects = Yes"), std::string::npos);
    EXPECT_NE(Ini().find("/usr/bin/browser"), std::string::npos);
}

// Server-bound controls send a Set to the owner, local ones write the ini, and display-only
// overrides server binding: it goes nowhere.
TEST_F(DialogTest, AControlWritesOnlyWhereItsFlagsBindIt) {
    struct Case {
        int flags;
        bool toOwner;
        bool toFile;
    } cases[] = {{CtlServerValue, true, false},
                 {CtlLocalValue, false, true},
                 {CtlServerValue | CtlDisplayOnly, false, false},
                 {CtlDisplayOnly, false, false}};
    for (const Case& c : cases) {
        // The ini and its config manager are made fresh for every row, so a write left by an
        // earlier row cannot be found.
        owner.sets.clear();
        dir.Write("pelorin.ini", "");
        config = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
        ProbeDialog dialog(&owner, kEnv, [&](ProbeDialog* d) {
            d->load = false;
            d->Add(new XVTTextControl(d, 4, 51, c.flags));
        });
        RunDialog(dialog, [&](WINDOW) {
            dialog.FirstControl()->Set(51, "Kelvin");
            dialog.Close();
        });
        EXPECT_EQ(owner.SetsOf(51), c.toOwner ? 1 : 0) << c.flags;
        EXPECT_EQ(Ini().find("Kelvin") != std::string::npos, c.toFile) << c.flags;
    }
}

// ---------------------------------------------------------------- typing

namespace {

// Each kind names one edit control built by MakeField, all on control 8 and code 1001.
enum Kind { Edit5, AllowAbc, ForbidX, Date, Num0To100, NumNegative, Int0To9999 };

// Edit5 takes at most 5 characters, the filtered kinds take an allowed or a forbidden set, the
// numbers a range and a width. nullptr comes back only for a value outside the enum.
XVTEditTextControl* MakeField(XVTDialog* d, Kind kind) {
    switch (kind) {
    case Edit5: return new XVTEditTextControl(d, 8, 1001, CtlServerValue, 5);
    case AllowAbc: return new XVTFilteredControl(d, 8, 1001, CtlServerValue, "abc", nullptr, 0);
    case ForbidX: return new XVTFilteredControl(d, 8, 1001, CtlServerValue, nullptr, "x", 0);
    case Date: return new XVTDateControl(d, 8, 1001, CtlServerValue);
    case Num0To100: return new XVTNumberControl(d, 8, 1001, CtlServerValue, 0, 100, 6);
    case NumNegative: return new XVTNumberControl(d, 8, 1001, CtlServerValue, -50, -1, 6);
    case Int0To9999: return new XVTIntegerControl(d, 8, 1001, CtlServerValue, 0, 9999, 4);
    }
    return nullptr;
}

} // namespace

// Text is typed one character at a time; each refused character beeps once and the control puts
// back the last text it accepted. A plain edit refuses '|', tab, '~', control characters, newline
// and DEL on its own, and a forbidden set adds to these. Typing checks only the form: "99/99/99"
// and "500" pass. A range of -50 to -1 refuses a leading digit, so "5" leaves nothing.
TEST_F(DialogTest, EveryKeystrokeIsCheckedARefusedOneBeepsAndTheLastValidTextComesBack) {
    struct Case {
        Kind kind;
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {
        {Edit5, "hello!", "hello", 1},   {Edit5, "a|b", "ab", 1},         {Edit5, "a\tb", "ab", 1},
        {Edit5, "a~b", "ab", 1},         {Edit5, "a\x01" "b", "ab", 1},   {Edit5, "a\nb", "ab", 1},
        {Edit5, "a\x7f" "b", "ab", 1},   {AllowAbc, "abd", "ab", 1},      {ForbidX, "axb", "ab", 1},
        {ForbidX, "a|b", "ab", 1},       {Date, "12/31/99", "12/31/99", 0}, {Date, "12-31", "1231", 1},
        {Date, "123456789", "12345678", 1}, {Date, "99/99/99", "99/99/99", 0},
        {Num0To100, "-5", "5", 1},       {Num0To100, "1.5.", "1.5", 1},   {Num0To100, "1+", "1", 1},
        {Num0To100, "007", "007", 0},    {Num0To100, "1.", "1.", 0},      {Num0To100, "500", "500", 0},
        {NumNegative, "5", "", 1},       {NumNegative, "-5", "-5", 0},    {Int0To9999, "12345", "1234", 1},
        {Int0To9999, "-1", "1", 1},      {Int0To9999, "1.5", "15", 1},
    };
    for (const Case& c : cases) {
        XVTEditTextControl* field = nullptr;
        ProbeDialog dialog(&owner, kEnv, [&](ProbeDialog* d) {
            d->load = false;
            field = d->Add(MakeField(d, c.kind));
        });
        bool changed = false;
        RunDialog(dialog, [&](WINDOW dlg) {
            kitdrv::Type(Ctl(dlg, 8), c.typed);
            changed = field->IsChanged();
            kitdrv::Click(Ctl(dlg, 2));
        });
        EXPECT_EQ(field->GetLastValid(), std::string(c.shown)) << c.kind << " " << c.typed;
        EXPECT_EQ(beeps, c.beeps) << c.kind << " " << c.typed;
        // The changed mark is set exactly when some character was accepted, which here means the
        // shown text is not empty.
        EXPECT_EQ(changed, std::string(c.shown) != "") << c.kind << " " << c.typed;
    }
}

// SetText checks the range as well as the form: "13" is refused for 1 to 12, and a refused text
// leaves the previous "7" on screen.
TEST_F(DialogTest, ProgrammaticTextIsCheckedWithTheRangeButTypingOnlyWithTheForm) {
    ProbeDialog dialog(&owner, kEnv, [](ProbeDialog* d) { d->load = false; });
    RunDialog(dialog, [&](WINDOW dlg) {
        XVTIntegerControl hours(&dialog, 8, 0, CtlServerValue, 1, 12, 2);
        EXPECT_EQ(hours.SetText("7"), 0);
        EXPECT_NE(hours.SetText("13"), 0);
        EXPECT_NE(hours.SetText("a|b"), 0);
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 8)), "7");
        XVTEditTextControl text(&dialog, 10, 0, CtlServerValue, 0);
        EXPECT_NE(text.SetText("tab\there"), 0);
        EXPECT_EQ(text.SetText("plain text"), 0);
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 10)), "plain text");
        dialog.Close();
    });
}

// Commit returns 1 on success and 0 on refusal, shows an error box on refusal and leaves the
// dialog visible either way. An empty field counts as 0, inside 0 to 9999; "1." passes as a
// number, and "99/99/99" passes though no such date exists.
TEST_F(DialogTest, OkChecksShowTheirMessagesAndKeepTheDialogOpen) {
    struct Case {
        Kind kind;
        const char* typed;
        int accepted;
        const char* box;
    } cases[] = {
        {Int0To9999, "", 1, ""}, // 0 is in range
        {Num0To100, "500", 0, "Value must be between 0.000000 and 100.000000"},
        {Num0To100, "1.", 1, ""},
        {Date, "99/99/99", 1, ""},
    };
    for (const Case& c : cases) {
        XVTEditTextControl* field = nullptr;
        ProbeDialog dialog(&owner, kEnv, [&](ProbeDialog* d) {
            d->load = false;
            field = d->Add(MakeField(d, c.kind));
        });
        int accepted = -1;
        RunDialog(dialog, [&](WINDOW dlg) {
            kitdrv::Type(Ctl(dlg, 8), c.typed);
            accepted = field->Commit();
            EXPECT_EQ(kitdrv::IsVisible(dlg), true);
            dialog.Close();
        });
        EXPECT_EQ(accepted, c.accepted) << c.typed;
        if (*c.box) {
            ASSERT_EQ(boxes.size(), 1u) << c.typed;
            EXPECT_EQ(boxes[0].text, c.box);
            EXPECT_EQ(boxes[0].kind, kitdrv::Error);
        } else {
            EXPECT_TRUE(boxes.empty()) << c.typed;
        }
    }
    // An empty field whose range leaves out 0 fails with the whole-number
    // message; a disabled one passes.
    ProbeDialog dialog(&owner, kEnv, [](ProbeDialog* d) { d->load = false; });
    int empty = -1, disabled = -1;
    RunDialog(dialog, [&](WINDOW) {
        XVTIntegerControl hour(&dialog, 8, 0, CtlServerValue, 1, 12, 2);
        empty = hour.Commit();
        hour.Disable();
        disabled = hour.Commit();
        dialog.Close();
    });
    // Empty is 0, outside 1 to 12, so it fails with one box; once disabled the same field passes
    // without a second box.
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(disabled, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Value must be between 1 and 12");
}

// ---------------------------------------------------------------- what the link cannot carry

TEST_F(DialogTest, AGroupTheEncoderWouldRefuseIsRefusedWithAMessageAndNothingIsSent) {
    // The '|' and tab values come from RawControl, past typing, so only the check before sending
    // can stop them; five values of 250 characters make the group too long. In each row OK leaves
    // the dialog open, applied is rc::InvalidValue, no request at all is sent and one error box
    // says why.
    struct Case {
        std::string value;
        const char* box;
    } cases[] = {
        {"a|b", "A value holds a character that cannot be sent to the server.\nNothing was sent."},
        {"tab\there", "A value holds a character that cannot be sent to the server.\nNothing was sent."},
        {std::string(250, 'x'), "The request is too long to send to the server in one message.\nNothing was sent."},
    };
    for (const Case& c : cases) {
        owner.requests.clear();
        ProbeDialog dialog(&owner, kEnv, [&](ProbeDialog* d) {
            d->load = false;
            d->Add(new XVTEditTextControl(d, 8, 1001, CtlServerValue, 20));
            d->Add(new RawControl(d, 4, 1002, c.value));
            // Values are read into 256-byte buffers: a long group takes
            // several of them.
            if (c.value.size() == 250)
                for (int code = 1003; code < 1007; ++code) d->Add(new RawControl(d, 0, code, c.value));
        });
        bool open = false;
        RunDialog(dialog, [&](WINDOW dlg) {
            kitdrv::Type(Ctl(dlg, 8), "9");
            kitdrv::Click(Ctl(dlg, 1));
            open = kitdrv::Exists(dlg);
            kitdrv::Click(Ctl(dlg, 2));
        });
        EXPECT_TRUE(open);
        EXPECT_EQ(dialog.applied, rc::InvalidValue);
        EXPECT_TRUE(owner.requests.empty());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
    }
}

// ---------------------------------------------------------------- radio groups and check boxes

TEST_F(DialogTest, RadioGroupsSelectByNameAndAnswerTheSelectedName) {
    // The names in "Simple,Smart" belong to buttons 5 and 6 in order. With none selected GetValue
    // answers the first name, the index is -1 and the group is unchanged. SetValue matches names
    // without regard to case and marks the group changed; a name not in the list leaves the
    // selection as it was.
    ProbeDialog dialog(&owner, res::UpsComm, [](ProbeDialog* d) { d->load = false; });
    RunDialog(dialog, [&](WINDOW dlg) {
        const int ids[] = {5, 6};
        XVTRadioButtonControl group(&dialog, ids, 2, 2022, CtlServerValue, "Simple,Smart");
        char value[16] = "";
        group.GetValue(value, sizeof value);
        EXPECT_STREQ(value, "Simple"); // none selected
        EXPECT_EQ(group.GetSelectedIndex(), -1);
        EXPECT_FALSE(group.IsChanged());
        group.SetValue("SMART");
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 6)));
        EXPECT_EQ(group.GetSelectedId(), 6);
        EXPECT_TRUE(group.IsChanged());
        group.SetValue("bogus");
        EXPECT_EQ(group.GetSelectedIndex(), 1);
        group.SetValue("simple");
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 5)));
        EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, 6)));
        group.GetValue(value, sizeof value);
        EXPECT_STREQ(value, "Simple");
        dialog.Close();
    });
}

// Added to d->radios, the group is loaded and the answer selects button 6. Disabling it greys its
// buttons, yet the group still reports enabled, so OK sends "Smart".
TEST_F(DialogTest, ALoadedRadioGroupIsSentOnOkEvenWhenDisabled) {
    XVTRadioButtonControl* group = nullptr;
    ProbeDialog dialog(&owner, res::UpsComm, [&](ProbeDialog* d) {
        const int ids[] = {5, 6};
        group = d->Add(new XVTRadioButtonControl(d, ids, 2, 2022, CtlServerValue, "Simple,Smart"));
        d->radios.push_back(group);
    });
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 6)));
        group->Disable();
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 5)));
        EXPECT_TRUE(group->IsEnabled());
        kitdrv::Click(Ctl(dlg, 1));
    });
    auto sets = owner.OfKind(txkind::Set);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Value(2022), "Smart");
}

// "1", "yes", "YES" and "Yes" tick the box; anything else, "2", "yessir" and the empty value
// included, clears it. GetValue answers only "Yes" or "No".
TEST_F(DialogTest, CheckBoxesTickForYesOrOneAndAnswerYesOrNo) {
    struct Case {
        const char* value;
        bool ticked;
    } cases[] = {{"1", true}, {"yes", true}, {"YES", true}, {"Yes", true}, {"0", false},
                 {"NO", false}, {"", false},  {"2", false},  {"yessir", false}};
    ProbeDialog dialog(&owner, kEnv, [](ProbeDialog* d) { d->load = false; });
    RunDialog(dialog, [&](WINDOW dlg) {
        XVTCheckBoxControl box(&dialog, 7, 1010, CtlServerValue);
        for (const Case& c : cases) {
            box.SetValue(c.value);
            EXPECT_EQ(kitdrv::Checked(Ctl(dlg, 7)), c.ticked) << c.value;
            char value[8] = "";
            box.GetValue(value, sizeof value);
            EXPECT_STREQ(value, c.ticked ? "Yes" : "No");
        }
        dialog.Close();
    });
}
