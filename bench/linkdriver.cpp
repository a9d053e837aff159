// linkdriver: a client link polling a running stand-in server for a given
// time, driven as the GUI drives it (one scheduler pass per 1000 ms tick),
// so its CPU time and peak memory can be measured with /usr/bin/time -v.
//   linkdriver [--show] <seconds> <password>
// With --show every polled code is watched (not only the first 30) and
// every value received is printed as it arrives.
// The settings come from "$PELORN/pelorin.ini" (UseTCP selects the
// transport); the server is found by discovery (TCP) or on this host.
#include "comm/link/unixclientcontroller.h"
#include "foundation/clock.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/mainapp.h"
#include "foundation/procmgr.h"
#include "foundation/timermgr.h"
#include "comm/protocols/gcip.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class Counter : public UpdateObj {
public:
    long events = 0;
    bool show = false;
    int Update(Event* e) override {
        ++events;
        if (show) {
            std::printf("  %5d = %s\n", e->GetCode(), e->GetValue() ? e->GetValue() : "");
            std::fflush(stdout);
        }
        return 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    bool show = argc > 1 && std::string(argv[1]) == "--show";
    if (show) {
        --argc;
        ++argv;
    }
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const char* password = argc > 2 ? argv[2] : "";
    IniConfigManager config((MainApplication::ProductDirectory() + "/pelorin.ini").c_str());
    ErrorLogger logger;
    ProcessManager pm(ProcessManager::OnePass);
    gProcessManager = &pm;
    auto timers = std::make_unique<UnixTimerManager>(nullptr);
    auto controller = std::make_unique<UnixClientCommController>(nullptr);

    Counter counter;
    counter.show = show;
    GcipProtocol gcip;
    int codes = 0;
    for (int code = 0; code < GcipProtocol::kTableSize && (show || codes < 30); ++code)
        if (gcip.IsPollable(code)) {
            controller->Register(code, &counter);
            ++codes;
        }

    char host[128] = "";
    GetShortHostName(host, sizeof host);
    controller->Set(ClientCommController::kLoginPassword, password);
    int result = -1;
    for (int attempt = 0; attempt < 10 && result != 0; ++attempt) {
        // Discovery may need a cycle or two to see the server.
        result = controller->OpenConnection(host, 0);
        if (result != 0) {
            pm.Run();
            ClockSleepMs(1000);
        }
    }
    if (result != 0) {
        std::fprintf(stderr, "linkdriver: open failed: %d\n", result);
        return 1;
    }
    controller->StartPolling();
    long long end = ClockNowMs() + seconds * 1000LL;
    while (ClockNowMs() < end) {
        pm.Run();
        ClockSleepMs(1000);
    }
    std::printf("codes %d events %ld connected %d\n", codes, counter.events, controller->GetDevice() != nullptr);
    controller.reset();
    timers.reset();
    gProcessManager = nullptr;
    return 0;
}
