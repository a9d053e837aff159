// The users and pager-services editors against the stand-in server's
// core: add, rename, change and delete reach the server on OK and show
// again when the editor is reopened; nothing goes before OK or on Cancel;
// the mends of the editors each with their case.
#include "client/dialogs/eventactions.h"
#include "client/dialogs/pagerservices.h"
#include "client/dialogs/users.h"
#include "tests/client/objects_fixture.h"

using namespace dlgtest;

namespace {

// Puts the name in the name field with Retype, then clicks the add button. The defaults 7 and 8
// are the users editor's name field and add button; the services editor's are 4 and 5, passed in
// the list-not-loaded test.
void AddByName(WINDOW dlg, const char* name, int nameField = 7, int addButton = 8) {
    Retype(Ctl(dlg, nameField), name);
    kitdrv::Click(Ctl(dlg, addButton));
}

} // namespace

// Each users test drives one XVTUsersDialog through RunUsers. ObjectsTest supplies owner, sent,
// reports and the core, whose model the tests read after the dialog has closed.
class UsersTest : public ObjectsTest {
protected:
    // A fresh dialog is built on every call, so each run reads the server anew. Once the script
    // returns, no report may have been raised and no subscriber on 6010 may remain, so every path
    // that closes the editor must drop its registration.
    void RunUsers(std::function<void(WINDOW)> script) {
        XVTUsersDialog dialog(&owner, res::Users, nullptr, nullptr);
        RunDialog(dialog, script);
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(Subscribers(6010), 0) << "registration left behind";
    }
};

// ---------------------------------------------------------------- users

TEST_F(UsersTest, AddedUserReachesTheServerOnOkAndShowsOnReopen) {
    // Two services on the server give list 20 entries at positions 0 and 1, so the click on
    // position 1 below picks "Pager Co".
    owner.core.Model().Services().Add("Beeper");
    owner.core.Model().Services().Add("Pager Co");
    RunUsers([&](WINDOW dlg) {
        // A fresh server holds only root. It is shown selected, with its name in field 7.
        EXPECT_EQ(ListItems(Ctl(dlg, 6)), (std::vector<std::string>{"root"}));
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 7)), "root");
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 11))); // the server's default
        // Adding selects the new user at position 1 and fills fields 13 and 24 with a lowercase,
        // underscore-joined form of the name: "John Smith" shows as "john_smith".
        AddByName(dlg, "John Smith");
        EXPECT_EQ(ListItems(Ctl(dlg, 6)), (std::vector<std::string>{"root", "John Smith"}));
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 6)), 1);
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 13)), "john_smith");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 24)), "john_smith");
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 20)), 0);
        // The new user starts with boxes 11, 14 and 22 unchecked, unlike root, whose box 11 shows
        // checked.
        for (int box : {11, 14, 22})
            EXPECT_FALSE(kitdrv::Checked(Ctl(dlg, box)));
        kitdrv::Click(Ctl(dlg, 14));
        kitdrv::Type(Ctl(dlg, 16), "555-1234");
        kitdrv::ListClick(Ctl(dlg, 20), 1);
        // Edits stay inside the editor until OK: no Change request has gone out yet.
        EXPECT_TRUE(Sent(txkind::Change).empty()); // nothing before OK
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_FALSE(kitdrv::Exists(dlg));
    });
    // After OK the model holds every pending value, including the service picked by position (1
    // gives "Pager Co").
    EXPECT_EQ(UserValue("John Smith", 6003), "john_smith");
    EXPECT_EQ(UserValue("John Smith", 6009), "john_smith");
    EXPECT_EQ(UserValue("John Smith", 6004), "Yes");
    EXPECT_EQ(UserValue("John Smith", 6005), "555-1234");
    EXPECT_EQ(UserValue("John Smith", 6007), "Pager Co");
    // Each pending item in a request of its own: the user's, then the list.
    auto changes = Sent(txkind::Change);
    // There are two requests with one item each: first the user's item 6101, then list item 10003,
    // whose value joins the names in list order with commas.
    ASSERT_EQ(changes.size(), 2u);
    ASSERT_EQ(changes[0].items.size(), 1u);
    EXPECT_EQ(changes[0].items[0].code, 6101);
    EXPECT_EQ(changes[0].items[0].Attr(6001), "John Smith");
    EXPECT_EQ(changes[0].items[0].Attr(6002), "(absent)"); // only shown unchecked
    ASSERT_EQ(changes[1].items.size(), 1u);
    EXPECT_EQ(changes[1].items[0].code, 10003);
    EXPECT_EQ(changes[1].items[0].value, "root,John Smith");
    // Only the pager list changed.
    std::vector<int> announced;
    // owner.events keeps each announcement as a (code, value) pair. Only 10020 may appear here,
    // whereas deleting the last user later announces three.
    for (auto& e : owner.events)
        announced.push_back(e.first);
    EXPECT_EQ(announced, (std::vector<int>{10020}));

    // Clearing sent makes the check after the reopen see only what the second run sends.
    sent.clear();
    RunUsers([&](WINDOW dlg) {
        EXPECT_EQ(ListItems(Ctl(dlg, 6)), (std::vector<std::string>{"root", "John Smith"}));
        // Selecting John Smith reads his values back from the server, as stored by the first OK.
        kitdrv::ListClick(Ctl(dlg, 6), 1);
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 16)), "555-1234");
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 14)));
        EXPECT_EQ(kitdrv::ListItem(Ctl(dlg, 20), kitdrv::ShownSelection(Ctl(dlg, 20))), "Pager Co");
        // Cancel (control 2) closes the second run, and nothing is sent.
        kitdrv::Click(Ctl(dlg, 2));
    });
    EXPECT_TRUE(Sent(txkind::Change).empty());
}

