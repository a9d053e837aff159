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

// The limit a failed shmget ran into, named with its setting, and whether
// other users' segments use it up: a limit that every user of the system
// draws on can be used up by any local user at will, but one that leaves no
// room even without them (the host's own kernel.shmmni or kernel.shmall of
// 0, or below the daemon's need) is of this host's own making. The figures
// are read afterwards and may have changed since: a limit they no longer
// show as reached is taken as used up by others.
struct LimitHit {
    std::string limit; // empty: none of the shared limits
    bool byOthers = false;
};

// Segments and pages in use by this daemon's user (made by it and owned by
// it); every other segment, and one that cannot be read, is another user's.
void CountOwnSegments(int highest, unsigned long page, unsigned long* ids, unsigned long* pages) {
    *ids = 0;
    *pages = 0;
    for (int index = 0; index <= highest; ++index) {
        struct shmid_ds ds;
        if (shmctl(index, SHM_STAT_ANY, &ds) < 0 && shmctl(index, SHM_STAT, &ds) < 0) continue;
        if (ds.shm_perm.cuid != geteuid() || ds.shm_perm.uid != geteuid()) continue;
        ++*ids;
        *pages += (ds.shm_segsz + page - 1) / page;
    }
}

LimitHit SharedLimitReached(int error) {
    if (error == ENFILE) return {"the system's limit on open files (fs.file-max)", true};
    if (error != ENOSPC) return {};
    struct shminfo limits {};
    struct shm_info usage {};
    int highest = -1;
    if (shmctl(0, IPC_INFO, reinterpret_cast<struct shmid_ds*>(&limits)) < 0 ||
        (highest = shmctl(0, SHM_INFO, reinterpret_cast<struct shmid_ds*>(&usage))) < 0)
        return {"the system's limits on shared memory segments or pages (kernel.shmmni, "
                "kernel.shmall)",
                true};
    unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
    unsigned long need = (kSegmentSize + page - 1) / page;
    unsigned long ownIds = 0, ownPages = 0;
    CountOwnSegments(highest, page, &ownIds, &ownPages);
    unsigned long usedIds = static_cast<unsigned long>(usage.used_ids);
    if (usedIds >= limits.shmmni)
        return {"the system's limit on shared memory segments (kernel.shmmni = " +
                    std::to_string(limits.shmmni) + ", " + std::to_string(usedIds) + " in use)",
                ownIds + 1 <= limits.shmmni};
    if (usage.shm_tot + need > limits.shmall)
        return {"the system's limit on shared memory pages (kernel.shmall = " +
                    std::to_string(limits.shmall) + ", " + std::to_string(usage.shm_tot) +
                    " in use)",
                ownPages + need <= limits.shmall};
    return {"the system's limits on shared memory segments or pages (kernel.shmmni, "
            "kernel.shmall)",
            true};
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
    LimitHit limit;
    if (shmId_ < 0) {
        ReportShmError();
        limit = SharedLimitReached(errno);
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
    if (!limit.limit.empty() && limit.byOthers) {
        // Stopping the host's services would be at that user's will.
        fprintf(stderr,
                "linewatchd unable to init shared memory: %s is used up, which any local user "
                "can do; the services are not stopped. Quitting.\n",
                limit.limit.c_str());
        Quit();
        exit(kExitFailure);
    }
    if (shmId_ < 0) {
        if (limit.limit.empty())
            fputs("linewatchd unable to init shared memory. Quitting.\n", stderr);
        else
            fprintf(stderr,
                    "linewatchd unable to init shared memory: %s leaves no room for its "
                    "segment even without other users' segments: a setting of this host's "
                    "to raise. Quitting.\n",
                    limit.limit.c_str());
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
