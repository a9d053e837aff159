#include "comm/server/fifolistener.h"

#include "comm/transport/fifonames.h"
#include "comm/transport/fifopair.h"
#include "foundation/errlogger.h"
#include "foundation/list.h"
#include "comm/transport/fifolock.h"
#include "foundation/utils.h"

#include <cstring>
#include <unistd.h>

using namespace fifonames;

FifoListener::FifoListener() {
    dataPath_[0] = alertPath_[0] = '\0';
    RendezvousLock lock(kInitLock);
    lock.Hold();
    PrepareTmpDirectory(&dir_);
    dataListen_ = std::make_unique<Fifo>(PipePath(dir_, kDataListen).c_str(), kPipeMode);
    alertListen_ = std::make_unique<Fifo>(PipePath(dir_, kAlertListen).c_str(), kPipeMode);
    if (dataListen_->Open() < 0 || alertListen_->Open() < 0) status_ = rc::OpenFailed;
    CopyString(dataPath_, sizeof dataPath_, PipePath(dir_, kDataFifo).c_str());
    CopyString(alertPath_, sizeof alertPath_, PipePath(dir_, kAlertFifo).c_str());
    lock.Release();
}

// A Fifo never closes its descriptor itself (copies may share it), so the
// listen pipes this listener opened are closed here.
FifoListener::~FifoListener() {
    if (dataListen_) dataListen_->Close();
    if (alertListen_) alertListen_->Close();
}

int FifoListener::GetHostName(char* buffer, size_t size) { return GetShortHostName(buffer, size); }

int FifoListener::GetFd() { return dataListen_->GetFd(); }

long FifoListener::ClientPid(const std::string& path, const char* name) const {
    std::string prefix = dir_ + "/" + name + ".";
    if (dir_.empty() || path.size() <= prefix.size() || path.size() >= Fifo::PathSize) return -1;
    if (path.compare(0, prefix.size(), prefix) != 0) return -1;
    std::string digits = path.substr(prefix.size());
    if (digits.size() > 9 || digits[0] == '0') return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    return std::stol(digits);
}

std::string FifoListener::ReadAnnounced(Fifo* listen) {
    char buffer[kHandshakeSize];
    int length = sizeof buffer;
    if (listen->Read(buffer, &length, kListenTimeoutMs) != 0) return std::string();
    return TextOf(buffer, length);
}

List* FifoListener::Accept() {
    // Each turn of the owner's loop comes through here: counts whose period
    // is over are told now, not with the next refusal.
    log_.TellDue();
    std::string dataClient = ReadAnnounced(dataListen_.get());
    if (dataClient.empty()) return nullptr;
    std::string alertClient = ReadAnnounced(alertListen_.get());
    if (alertClient.empty()) return nullptr;
    // Only this server's own client pipes, both of one client: anything else
    // could make the server open and write to a file of someone else's.
    long pid = ClientPid(dataClient, kDataClient);
    if (pid < 0 || ClientPid(alertClient, kAlertClient) != pid) {
        log_.Note("paths", "Server: refused client pipe paths");
        return nullptr;
    }

    RendezvousLock lock(kConnectLock);
    lock.Hold();
    PrepareTmpDirectory(nullptr);
    auto data = std::make_unique<FifoPair>(Fifo(dataPath_, kPipeMode), Fifo(dataClient.c_str(), kPipeMode));
    auto alert = std::make_unique<FifoPair>(Fifo(alertPath_, kPipeMode), Fifo(alertClient.c_str(), kPipeMode));
    int opened = data->Open() >= 0 && alert->Open() >= 0;
    lock.Release();
    if (!opened) {
        log_.Note("no open", "Server: unable to open client pipes");
        return nullptr;
    }

    int dataResult = VerifyConnection(data.get());
    int alertResult = VerifyConnection(alert.get());
    if (alertResult != 0) {
        log_.Note("alert unverified", "Server: unable to verify alertConnection");
        return nullptr;
    }
    if (dataResult != 0) {
        log_.Note("data unverified", "Server: Unable to verify dataConnection");
        return nullptr;
    }
    // The open descriptors stay valid; the names are no longer needed.
    ::unlink(dataClient.c_str());
    ::unlink(alertClient.c_str());
    List* channels = new List;
    channels->Append(data.release());
    channels->Append(alert.release());
    return channels;
}

int FifoListener::VerifyConnection(Stream* pair) {
    if (!pair || pair->Write(kServerGreeting) != 0) return rc::ConnectFailed;
    // The answer is read as soon as it comes, within the client's own limit,
    // rather than after a fixed pause that would push the alert greeting to
    // the very end of the client's wait.
    char buffer[kHandshakeSize];
    int length = sizeof buffer;
    if (pair->Read(buffer, &length, kHandshakeTimeoutMs) != 0) return rc::ConnectFailed;
    return strcmpi(TextOf(buffer, length).c_str(), kClientGreeting) == 0 ? 0 : rc::ConnectFailed;
}