TEST_F(UsersTest, NamesDifferingOnlyInCaseAreRefusedOnAddAndRename) {
    RunUsers([&](WINDOW dlg) {
        // Names are compared without regard to case, so "ROOT" collides with root. The error box
        // repeats the spelling as typed, and the list stays as it was.
        AddByName(dlg, "ROOT");
        EXPECT_EQ(kitdrv::Boxes().back().text, "Error: User ROOT Already Exists");
        EXPECT_EQ(ListItems(Ctl(dlg, 6)), (std::vector<std::string>{"root"}));
        Retype(Ctl(dlg, 7), "Root");
        // Button 9 renames the selected user to the text in field 7. "Root" is refused the same
        // way as the add.
        kitdrv::Click(Ctl(dlg, 9));
        EXPECT_EQ(kitdrv::Boxes().back().text, "Error: User Root Already Exists");
        EXPECT_EQ(ListItems(Ctl(dlg, 6)), (std::vector<std::string>{"root"}));
        kitdrv::Click(Ctl(dlg, 1));
    });
    // OK still sends the list item, even though it did not change, but no user item goes out
    // because nothing about a user changed.
    EXPECT_EQ(owner.core.Model().Users().List(), "root");
    // The list item only: no user was touched.
    auto changes = Sent(txkind::Change);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].items[0].code, 10003);
}

