#include "comm/transport/fifoclient.h"

#include "comm/transport/fifonames.h"
#include "foundation/clock.h"
#include "foundation/errlogger.h"
#include "foundation/rlock.h"
#include "foundation/utils.h"

#include <unistd.h>

using namespace fifonames;

namespace {

// True once no other process holds a write lock on the file; false when it
// is still held after five one-second waits.
bool LockWentAway(RecordLock& lock) {
    for (int waits = 0; lock.IsWriteLock(0, SEEK_SET, 0) > 0; ++waits) {
        if (waits >= kLockTests) return false;
        ClockSleepMs(1000);
    }
    return true;
}

} // namespace

int FifoClientAttach(FifoClientChannels* out) {
    if (!out) return rc::NullArgument;
    std::string dir;
    PrepareTmpDirectory(&dir);
    RecordLock lock(kInitLock, 0);
    if (!LockWentAway(lock)) {
        LogErrorText("Unable to attach to Server", __FILE__, __LINE__, 0);
        return rc::NoProtocol;
    }
    long pid = static_cast<long>(::getpid());
    out->dataPath = ClientPipePath(dir, kDataClient, pid);
    out->alertPath = ClientPipePath(dir, kAlertClient, pid);
    // A Fifo never closes its own descriptor: listen pipes of an earlier
    // attach are closed here before they are replaced.
    if (out->dataListen) out->dataListen->Close();
    if (out->alertListen) out->alertListen->Close();
    out->dataListen = std::make_unique<Fifo>(PipePath(dir, kDataListen).c_str(), kPipeMode);
    out->alertListen = std::make_unique<Fifo>(PipePath(dir, kAlertListen).c_str(), kPipeMode);
    Fifo dataFifo(PipePath(dir, kDataFifo).c_str(), kPipeMode);
    Fifo alertFifo(PipePath(dir, kAlertFifo).c_str(), kPipeMode);
    Fifo dataClient(out->dataPath.c_str(), kPipeMode);
    Fifo alertClient(out->alertPath.c_str(), kPipeMode);
    out->data = std::make_unique<FifoPair>(dataClient, dataFifo);
    out->alert = std::make_unique<FifoPair>(alertClient, alertFifo);
    out->data->Initialize();
    out->alert->Initialize();
    return 0;
}

int FifoClientVerify(Stream* channel, int timeoutMs, const char* failText) {
    if (!channel) return rc::ConnectFailed;
    char buffer[kHandshakeSize];
    int length = sizeof buffer;
    if (channel->Read(buffer, &length, timeoutMs) != 0) return rc::ConnectFailed;
    if (strcmpi(TextOf(buffer, length).c_str(), kServerGreeting) != 0) {
        if (failText) LogErrorText(failText, __FILE__, __LINE__, 0);
        return rc::ConnectFailed;
    }
    return channel->Write(kClientGreeting) == 0 ? 0 : rc::ConnectFailed;
}

int FifoClientConnect(FifoClientChannels* ch, const std::function<int()>& whenVerified) {
    if (!ch || !ch->data || !ch->alert || !ch->dataListen || !ch->alertListen) return rc::NullArgument;
    RecordLock lock(kConnectLock, 0);
    if (!LockWentAway(lock)) {
        LogErrorText("Unable to make data and alert connections", __FILE__, __LINE__, 0);
        return rc::ConnectFailed;
    }
    // A pipe that does not open (a link or a plain file in its place) ends
    // the rendezvous here: nothing is announced for it.
    if (ch->data->Open() < 0 || ch->alert->Open() < 0 || ch->dataListen->Open() < 0) return rc::ConnectFailed;
    if (ch->dataListen->Write(ch->dataPath.c_str()) != 0) return rc::ConnectFailed;
    if (ch->alertListen->Open() < 0 || ch->alertListen->Write(ch->alertPath.c_str()) != 0) return rc::ConnectFailed;
    ClockSleepMs(1000);
    int dataResult = FifoClientVerify(ch->data.get(), kHandshakeTimeoutMs, "Client could not verify data connection");
    int alertResult = FifoClientVerify(ch->alert.get(), kHandshakeTimeoutMs, "Client could not verify alert connection");
    if (dataResult != 0 || alertResult != 0) return rc::ConnectFailed;
    return whenVerified ? whenVerified() : 0;
}
