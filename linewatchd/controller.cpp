#include "linewatchd/controller.h"

#include "foundation/utils.h"
#include "linewatchd/checklocal.h"
#include "linewatchd/linewatchd.h"
#include "linewatchd/stopsvc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {
constexpr size_t kSegmentSize = 2 * sizeof(int);
// The reader outside the system relies on these bits as they always were.
constexpr int kSegmentMode = 0;
constexpr long kProbeWaitMs = 700;
constexpr long kPortWaitMicroseconds = 60000;
constexpr int kMaxMisses = 2;
constexpr int kExitFailure = 255;

void ReportShmError() {
    int error = errno;
    perror("linewatchd shmget error ");
    fprintf(stderr, "errno = %d\n", error);
    errno = error;
}

// The limit a failed shmget ran into when it is one that every user of the
// system draws on, so that any local user can use it up at will; empty when
// the failure is of this host's own making. The figures are read afterwards
// and may have changed since: they only help the reader find the cause.
std::string SharedLimitUsedUp(int error) {
    if (error == ENFILE) return "the system's limit on open files (fs.file-max)";
    if (error != ENOSPC) return "";
    struct shminfo limits {};
    struct shm_info usage {};
    if (shmctl(0, IPC_INFO, reinterpret_cast<struct shmid_ds*>(&limits)) >= 0 &&
        shmctl(0, SHM_INFO, reinterpret_cast<struct shmid_ds*>(&usage)) >= 0) {
        if (static_cast<unsigned long>(usage.used_ids) >= limits.shmmni)
            return "the system's limit on shared memory segments (kernel.shmmni = " +
                   std::to_string(limits.shmmni) + ", " + std::to_string(usage.used_ids) +
                   " in use)";
        unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
        unsigned long ours = (kSegmentSize + page - 1) / page;
        if (usage.shm_tot + ours > limits.shmall)
            return "the system's limit on shared memory pages (kernel.shmall = " +
                   std::to_string(limits.shmall) + ", " + std::to_string(usage.shm_tot) +
                   " in use)";
    }
    return "the system's limits on shared memory segments or pages (kernel.shmmni, "
           "kernel.shmall)";
}
} // namespace

Controller::Controller(const char* port, key_t key) {
    portName_ = strdup(port);
    ups_ = new SimpleUps(0, kPortWaitMicroseconds);
    InitShm(key);
    // The first check only wakes the line up; the second one counts.
    checklocal(port);
    int loopBack = checklocal(port);
    if (StopRequested()) {
        Quit();
        exit(kExitFailure);
    }
    if (loopBack == 1) {
        OpenPortOrQuit(port, O_RDWR | O_NOCTTY | O_NONBLOCK);
        ups_->InitPort();
        ups_->ClosePort();
        words_[kWordSpare] = 0;
        return;
    }
    fprintf(stderr, "%s does not seem to be a modem control port. Qutting.\n", port);
    RunStopScript(STOP_SCRIPT, true);
    Quit();
    exit(kExitFailure);
}

Controller::~Controller() {
    Quit();
}

int Controller::InitShm(key_t key) {
    // Made exclusively, so a failed attach removes only a segment of ours.
    bool created = true;
    shmId_ = shmget(key, kSegmentSize, IPC_CREAT | IPC_EXCL | kSegmentMode);
    if (shmId_ < 0 && errno == EEXIST) {
        created = false;
        shmId_ = TakeOwnSegment(key);
    }
    std::string sharedLimit;
    if (shmId_ < 0) {
        ReportShmError();
        sharedLimit = SharedLimitUsedUp(errno);
    }
    printf("linewatchd shmid = %d\n", shmId_);
    fflush(stdout);
    void* at = reinterpret_cast<void*>(-1);
    if (shmId_ >= 0) {
        at = shmat(shmId_, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            ReportShmError();
            if (created) shmctl(shmId_, IPC_RMID, nullptr);
            shmId_ = -1;
        }
    }
    if (!sharedLimit.empty()) {
        // Stopping the host's services would be at that user's will.
        fprintf(stderr,
                "linewatchd unable to init shared memory: %s is used up, which any local user "
                "can do; the services are not stopped. Quitting.\n",
                sharedLimit.c_str());
        Quit();
        exit(kExitFailure);
    }
    if (shmId_ < 0) {
        fputs("linewatchd unable to init shared memory. Quitting.\n", stderr);
        RunStopScript(STOP_SCRIPT, false);
        Quit();
        exit(kExitFailure);
    }
    words_ = static_cast<volatile int*>(at);
    words_[kWordStatus] = kStatusStarting;
    words_[kWordSpare] = 0;
    return 0;
}