TEST_F(UsersTest, RenamedTwiceTheServerRenamesFromTheFirstNameAndTheEditorAsksByIt) {
    RunUsers([&](WINDOW dlg) {
        // Two renames in a row, root to admin and then admin to boss, all before OK.
        Retype(Ctl(dlg, 7), "admin");
        kitdrv::Click(Ctl(dlg, 9));
        Retype(Ctl(dlg, 7), "boss");
        kitdrv::Click(Ctl(dlg, 9));
        EXPECT_EQ(ListItems(Ctl(dlg, 6)), (std::vector<std::string>{"boss"}));
        sent.clear();
        // The server still knows the user only as root, so every query made on reselecting must
        // carry "root" in 6001, not "admin" or "boss".
        kitdrv::ListClick(Ctl(dlg, 6), 0);
        // Still asked for by the name the server knows.
        auto queries = Sent(txkind::Query);
        ASSERT_FALSE(queries.empty());
        for (auto& q : queries)
            EXPECT_EQ(q.items[0].Attr(6001), "root");
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 11)));
        kitdrv::Click(Ctl(dlg, 1));
    });
    // The first change item renames in one step: the old name "root" in 6011 and the new "boss" in
    // 6001, with no step through "admin".
    auto changes = Sent(txkind::Change);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].items[0].Attr(6011), "root");
    EXPECT_EQ(changes[0].items[0].Attr(6001), "boss");
    EXPECT_EQ(owner.core.Model().Users().List(), "boss");
    // Root's 6002 value "Yes", shown checked at the reselect, carries over to boss.
    EXPECT_EQ(UserValue("boss", 6002), "Yes"); // kept its settings
    RunUsers([&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 7)), "boss");
        kitdrv::CloseBox(dlg);
    });
}

TEST_F(UsersTest, ADeletedUsersPendingChangesGoWithIt) {
    RunUsers([&](WINDOW dlg) {
        // The new user temp gets box 22 and an address pending. Then root's box 11 is clicked, and
        // temp is deleted with button 10 while selected.
        AddByName(dlg, "temp");
        kitdrv::Click(Ctl(dlg, 22));
        kitdrv::Type(Ctl(dlg, 24), "x");
        kitdrv::ListClick(Ctl(dlg, 6), 0);
        kitdrv::Click(Ctl(dlg, 11)); // root: no notices
        kitdrv::ListClick(Ctl(dlg, 6), 1);
        kitdrv::Click(Ctl(dlg, 10));
        EXPECT_EQ(ListItems(Ctl(dlg, 6)), (std::vector<std::string>{"root"}));
        kitdrv::Click(Ctl(dlg, 1));
    });
    // No change item names temp, so deleting a user also drops its pending edits. Root's edit
    // still goes: its 6002 turns from "Yes" to "No".
    for (auto& g : Sent(txkind::Change))
        for (auto& i : g.items)
            EXPECT_NE(i.Attr(6001), "temp");
    EXPECT_EQ(owner.core.Model().Users().List(), "root");
    EXPECT_EQ(UserValue("root", 6002), "No");
}

TEST_F(UsersTest, WithoutSelectionNothingIsAskedAndThePerUserControlsAreOff) {
    RunUsers([&](WINDOW dlg) {
        sent.clear();
        // Deleting the only user leaves the list with nothing to select.
        kitdrv::Click(Ctl(dlg, 10)); // the only user
        EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 6)), 0);
        // No query about a user whose name is nothing.
        EXPECT_TRUE(Sent(txkind::Query).empty());
        // With no selection, every per-user control and the add, rename and delete buttons are
        // disabled, and field 7 is empty.
        for (int id : {11, 13, 14, 16, 18, 20, 22, 24, 8, 9, 10})
            EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, id))) << id;
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 7)), "");
        kitdrv::Click(Ctl(dlg, 1));
    });
    // OK sends one request whose list item holds the empty string, and the model's user list
    // becomes empty.
    auto changes = Sent(txkind::Change);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].items[0].code, 10003);
    EXPECT_EQ(changes[0].items[0].value, "");
    EXPECT_EQ(owner.core.Model().Users().List(), "");
    // The three lists that name users are announced.
    EXPECT_EQ(owner.events.size(), 3u);
    // Reopened with no users, focus lands on name field 7 and no query is sent.
    RunUsers([&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Focused(), Ctl(dlg, 7));
        EXPECT_TRUE(Sent(txkind::Query).empty());
        kitdrv::Click(Ctl(dlg, 2));
    });
}

