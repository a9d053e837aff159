#include "comm/transport/fifoclient.h"

#include "comm/transport/fifoacl.h"
#include "comm/transport/fifoleftovers.h"
#include "comm/transport/fifolock.h"
#include "comm/transport/fifonames.h"
#include "foundation/clock.h"
#include "foundation/errlogger.h"
#include "foundation/utils.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fifonames;

namespace {

// True once no other process holds a write lock on the file; false when it
// is still held after five one-second waits. A lock file that is not this
// user's own is not waited on.
bool LockWentAway(const RendezvousLock& lock) {
    for (int waits = 0; lock.HeldBy() > 0; ++waits) {
        if (waits >= kLockTests) return false;
        ClockSleepMs(1000);
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// Makes the client's own pipe exclusively and opens it into fifo. The pipe
// directory may be shared: a name someone else took is never used.
int MakeOwnPipe(const std::string& path, Fifo* fifo) {
    mode_t own = S_IRUSR | S_IWUSR;
    if (::mkfifo(path.c_str(), own) != 0) {
        int error = errno;
        struct stat st;
        // Left by an earlier try of this process id: made again.
        bool stale = error == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) &&
                     st.st_uid == ::geteuid() && ::unlink(path.c_str()) == 0;
        if (!stale || ::mkfifo(path.c_str(), own) != 0) {
            std::string text =
                error == EEXIST
                    ? "Client pipe " + path +
                          " is taken by a file that is not this client's pipe: "
                          "refused. Others share the pipe directory " +
                          DirectoryOf(path) + "; set TMPDIR to a directory of your own"
                    : "Client pipe " + path + ": mkfifo failure " + std::strerror(error);
            LogErrorText(text.c_str(), __FILE__, __LINE__, 0);
            return rc::OpenFailed;
        }
    }
    fifo->Create(path.c_str(), own);
    int fd = fifo->Open();
    struct stat opened;
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode) ||
        opened.st_uid != ::geteuid() || (opened.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        LogErrorText(("Client pipe " + path + " is not this client's own pipe: refused").c_str(),
                     __FILE__, __LINE__, 0);
        fifo->Close();
        return rc::OpenFailed;
    }
    return 0;
}

// The server's user may open the client's pipes, and nobody else: a server
// of this user or root needs nothing more; any other needs an ACL entry.
int LetServerIn(FifoClientChannels* ch) {
    struct stat server;
    if (::fstat(ch->dataListen->GetFd(), &server) != 0) return rc::ConnectFailed;
    if (server.st_uid == ::geteuid() || server.st_uid == 0) return 0;
    int error = GrantPipeUser(ch->data->GetReadFifo()->GetFd(), server.st_uid);
    if (error == 0) error = GrantPipeUser(ch->alert->GetReadFifo()->GetFd(), server.st_uid);
    if (error == 0) return 0;
    std::string text =
        "The pipe directory " + DirectoryOf(ch->dataPath) +
        " cannot keep this client's pipes to it and the server's user (uid " +
        std::to_string(server.st_uid) + "): " + std::strerror(error) +
        ". Refused; set TMPDIR to a directory of your own and run the server as yourself or root";
    LogErrorText(text.c_str(), __FILE__, __LINE__, 0);
    return rc::ConnectFailed;
}

// Writes an announcement into a listen pipe, waiting up to timeoutMs for
// room: anyone may keep a listen pipe full, and the server empties it often.
int Announce(Fifo* listen, const std::string& path, int timeoutMs) {
    long long deadline = ClockNowMs() + timeoutMs;
    int error = EAGAIN;
    while (error == EAGAIN) {
        struct pollfd room = {listen->GetFd(), POLLOUT, 0};
        long left = static_cast<long>(deadline - ClockNowMs());
        if (ClockPoll(&room, 1, left > 0 ? left : 0) > 0) {
            // A full pipe whose reader has gone reports an error, not room:
            // no server is there to empty it.
            if (!(room.revents & POLLOUT)) {
                error = EPIPE;
                break;
            }
            error = listen->TryWrite(path.c_str());
            if (error == 0) return 0;
        }
        if (ClockNowMs() >= deadline) break;
    }
    errno = error;
    LogErrorText("fifo write failure", __FILE__, __LINE__, 1);
    return rc::WriteFailed;
}

} // namespace