int Controller::TakeOwnSegment(key_t key) {
    // Any user may make a segment under the key first (it shows in ps): only
    // one this daemon's user made as the daemon makes it is used, so nobody
    // else can write or replace the status the reader trusts. Anything else
    // is left alone, and refusing it stops no services: that would be at
    // that user's will.
    int id = shmget(key, 0, 0);
    struct shmid_ds ds;
    if (id >= 0 && shmctl(id, IPC_STAT, &ds) == 0 && ds.shm_perm.cuid == geteuid() &&
        ds.shm_perm.uid == geteuid() && ds.shm_segsz == kSegmentSize &&
        (ds.shm_perm.mode & 0777) == kSegmentMode)
        return id;
    if (id >= 0 && shmctl(id, IPC_STAT, &ds) == 0)
        fprintf(stderr,
                "linewatchd: shared memory key %d is taken by a segment this daemon did not make "
                "(id %d, creator uid %u, owner uid %u, %zu bytes, mode %03o); remove it "
                "(ipcrm -m %d) or choose another key. Quitting.\n",
                static_cast<int>(key), id, static_cast<unsigned>(ds.shm_perm.cuid),
                static_cast<unsigned>(ds.shm_perm.uid), static_cast<size_t>(ds.shm_segsz),
                static_cast<unsigned>(ds.shm_perm.mode & 0777), id);
    else
        fprintf(stderr,
                "linewatchd: shared memory key %d is taken by a segment this daemon cannot "
                "inspect; remove it or choose another key. Quitting.\n",
                static_cast<int>(key));
    Quit();
    exit(kExitFailure);
}

void Controller::Start() {
    while (!StopRequested()) {
        if (words_[kWordStatus] == kStatusStarting) WaitForPowerFail();
        if (StopRequested()) break;
        words_[kWordStatus] = GetUpsStatus();
    }
}

void Controller::Quit() {
    free(portName_);
    portName_ = nullptr;
    delete ups_;
    ups_ = nullptr;
    if (words_) {
        shmdt(const_cast<int*>(words_));
        words_ = nullptr;
        if (shmctl(shmId_, IPC_RMID, nullptr) != 0) perror("shmctl IPC_RMID error ");
    }
}

void Controller::WaitForPowerFail() {
    if (ups_->GetPortState() == 0) ups_->ClosePort();
    // With CLOCAL off this open returns only once carrier detect is up.
    OpenPortOrQuit(portName_, O_RDWR | O_NOCTTY);
    ups_->ClosePort();
    OpenPortOrQuit(portName_, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ups_->InitPort();
}

void Controller::OpenPortOrQuit(const char* port, int flags) {
    if (ups_->OpenPort(port, flags) == 0) return;
    // The segment goes with the daemon on every way out.
    Quit();
    exit(kExitFailure);
}

int Controller::GetUpsStatus() {
    char echo[SimpleUps::kReadSize];
    int misses = 0;
    for (;;) {
        int w = ups_->WriteToPort("ABC");
        Wait(kProbeWaitMs);
        if (StopRequested()) return words_[kWordStatus];
        if (w < 0) return kStatusStarting;
        int r = ups_->ReadFromPort(echo);
        if (r == w) return kStatusOnLine;
        // A second probe at once: a line that answers it is given another round.
        w = ups_->WriteToPort("ABC");
        r = ups_->ReadFromPort(echo);
        if (r == w) continue;
        if (misses >= kMaxMisses) return kStatusFailed;
        ++misses;
    }
}