TEST_F(UsersTest, AnAddressTakesNoCharacterAShellOrALineBreakWouldRead) {
    RunUsers([&](WINDOW dlg) {
        // Box 22 enables field 24, which is cleared before typing.
        kitdrv::Click(Ctl(dlg, 22));
        WINDOW address = Ctl(dlg, 24);
        Retype(address, "");
        int before = kitdrv::Beeps();
        kitdrv::Type(address, "-a;b|c$(d) e`f\ng'h\"i>j<k&l\\m@x.org");
        EXPECT_EQ(kitdrv::Title(address), "abcdefghijklm@x.org");
        EXPECT_EQ(kitdrv::Beeps() - before, 15);
        // A carriage return adds nothing to the field either.
        kitdrv::Type(address, "\r");
        EXPECT_EQ(kitdrv::Title(address), "abcdefghijklm@x.org");
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(UserValue("root", 6009), "abcdefghijklm@x.org");
}

TEST_F(UsersTest, AListTooLongForOneRequestIsRefusedWholeAndTheEditorStaysOpen) {
    RunUsers([&](WINDOW dlg) {
        // Each name is "user", two digits, "_" and 21 letters, which is 28 characters and fits
        // name[32] with its terminator. Joined with root, the list comes to 4 + 40 × 29 = 1164
        // characters.
        for (int i = 0; i < 40; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "user%02d_%s", i, "abcdefghijklmnopqrstu");
            AddByName(dlg, name);
        }
        // OK on that list leaves the editor open behind an error box. Not even the user items go
        // out, though each would fit alone.
        kitdrv::Click(Ctl(dlg, 1));
        EXPECT_TRUE(kitdrv::Exists(dlg));
        EXPECT_EQ(kitdrv::Boxes().back().kind, kitdrv::Error);
        // Nothing of it reached the server: no user, no list.
        EXPECT_TRUE(Sent(txkind::Change).empty());
        kitdrv::Click(Ctl(dlg, 2));
    });
    // After Cancel the model still lists only root, and nothing was announced.
    EXPECT_EQ(owner.core.Model().Users().List(), "root");
    EXPECT_TRUE(owner.events.empty());
}

TEST_F(UsersTest, EveryClosePathLeavesNoRegistrationAndALostLinkStillCloses) {
    // Four closing paths are tried: 0 is OK after a change, 1 is Cancel, 2 is the close box, and 3
    // is OK after the link has gone silent. Each must close the dialog, and RunUsers then checks
    // that 6010 has no subscriber.
    for (int how = 0; how < 4; ++how) {
        // silent is reset on every pass, so only path 3 runs with the link lost. It is set inside
        // the script, after the opening reads have already been answered.
        silent = false;
        RunUsers([&](WINDOW dlg) {
            EXPECT_EQ(Subscribers(6010), 1);
            if (how == 3) silent = true;
            if (how == 0 || how == 3) {
                kitdrv::Click(Ctl(dlg, 11));
                kitdrv::Click(Ctl(dlg, 1));
            } else if (how == 1) {
                kitdrv::Click(Ctl(dlg, 2));
            } else {
                kitdrv::CloseBox(dlg);
            }
            EXPECT_FALSE(kitdrv::Exists(dlg)) << how;
        });
    }
    // Only the first OK got through; the lost link's change went nowhere.
    EXPECT_EQ(UserValue("root", 6002), "No");
}

// ---------------------------------------------------------------- pager services

class ServicesTest : public ObjectsTest {
protected:
    // Like RunUsers, but without the subscriber check.
    void RunServices(std::function<void(WINDOW)> script) {
        XVTPagerServicesDialog dialog(&owner, res::PagerServices, nullptr, nullptr);
        RunDialog(dialog, script);
        EXPECT_TRUE(reports.empty());
    }
};

TEST_F(ServicesTest, ANewServiceTakesWhatWasTypedWhileItsNameWasPreparedInFull) {
    RunServices([&](WINDOW dlg) {
        // No services at first: list 3 is empty and field 8 is disabled.
        EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 3)), 0); // "no": none
        EXPECT_FALSE(kitdrv::IsEnabled(Ctl(dlg, 8)));
        Retype(Ctl(dlg, 4), "Alpha");
        kitdrv::Click(Ctl(dlg, 5));
        EXPECT_EQ(ListItems(Ctl(dlg, 3)), (std::vector<std::string>{"Alpha"}));
        // A second one, its number typed before the name is added: ten
        // digits, more than the field's saved text once kept.
        Retype(Ctl(dlg, 4), "Beta");
        // The ten digits are typed into field 8 before the add is clicked. Beta must keep all ten,
        // "2000000001", while Alpha, which was given none, stores "0".
        Retype(Ctl(dlg, 8), "2000000001");
        Retype(Ctl(dlg, 10), "*9#");
        kitdrv::Click(Ctl(dlg, 5));
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(owner.core.Model().Services().List(), "Alpha,Beta");
    EXPECT_EQ(ServiceValue("Alpha", 10033), "0");
    EXPECT_EQ(ServiceValue("Beta", 10033), "2000000001");
    EXPECT_EQ(ServiceValue("Beta", 10035), "*9#");
    // The whole pending group in one request; the new list announced.
    EXPECT_EQ(Sent(txkind::Change).size(), 1u);
    ASSERT_EQ(owner.events.size(), 1u);
    EXPECT_EQ(owner.events[0], std::make_pair(6010, std::string("Alpha,Beta")));

    RunServices([&](WINDOW dlg) {
        // Reopened, Beta at position 1 shows its ten digits in field 8.
        kitdrv::ListClick(Ctl(dlg, 3), 1);
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 8)), "2000000001");
        kitdrv::Click(Ctl(dlg, 2));
    });
}

