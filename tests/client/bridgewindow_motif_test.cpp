// The main window on the Motif kit under Xvfb, with live values: what the
// screen holds is read back through the kit driver, and pictures of the
// connected, on-battery and simple-signalling states are written under the
// build folder for a person to look at.
#include "client/windows/bargraphstatuswindow.h"
#include "client/windows/batterystatuswindow.h"
#include "client/windows/bridgewindow.h"
#include "client/windows/messagecenterwindow.h"
#include "client/windows/serverstatuswindow.h"
#include "client/windows/transientstatuswindow.h"
#include "windows_fixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace wintest;
using kittest::RunApp;

namespace {

// The colour table as the settings' defaults give it.
class DefaultColourOwner : public TestOwner {
public:
    COLOR GetColor(int index) override {
        static const COLOR table[15] = {
            COLOR_BLACK,  COLOR_BLACK,  0x008080,   COLOR_GREEN,     COLOR_RED,
            COLOR_BLUE,   COLOR_BLACK,  COLOR_LTGRAY, 0xcccccc,      0xe0e0e0,
            COLOR_DKGRAY, COLOR_WHITE,  COLOR_LTGRAY, COLOR_RED,     COLOR_YELLOW};
        return index >= 0 && index < 15 ? table[index] : COLOR_RED;
    }
};

std::string Shot(WINDOW w, const std::string& name) {
    std::string dir = WINDOWS_SCREENSHOT_DIR;
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + name + ".png";
    if (!kitdrv::Screenshot(w, path))
        return "";
    std::printf("screenshot: %s\n", path.c_str());
    return path;
}

void Serve(TestOwner& o) {
    auto& v = o.values.text;
    v[4] = "AR";            // family 7017, utility scale 90-140
    v[107] = "7017";
    v[2022] = "SMART";
    v[1101] = "YES";
    v[207] = "302";
    v[5] = "24";
    v[78] = "Tower 1400";
    v[1010] = v[1011] = v[1012] = v[1013] = "YES";
}

void Publish(TestOwner& o, std::initializer_list<std::pair<int, const char*>> values) {
    for (auto& kv : values) {
        o.values.text[kv.first] = kv.second;
        o.Publish(kv.first, kv.second);
    }
}

void LiveValues(TestOwner& o) {
    // A test ten days ago, as the server writes it.
    char tested[16];
    time_t then = time(nullptr) - 10 * 24 * 3600;
    struct tm t;
    localtime_r(&then, &t);
    strftime(tested, sizeof tested, "%m/%d/%y", &t);
    Publish(o, {{210, "0"},       {41, "313"},        {39, tested},
                {17, "119.0"},    {16, "117.5"},      {15, "121.0"},
                {12, "31.5"},     {13, "60.0"},       {1003, "10"},
                {1004, "35"},     {1001, "23.4"},     {1005, "20"},
                {1006, "70"},     {1002, "045"},      {11, "27.60"},
                {42, "20"},       {43, "34"},         {14, "121.0"},
                {26, "103"},      {25, "132"},        {18, "042"},
                {63, "80"},       {2026, "06/15/24  12:00"},
                {5007, "0000041 Self test passed.\n0000040 UPS on line: utility power restored."}});
}

} // namespace

TEST(BridgeWindowMotif, ShowsLiveValuesAndIsPictured) {
    RunApp([] {
        DefaultColourOwner owner;
        Serve(owner);
        auto w = std::make_unique<BridgeWindow>(&owner, QorRect{0, 0, 500, 500},
                                                kittest::ScreenWin(), W_DOC, "Pelorin PLUS", 1031,
                                                0x93, 0x8247b);
        ASSERT_NE(w->Create(), NULL_WIN);
        int c = w->GetCharWidth(), l = w->GetLineHeight();
        ASSERT_GT(c, 0);
        ASSERT_GT(l, 0);
        w->Move(QorRect{100, 100, 100 + 24 * l, 100 + 72 * c});
        w->Show();
        owner.Publish(207, "302");
        owner.Publish(7008, "upsbox");
        LiveValues(owner);
        kitdrv::Advance(300);

        EXPECT_TRUE(kitdrv::IsVisible(w->GetWindow()));
        EXPECT_EQ(kitdrv::Title(w->GetWindow()), "Pelorin PLUS");
        EXPECT_TRUE(kitdrv::IsVisible(w->GetBarGraphPane()->GetWindow()));
        EXPECT_TRUE(kitdrv::IsVisible(w->GetTransientPane()->GetAmbientField()->GetWindow()));
        EXPECT_STREQ(w->GetServerPane()->GetStatusField()->GetValueText(), "On Line");
        EXPECT_STREQ(w->GetTransientPane()->GetUpsTemperatureField()->GetValueText(), "88.7");
        EXPECT_FALSE(Shot(w->GetWindow(), "bridge-connected").empty());

        Publish(owner, {{210, "1"}, {14, "0"}, {18, "061"}, {11, "25.10"},
                        {5007, "0000042 UPS on battery: utility power failed.\n0000041 Self test passed."}});
        kitdrv::Advance(300);
        EXPECT_STREQ(w->GetServerPane()->GetStatusField()->GetValueText(), "On Battery");
        EXPECT_FALSE(Shot(w->GetWindow(), "bridge-on-battery").empty());

        owner.values.text[2022] = "Simple";
        owner.values.text[107] = "7016";
        owner.Publish(207, "302");
        kitdrv::Advance(300);
        EXPECT_FALSE(kitdrv::IsVisible(w->GetBarGraphPane()->GetWindow()));
        EXPECT_FALSE(kitdrv::IsVisible(w->GetBatteryPane()->GetWindow()));
        EXPECT_TRUE(kitdrv::IsVisible(w->GetServerPane()->GetWindow()));
        EXPECT_FALSE(Shot(w->GetWindow(), "bridge-simple-signalling").empty());

        owner.Publish(207, "381");
        kitdrv::Advance(300);
        EXPECT_STREQ(w->GetServerPane()->GetStatusField()->GetValueText(), "No Server");
        EXPECT_FALSE(Shot(w->GetWindow(), "bridge-server-lost").empty());
        xvt_vobj_destroy(w->GetWindow());
    });
}
