// The main window on the Motif kit under Xvfb, with live values: what the
// screen holds is read back through the kit driver, and pictures of the
// connected, on-battery and simple-signalling states are written under the
// build folder for a person to look at.
#include "client/windows/bargraphstatuswindow.h"
#include "client/windows/batterystatuswindow.h"
#include "client/windows/bridgewindow.h"
#include "client/windows/messagecenterwindow.h"
#include "client/windows/serverstatuswindow.h"
#include "client/windows/qorupsmodelfield.h"
#include "client/windows/transientstatuswindow.h"
#include "windows_fixture.h"

#include "kit/kitcore.h"
#include "kit/motif/mbackend.h"
#include "tests/support/x/kitshell.h"
#include "tests/support/x/screenuser.h"

#include <sys/stat.h>

#include <algorithm>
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

// The screen as a person sees it, over the window's frame and a margin.
std::string ShotOfScreen(xtest::ScreenUser& user, Window over, const std::string& name) {
    Display* dpy = user.Dpy();
    Window top = user.TopOf(over), child = 0;
    XWindowAttributes at;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(dpy, top, &at) ||
        !XTranslateCoordinates(dpy, top, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
        return "";
    int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
    int left = std::max(0, x - 20), topY = std::max(0, y - 20);
    int w = std::min(sw - left, at.width + 40), h = std::min(sh - topY, at.height + 40);
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), left, topY, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img)
        return "";
    std::vector<unsigned char> rgb;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            unsigned long px = XGetPixel(img, i, j);
            rgb.push_back(static_cast<unsigned char>((px >> 16) & 0xff));
            rgb.push_back(static_cast<unsigned char>((px >> 8) & 0xff));
            rgb.push_back(static_cast<unsigned char>(px & 0xff));
        }
    XDestroyImage(img);
    std::string dir = WINDOWS_SCREENSHOT_DIR;
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + name + ".png";
    if (!kitmotif::WritePng(path, w, h, rgb))
        return "";
    std::printf("screenshot: %s\n", path.c_str());
    return path;
}

// The shown part of the field's value fits its column as the screen's font
// draws it.
void ExpectValueInsideItsColumn(QorFieldWindow* f) {
    ASSERT_NE(f->GetValueText(), nullptr);
    std::string value = f->GetValueText();
    const QorRect& r = f->GetValueRect();
    bool found = false;
    for (const std::string& t : kitdrv::ShownTexts(f->GetWindow())) {
        // The whole value, or its first characters and the cut mark.
        std::string part = t;
        if (part != value && !part.empty() && part.back() == QorTextWindow::kCutMark[0])
            part.pop_back();
        else if (part != value)
            continue;
        if (value.compare(0, part.size(), part) != 0)
            continue;
        found = true;
        EXPECT_LE(xvt_dwin_get_text_width(f->GetWindow(), t.c_str(), -1), r.right - r.left) << t;
    }
    EXPECT_TRUE(found) << value;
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

// The main window in the middle of the screen, as the program places it,
// connected and showing live values.
std::unique_ptr<BridgeWindow> OpenMainWindow(TestOwner& owner) {
    Serve(owner);
    auto w = std::make_unique<BridgeWindow>(&owner, QorRect{0, 0, 500, 500}, kittest::ScreenWin(), W_DOC,
                                            "Pelorin PLUS", 1031, 0x93, 0x8247b);
    if (w->Create() == NULL_WIN)
        return nullptr;
    int width = 77 * w->GetCharWidth(), height = 24 * w->GetLineHeight();
    int top = (static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT)) - height) / 2;
    int left = (static_cast<int>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH)) - width) / 2;
    w->Move(QorRect{top, left, top + height, left + width});
    w->Show();
    owner.Publish(207, "302");
    owner.Publish(7008, "upsbox");
    LiveValues(owner);
    return w;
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
        w->Move(QorRect{100, 100, 100 + 24 * l, 100 + 77 * c});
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

// Values longer than their fields are cut to their column: nothing runs
// over a label or the units.
TEST(BridgeWindowMotif, OverLongValuesStayInsideTheirFields) {
    RunApp([] {
        DefaultColourOwner owner;
        auto w = OpenMainWindow(owner);
        ASSERT_NE(w, nullptr);
        Publish(owner, {{12, "12345678901234567890"}, {1002, "45%%%%"}, {17, "1234567890.123"}});
        kitdrv::Advance(300);
        TransientStatusWindow* pane = w->GetTransientPane();
        for (QorFieldWindow* f : std::initializer_list<QorFieldWindow*>{
                 pane->GetUpsTemperatureField(), pane->GetHumidityField(), pane->GetLineMaximumField()})
            ExpectValueInsideItsColumn(f);
        EXPECT_FALSE(Shot(w->GetWindow(), "bridge-over-long-values").empty());
        xvt_vobj_destroy(w->GetWindow());
    });
}