TEST_F(ServicesTest, EditsAreKeptWhenTheFocusPassesThroughTheNameField) {
    owner.core.Model().Services().Add("Beeper");
    RunServices([&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 4)), "Beeper");
        // Focus moves into and out of name field 4 between the edits. Fields 8 and 9 must keep
        // what was typed into them.
        kitdrv::Focus(Ctl(dlg, 4));
        kitdrv::Focus(Ctl(dlg, 8));
        Retype(Ctl(dlg, 8), "7");
        kitdrv::Focus(Ctl(dlg, 4));
        kitdrv::Focus(Ctl(dlg, 9));
        Retype(Ctl(dlg, 9), "42");
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(ServiceValue("Beeper", 10033), "7");
    EXPECT_EQ(ServiceValue("Beeper", 10034), "42");
}

TEST_F(ServicesTest, ShowingAServiceEndsAnUnfinishedNewName) {
    owner.core.Model().Services().Add("A");
    owner.core.Model().Services().Add("B");
    RunServices([&](WINDOW dlg) {
        // "C" typed into the name field starts a new name. Selecting B at position 1 gives it up,
        // so the "9" typed next belongs to B and not to a new C.
        Retype(Ctl(dlg, 4), "C"); // a name being prepared...
        kitdrv::ListClick(Ctl(dlg, 3), 1);
        Retype(Ctl(dlg, 8), "9"); // ...given up: this is B's
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(ServiceValue("B", 10033), "9");
}

TEST_F(ServicesTest, DeleteSelectsTheEntryBeforeAndRenameKeepsSettings) {
    for (const char* s : {"A", "B", "C", "D"})
        owner.core.Model().Services().Add(s);
    // A starts with 10033 set to "5" on the server.
    owner.core.Model().Services().Find("A")->values[10033] = "5";
    RunServices([&](WINDOW dlg) {
        // Deleting D at position 3 selects C at position 2, the entry before it.
        kitdrv::ListClick(Ctl(dlg, 3), 3);
        kitdrv::Click(Ctl(dlg, 7));
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 3)), 2);
        // B is edited and then deleted, and A is deleted after it, which leaves only C, selected
        // at position 0.
        kitdrv::ListClick(Ctl(dlg, 3), 1);
        Retype(Ctl(dlg, 8), "3"); // B edited, then deleted
        kitdrv::Click(Ctl(dlg, 7));
        kitdrv::ListClick(Ctl(dlg, 3), 0);
        kitdrv::Click(Ctl(dlg, 7));
        EXPECT_EQ(ListItems(Ctl(dlg, 3)), (std::vector<std::string>{"C"}));
        EXPECT_EQ(kitdrv::ShownSelection(Ctl(dlg, 3)), 0);
        // Renaming with button 6 to "c" collides with C, since case is ignored. "Gamma" is
        // accepted.
        Retype(Ctl(dlg, 4), "c");
        kitdrv::Click(Ctl(dlg, 6));
        EXPECT_EQ(kitdrv::Boxes().back().text, "Error: Service c Already Exists");
        Retype(Ctl(dlg, 4), "Gamma");
        kitdrv::Click(Ctl(dlg, 6));
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(owner.core.Model().Services().List(), "Gamma");
    // No change item names B, so its pending edit was dropped together with it.
    for (auto& g : Sent(txkind::Change))
        for (auto& i : g.items)
            EXPECT_NE(i.Attr(10030), "B");
}

TEST_F(UsersTest, TheServicesEditorOpenedFromTheUsersEditorRefreshesItsChoices) {
    owner.core.Model().Services().Add("Beeper");
    RunUsers([&](WINDOW dlg) {
        // Box 14 is checked on root, so the pager choice in list 20 applies.
        kitdrv::Click(Ctl(dlg, 14));
        // The services editor's script is set up before the click on button 21 that opens it. It
        // deletes Beeper, adds "Pager Co" and presses OK.
        kitdrv::OnDialog(res::PagerServices, [&](WINDOW services) {
            kitdrv::Click(Ctl(services, 7)); // Beeper goes
            Retype(Ctl(services, 4), "Pager Co");
            kitdrv::Click(Ctl(services, 5));
            kitdrv::Click(Ctl(services, 1));
        });
        kitdrv::Click(Ctl(dlg, 21));
        // After the services editor's OK, list 20 offers only "Pager Co".
        EXPECT_EQ(ListItems(Ctl(dlg, 20)), (std::vector<std::string>{"Pager Co"}));
        kitdrv::ListClick(Ctl(dlg, 20), 0);
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(owner.core.Model().Services().List(), "Pager Co");
    // Root's pager service is saved as the newly added "Pager Co".
    EXPECT_EQ(UserValue("root", 6007), "Pager Co");
}

TEST_F(UsersTest, ASecondSpellingOfANameFromTheServerIsLeftOut) {
    // owner.locals supplies the list values that are read. Later spellings that differ only in
    // case, and empty entries, are dropped, keeping the first spelling: "ann,ANN,bob,,Bob" shows
    // ann and bob, and "A,a,B" shows A and B.
    owner.locals[10003] = "ann,ANN,bob,,Bob";
    owner.locals[6010] = "A,a,B";
    RunUsers([&](WINDOW dlg) {
        EXPECT_EQ(ListItems(Ctl(dlg, 6)), (std::vector<std::string>{"ann", "bob"}));
        kitdrv::Click(Ctl(dlg, 2));
    });
    // The services dialog is run through RunDialog directly rather than through RunServices.
    XVTPagerServicesDialog services(&owner, res::PagerServices, nullptr, nullptr);
    RunDialog(services, [&](WINDOW dlg) {
        EXPECT_EQ(ListItems(Ctl(dlg, 3)), (std::vector<std::string>{"A", "B"}));
        kitdrv::Click(Ctl(dlg, 2));
    });
}

// ---------------------------------------------------------------- lists not loaded

namespace {

// A server's reply that gives no value for the item: result 9, the item
// empty, to the request's id.
std::string RefusedReply(const std::string& request, int code) {
    // Splits the request at each '|'. Text after the last bar is not kept as a field, so
    // "a|b|c|d|e|f" yields a to e.
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar; (bar = request.find('|', start)) != std::string::npos; start = bar + 1)
        fields.push_back(request.substr(start, bar - start));
    // A request with fewer than five fields gets an empty reply.
    if (fields.size() < 5) return std::string();
    // Copies fields 2 to 4 of the request, then adds result 9 and the item's code with nothing
    // after it. For fields c, d, e and code 10003 the body is "|1|c|d|e|9|1|10003~|", which is 20
    // characters.
    std::string body = "|1|" + fields[2] + "|" + fields[3] + "|" + fields[4] + "|9|1|" + std::to_string(code) + "~|";
    char prefix[8];
    // The prefix is three digits that also count themselves: a 20-character body gets "023".
    std::snprintf(prefix, sizeof prefix, "%03zu", body.size() + 3);
    return prefix + body;
}

} // namespace

// A list editor whose list the server did not give opened on an empty list
// with no word, which read as "no users": OK then replaced the server's
// users (or services) with what was typed over it. It says once that the
// server did not answer, and OK sends nothing.
TEST_F(UsersTest, AListTheServerDidNotGiveIsSaidOnceAndOkSendsNothing) {
    owner.core.Model().Services().Add("Beeper");
    // Each case names the list code whose Get is refused and the dialog resource to open. The
    // second case refuses only the services list that the users editor reads.
    struct Case {
        const char* name;
        int listCode;
        int resId;
    } cases[] = {
        {"users", XVTUsersDialog::UserList, res::Users},
        {"users, services unread", XVTUsersDialog::PagerServiceList, res::Users},
        {"pager services", XVTPagerServicesDialog::PagerServiceList, res::PagerServices},
        {"event actions", XVTEventActionsDialog::EventList, res::EventActions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        // The peer records every request. A Get carrying the case's list code gets the refused
        // reply; anything else is handled by the core.
        owner.peer = [this, &c](const std::string& text) {
            Record(text);
            // The unique_ptr owns the decoded group, and a null result is checked before use.
            std::unique_ptr<TransactionGroup> g(owner.core.Protocol().DecodeGroup(text.c_str()));
            if (g && g->GetKind() == txkind::Get)
                for (TransactionItem* i = g->FirstItem(); i; i = g->NextItem())
                    if (i->GetCode() == c.listCode) return RefusedReply(text, c.listCode);
            std::string reply;
            owner.core.Handle(text.c_str(), reply);
            return reply;
        };
        auto script = [&](WINDOW dlg) {
            // Exactly one box saying the server did not answer must have been shown by the time
            // the script runs.
            int said = 0;
            for (const kitdrv::Box& b : kitdrv::Boxes())
                said += b.text.find("The server did not answer.") != std::string::npos;
            EXPECT_EQ(said, 1);
            // An entry is typed in wherever the editor allows it, even when only the services list
            // is unread, and still nothing may be sent.
            if (c.resId == res::Users) AddByName(dlg, "intruder");
            if (c.resId == res::PagerServices) AddByName(dlg, "intruder", 4, 5);
            kitdrv::Click(Ctl(dlg, 1));
            EXPECT_FALSE(kitdrv::Exists(dlg));
        };
        if (c.resId == res::Users) {
            XVTUsersDialog dialog(&owner, c.resId, nullptr, nullptr);
            RunDialog(dialog, script);
        } else if (c.resId == res::PagerServices) {
            XVTPagerServicesDialog dialog(&owner, c.resId, nullptr, nullptr);
            RunDialog(dialog, script);
        } else {
            XVTEventActionsDialog dialog(&owner, c.resId);
            RunDialog(dialog, script);
        }
        EXPECT_TRUE(reports.empty());
        // No Set or Change request goes out, and the model keeps its users and services.
        EXPECT_TRUE(Sent(txkind::Set).empty());
        EXPECT_TRUE(Sent(txkind::Change).empty());
        EXPECT_EQ(owner.core.Model().Users().List(), "root");
        EXPECT_EQ(owner.core.Model().Services().List(), "Beeper");
    }
}
