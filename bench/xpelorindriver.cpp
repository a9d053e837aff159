// xpelorindriver: xpelorin itself (the same application, task window and
// main window on the Motif backend) with the kit's test driver watching it,
// for the main job and the measurements.
//   xpelorindriver <screenshot dir> [<poll seconds> [<password>]]
// It waits until the main window shows the UPS output voltage read from
// the server (the first live values) and prints "first-values <ms since
// exec>". With poll seconds (a measurement) it then keeps polling that long
// and ends; it takes no screenshot then, since the image it reads from the
// X server would count in the process's peak memory. Without, it writes
// "<dir>/connected.png", prints "screenshot <path>", waits up to 30 s for
// the status flags to show the UPS on battery (the caller scripts the
// server), writes "<dir>/on-battery.png", prints its path and ends. The
// exit status is 0 when everything was seen, 1 otherwise. With a password
// (UseTCP = YES), the server chooser takes the first server found and the
// password request gets the password.
#include "client/app/clientapp.h"
#include "client/app/frontend.h"
#include "client/app/mainwindowlink.h"
#include "kit/kitdriver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// The first line of a /proc file. Plain stdio: a stream would bring in the
// locale machinery, whose memory would count as the program's.
std::string ProcLine(const char* path) {
    char line[1024] = "";
    if (FILE* f = std::fopen(path, "r")) {
        if (!std::fgets(line, sizeof line, f)) line[0] = '\0';
        std::fclose(f);
    }
    return line;
}

// Milliseconds since this process was started (its exec).
long SinceExecMs() {
    std::string text = ProcLine("/proc/self/stat");
    size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Field 22 (starttime) counts from field 3, which follows the ')'.
    const char* p = text.c_str() + close + 2;
    for (int field = 3; field < 22 && *p; ++p)
        if (*p == ' ') ++field;
    double start = std::strtod(p, nullptr) / sysconf(_SC_CLK_TCK);
    double now = std::strtod(ProcLine("/proc/uptime").c_str(), nullptr);
    return static_cast<long>((now - start) * 1000);
}

void CollectTexts(WINDOW win, std::string& all) {
    for (const std::string& t : kitdrv::ShownTexts(win)) all += t + "\n";
    for (WINDOW child : kitdrv::Children(win)) CollectTexts(child, all);
}

WINDOW MainKit() {
    FrontEnd* fe = FrontEnd::Instance();
    return fe ? MainWindowKit(fe->GetMainWindow()) : NULL_WIN;
}

// Lets the program run until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, long ms) {
    for (long waited = 0; waited <= ms; waited += 100) {
        if (condition()) return true;
        kitdrv::Advance(100);
    }
    return condition();
}

std::string gOutput;

// Connected, and the UPS output voltage the server reports is painted.
bool FirstValues() {
    FrontEnd* fe = FrontEnd::Instance();
    if (!fe || !fe->IsConnected()) return false;
    if (gOutput.empty()) {
        char value[32] = "";
        if (fe->Get(17, value, sizeof value) != 0 || !value[0]) return false;
        gOutput = value;
    }
    std::string all;
    CollectTexts(MainKit(), all);
    return all.find(gOutput) != std::string::npos;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xpelorindriver <screenshot dir> [<poll seconds>]\n");
        return 2;
    }
    std::string dir = argv[1];
    long pollSeconds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : -1;
    int status = 1;

    kitdrv::Reset();
    if (argc > 3) {
        std::string password = argv[3];
        kitdrv::OnDialog(7, [](WINDOW dlg) {
            kitdrv::ListClick(xvt_win_get_ctl(dlg, 3), 0);
            kitdrv::Click(xvt_win_get_ctl(dlg, 1));
        });
        kitdrv::OnDialog(20, [password](WINDOW dlg) {
            kitdrv::Type(xvt_win_get_ctl(dlg, 3), password.c_str());
            kitdrv::Click(xvt_win_get_ctl(dlg, 1));
        });
    }
    kitdrv::AddStep([&] {
        if (!WaitFor(FirstValues, 30000)) {
            std::printf("no values within 30 s\n");
            std::fflush(stdout);
            return;
        }
        std::printf("first-values %ld\n", SinceExecMs());
        std::fflush(stdout);
        if (pollSeconds >= 0) {
            kitdrv::Advance(pollSeconds * 1000);
            status = 0;
            return;
        }
        kitdrv::Advance(500);
        std::string path = dir + "/connected.png";
        if (kitdrv::Screenshot(MainKit(), path)) std::printf("screenshot %s\n", path.c_str());
        std::fflush(stdout);
        bool onBattery = WaitFor([] {
            FrontEnd* fe = FrontEnd::Instance();
            return fe && (fe->GetStatusBits() & 0x1);
        }, 30000);
        if (!onBattery) {
            std::printf("the UPS did not go on battery within 30 s\n");
            std::fflush(stdout);
            return;
        }
        kitdrv::Advance(1500);
        path = dir + "/on-battery.png";
        if (kitdrv::Screenshot(MainKit(), path)) {
            std::printf("screenshot %s\n", path.c_str());
            status = 0;
        }
        std::fflush(stdout);
    });
    char* args[] = {argv[0], nullptr};
    BaseClientApplication* app = new ClientApplication();
    app->Init(1, args);
    return status;
}