// A model name of up to the 20 characters of its field shows whole in the
// screen's font, inside its field and its pane (before, the pane cut
// "Pelorin Sim 1400" to "Pelorin Sim 140" and half a glyph); a longer one
// ends in the cut mark.
TEST(BridgeWindowMotif, AModelNameOfTwentyCharactersShowsWhole) {
    RunApp([] {
        DefaultColourOwner owner;
        auto w = OpenMainWindow(owner);
        ASSERT_NE(w, nullptr);
        QorUpsModelField* model = w->GetServerPane()->GetModelField();
        const std::string mark = QorTextWindow::kCutMark;
        struct Case {
            const char* name;
            std::string shown;
        } cases[] = {
            {"Pelorin Sim 1400", "Pelorin Sim 1400    "},
            {"Pelorin Sim 1400 XLT", "Pelorin Sim 1400 XLT"},
            {"WWWWWWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWWWWWWW"},
            {"Pelorin Sim 1400 XLT Rack", "Pelorin Sim 1400 XL" + mark},
        };
        for (const Case& c : cases) {
            owner.values.text[78] = c.name;
            owner.Publish(207, "302");
            kitdrv::Advance(100);
            auto texts = kitdrv::ShownTexts(model->GetWindow());
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.shown), texts.end()) << c.name;
            const QorRect& v = model->GetValueRect();
            const QorRect& f = model->GetRect();
            const QorRect& pane = w->GetServerPane()->GetRect();
            EXPECT_LE(xvt_dwin_get_text_width(model->GetWindow(), c.shown.c_str(), -1), v.right - v.left) << c.name;
            EXPECT_LE(v.right, f.right - f.left) << c.name;
            EXPECT_LE(f.right, pane.right - pane.left) << c.name;
            if (c.shown.size() == 20 && c.shown.back() == ' ') {
                EXPECT_FALSE(Shot(w->GetWindow(), "bridge-model-name-whole").empty());
                // The room the model took cut nothing else: no text of the
                // window at its first size shows the cut mark.
                std::vector<WINDOW> all{w->GetWindow()};
                for (size_t i = 0; i < all.size(); ++i) {
                    for (WINDOW child : kitdrv::Children(all[i]))
                        all.push_back(child);
                    for (const std::string& t : kitdrv::ShownTexts(all[i]))
                        EXPECT_EQ(t.find(mark), std::string::npos) << t;
                }
            }
        }
        xvt_vobj_destroy(w->GetWindow());
    });
}

// A click on the main window leaves the open dialog above it; the picture
// shows the screen as a person sees it then.
TEST(BridgeWindowMotif, ADialogStaysOverTheMainWindowAfterAClickOnIt) {
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << "mwm did not start";
    xtest::ScreenUser user;
    ASSERT_TRUE(user.Ok()) << "no XTest";
    RunApp([&] {
        DefaultColourOwner owner;
        auto w = OpenMainWindow(owner);
        ASSERT_NE(w, nullptr);
        kitdrv::Advance(300);
        kittest::Recorder about;
        kittest::RunDialog(17, about, [&](WINDOW d) {
            Window main = xtest::ShellOf(w->GetWindow()), box = xtest::ShellOf(d);
            ASSERT_TRUE(main && box);
            ASSERT_TRUE(xtest::WaitFor([&] { return user.Viewable(box) && user.Over(box, main); }));
            // Near the main window's top left corner, away from the dialog.
            RCT outer;
            xvt_vobj_get_outer_rect(w->GetWindow(), &outer);
            user.Click(outer.left + 40, outer.top + 80);
            Window later = user.MapPlainWindow(1100, 900, 60, 40);
            ASSERT_TRUE(xtest::WaitFor([&] { return user.TopOf(later) != later && user.Viewable(later); }));
            kitdrv::Advance(100);
            EXPECT_TRUE(user.Over(box, main)) << "the dialog went under the main window";
            EXPECT_FALSE(ShotOfScreen(user, main, "main-window-clicked-under-a-dialog").empty());
            XDestroyWindow(user.Dpy(), later);
            XSync(user.Dpy(), False);
            xvt_vobj_destroy(d);
        });
        xvt_vobj_destroy(w->GetWindow());
    });
}
