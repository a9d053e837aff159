// The dialogs on the Motif kit under Xvfb, with live values from the
// stand-in server's core: what a person would see (pictures written under
// the build folder) and the typing checks on real widgets.
#include "client/dialogs/configlog.h"
#include "client/dialogs/datalogdlg.h"
#include "client/dialogs/eventlogdlg.h"
#include "client/dialogs/password.h"
#include "client/dialogs/selectserver.h"
#include "client/dialogs/upscomm.h"
#include "tests/client/dialog_fixture.h"

#include <sys/stat.h>

#include <cstdio>

using namespace dlgtest;

namespace {

void Shoot(WINDOW w, const std::string& name) {
    std::string dir = DIALOG_SCREENSHOT_DIR;
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + name + ".png";
    kitdrv::Flush();
    EXPECT_TRUE(kitdrv::Screenshot(w, path)) << path;
    std::printf("screenshot: %s\n", path.c_str());
}

} // namespace

TEST_F(DialogTest, MotifLogSettingsShowTheServersValuesAndRefuseWhatTheLinkCannotCarry) {
    owner.locals[107] = "7017";
    XVTConfigLogDialog dialog(&owner, res::ConfigLog, nullptr, nullptr);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 14)), "pelorin.log");
        kitdrv::Type(Ctl(dlg, 14), "|x");
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 14)), "pelorin.logx");
        Shoot(dlg, "dialog-11-log-settings");
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(beeps, 1);
    auto sets = owner.OfKind(txkind::Set);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Value(5002), "pelorin.logx");
}

TEST_F(DialogTest, MotifPortSettings) {
    XVTUpsCommDialog dialog(&owner, res::UpsComm);
    RunDialog(dialog, [&](WINDOW dlg) {
        EXPECT_EQ(kitdrv::Title(Ctl(dlg, 8)), "/dev/ttyS0");
        EXPECT_TRUE(kitdrv::Checked(Ctl(dlg, 6)));
        Shoot(dlg, "dialog-14-ports");
        kitdrv::Click(Ctl(dlg, 2));
    });
}

TEST_F(DialogTest, MotifServerChooserWithLiveEntries) {
    owner.servers = {"* upsbox On Line"};
    XVTSelectServerDialog dialog(&owner, res::SelectServer);
    RunDialog(dialog, [&](WINDOW dlg) {
        Event found(7025, "! backroom On Battery");
        owner.DialogOwner::Update(&found);
        EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 3)), 2);
        Shoot(dlg, "dialog-07-servers");
        kitdrv::Click(Ctl(dlg, 2));
    });
}

TEST_F(DialogTest, MotifPasswordShowsStars) {
    XVTGetPasswordDialog dialog(&owner, res::GetPassword);
    RunDialog(dialog, [&](WINDOW dlg) {
        kitdrv::Type(Ctl(dlg, 3), "secret");
        EXPECT_EQ(kitdrv::Shown(Ctl(dlg, 3)), "******");
        Shoot(dlg, "dialog-20-password");
        kitdrv::Click(Ctl(dlg, 1));
    });
    EXPECT_EQ(owner.LastSet(7028), "secret");
}

TEST_F(DialogTest, MotifLogViewersWithTheServersLines) {
    owner.core.Model().AddEvent("UPS on battery");
    owner.core.Model().AddEvent("Utility power restored");
    owner.core.Model().AddEvent("Self test passed");
    owner.core.Model().AddDataLine("03/14/24,08:00:00,121.0,118.5,120.0,27.60,60.00,042.00,100.00,31.50,052.0");
    owner.core.Model().AddDataLine("03/14/24,08:10:00,122.5,119.0,120.0,27.55,60.00,041.00,100.00,31.60,052.0");
    {
        XVTEventLogDialog dialog(&owner, res::EventLog);
        RunDialog(dialog, [&](WINDOW dlg) {
            EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 4)), 3);
            Shoot(dlg, "dialog-18-event-log");
            kitdrv::Click(Ctl(dlg, 1));
        });
    }
    {
        XVTDataLogDialog dialog(&owner, res::DataLog);
        RunDialog(dialog, [&](WINDOW dlg) {
            EXPECT_EQ(kitdrv::ShownCount(Ctl(dlg, 4)), 2);
            Shoot(dlg, "dialog-19-data-log");
            kitdrv::Click(Ctl(dlg, 1));
        });
    }
    EXPECT_EQ(owner.SetsOf(5006), 1);
    EXPECT_EQ(owner.SetsOf(4006), 1);
}
