#include "linewatchd/linewatchd.h"

#include "foundation/utils.h"
#include "linewatchd/controller.h"
#include "linewatchd/instance.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

Controller* C = nullptr;
const char* const PID_FILE = "linewatchd.pid";

namespace {
constexpr int kExitFailure = 255;
volatile sig_atomic_t stopRequested = 0;

int Refuse(const char* text) {
    fputs(text, stderr);
    fputs("Exiting.", stderr);
    return kExitFailure;
}

void Catch(int sig, const char* failure) {
    struct sigaction action {};
    action.sa_handler = temp_sig_func;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the blocking open that waits for carrier detect must
    // give way to a stop request.
    action.sa_flags = 0;
    if (sigaction(sig, &action, nullptr) != 0) perror(failure);
}
} // namespace

void temp_sig_func(int sig) {
    if (sig == SIGTERM || sig == SIGINT) stopRequested = 1;
    // A stop request that comes after the last look at it but before the
    // open that waits for carrier detect has begun would wait with that open
    // for carrier: once a stop is requested, a tick each second interrupts
    // whatever blocks, until the daemon has ended.
    if (stopRequested) alarm(1);
}

bool StopRequested() {
    return stopRequested != 0;
}

void ExitFunc() {
    if (C) C->Quit();
}

bool ReadShmKey(const char* text, key_t* key) {
    if (!text || !key) return false;
    const char* p = text;
    bool negative = *p == '-';
    if (negative) ++p;
    if (!*p) return false;
    unsigned long long value = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > UINT32_MAX) return false;
    }
    if (value == 0 || (negative && value > 0x80000000ULL)) return false;
    uint32_t bits =
        negative ? static_cast<uint32_t>(0x100000000ULL - value) : static_cast<uint32_t>(value);
    *key = static_cast<key_t>(static_cast<int32_t>(bits));
    return true;
}

int LinewatchdMain(int argc, char** argv) {
    if (argc < 2) return Refuse("Error: linewatchd requires a portname as an argument\n");
    if (argc < 3) return Refuse("Error: linewatchd requires a shared memory key as an argument\n");
    key_t key = 0;
    if (!ReadShmKey(argv[2], &key))
        return Refuse(
            "Error: linewatchd shared memory key must be a decimal number other than 0\n");

    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        fputs("Error spawining linewatchd child.  Quitting\n", stderr);
        return kExitFailure;
    }
    if (child > 0) return 0;

    if (!TakeInstance(LOCK_FILE, PID_FILE)) return kExitFailure;

    // The tick's handler first: a stop request arms it.
    Catch(SIGALRM, "Error: linewatchd signal error registering SIGALRM\n");
    Catch(SIGTERM, "Error: linewatchd signal error registering SIGTERM\n");
    Catch(SIGINT, "Error: linewatchd signal error registering SIGINT\n");
    if (atexit(ExitFunc) != 0) perror("linewatchd atexit error ");

    C = new Controller(argv[1], key);
    C->Start();
    // Only a stop request ends the probing: the exit hook removes the segment.
    return kExitFailure;
}