int FifoClientAttach(FifoClientChannels* out) {
    if (!out) return rc::NullArgument;
    std::string dir;
    PrepareTmpDirectory(&dir);
    RendezvousLock lock(kInitLock);
    if (!LockWentAway(lock)) {
        LogErrorText("Unable to attach to Server", __FILE__, __LINE__, 0);
        return rc::NoProtocol;
    }
    // Pipes this user's clients left when they went away in their
    // handshake would stay for good: swept before ours are made. Nothing
    // found there can fail this attach.
    (void)fifoleftovers::RemoveLeftoverClientPipes(dir);
    long pid = static_cast<long>(::getpid());
    out->dataPath = ClientPipePath(dir, kDataClient, pid);
    out->alertPath = ClientPipePath(dir, kAlertClient, pid);
    // A Fifo never closes its own descriptor: listen pipes of an earlier
    // attach are closed here before they are replaced.
    if (out->dataListen) out->dataListen->Close();
    if (out->alertListen) out->alertListen->Close();
    // The server's pipes are only written here; the server may keep their
    // reading to itself.
    out->dataListen = std::make_unique<Fifo>(PipePath(dir, kDataListen).c_str(), kPipeMode);
    out->alertListen = std::make_unique<Fifo>(PipePath(dir, kAlertListen).c_str(), kPipeMode);
    Fifo dataFifo(PipePath(dir, kDataFifo).c_str(), kPipeMode);
    Fifo alertFifo(PipePath(dir, kAlertFifo).c_str(), kPipeMode);
    for (Fifo* f : {out->dataListen.get(), out->alertListen.get(), &dataFifo, &alertFifo})
        f->SetWriteEnd();
    // Pipes of an earlier attach are closed before their names are made
    // again.
    out->data.reset();
    out->alert.reset();
    Fifo dataClient, alertClient;
    int made = MakeOwnPipe(out->dataPath, &dataClient);
    if (made == 0) made = MakeOwnPipe(out->alertPath, &alertClient);
    if (made != 0) {
        dataClient.Close();
        return made;
    }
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
    // The server's pipe is opened only now: the server makes it for this
    // client before it greets, so nobody else can have opened it first.
    if (channel->Open() < 0) return rc::ConnectFailed;
    return channel->Write(kClientGreeting) == 0 ? 0 : rc::ConnectFailed;
}

int FifoClientConnect(FifoClientChannels* ch, const std::function<int()>& whenVerified) {
    if (!ch || !ch->data || !ch->alert || !ch->dataListen || !ch->alertListen) return rc::NullArgument;
    RendezvousLock lock(kConnectLock);
    if (!LockWentAway(lock)) {
        LogErrorText("Unable to make data and alert connections", __FILE__, __LINE__, 0);
        return rc::ConnectFailed;
    }
    // A pipe that does not open (a link or a plain file in its place) ends
    // the rendezvous here: nothing is announced for it. The server's pipes
    // of the two channels are opened once greeted.
    if (ch->data->GetReadFifo()->Open() < 0 || ch->alert->GetReadFifo()->Open() < 0 ||
        ch->dataListen->Open() < 0)
        return rc::ConnectFailed;
    if (LetServerIn(ch) != 0) return rc::ConnectFailed;
    if (Announce(ch->dataListen.get(), ch->dataPath, kListenTimeoutMs) != 0)
        return rc::ConnectFailed;
    if (ch->alertListen->Open() < 0 ||
        Announce(ch->alertListen.get(), ch->alertPath, kListenTimeoutMs) != 0)
        return rc::ConnectFailed;
    ClockSleepMs(1000);
    int dataResult = FifoClientVerify(ch->data.get(), kHandshakeTimeoutMs, "Client could not verify data connection");
    int alertResult = FifoClientVerify(ch->alert.get(), kHandshakeTimeoutMs, "Client could not verify alert connection");
    // The handshake is over: the pipes stay open, their names would only
    // stand in the way of a later process of this id (of any user), and a
    // server of another user cannot remove them from a sticky directory.
    ::unlink(ch->dataPath.c_str());
    ::unlink(ch->alertPath.c_str());
    if (dataResult != 0 || alertResult != 0) return rc::ConnectFailed;
    return whenVerified ? whenVerified() : 0;
}
