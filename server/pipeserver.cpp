#include "server/pipeserver.h"

#include "comm/transport/fifonames.h"
#include "foundation/cdefine.h"
#include "foundation/clock.h"
#include "foundation/errlogger.h"
#include "foundation/rlock.h"
#include "foundation/utils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace fifonames;

namespace {

const int kOpenFlags = O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
// A client's pipes are only written here. Opened for writing alone, a pipe
// whose reader has gone reports an error to poll() and to write(): that is
// how a client that has gone away is seen.
const int kClientOpenFlags = O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
// Where the next request pipe is made before it takes the name "d_fifo".
const char* kNextDataFifo = "d_fifo.next";

void Log(const std::string& text, int withError = 0) {
    LogErrorText(text.c_str(), __FILE__, __LINE__, withError);
}

} // namespace

PipeServer::Fd& PipeServer::Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int PipeServer::Fd::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void PipeServer::Fd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

PipeServer::PipeServer(Handler handler, size_t maxClients)
    : handler_(std::move(handler)), maxClients_(maxClients) {
    // Clients wait while this lock is held, so none attaches to pipes that
    // are being made afresh.
    RecordLock lock(kInitLock, 0);
    if (!lock.IsOpen()) {
        Fail(std::string("Server: cannot make the lock file ") + kInitLock + ":", 1);
        status_ = rc::OpenFailed;
        return;
    }
    lock.Write_Lock(0, SEEK_SET, 0);
    status_ = CheckDirectory();
    if (status_ == 0) {
        dataListen_ = Fd(MakeOwnPipe(PipePath(dir_, kDataListen)));
        alertListen_ = Fd(MakeOwnPipe(PipePath(dir_, kAlertListen)));
        dataFifo_ = Fd(MakeOwnPipe(PipePath(dir_, kDataFifo)));
        alertFifo_ = Fd(MakeOwnPipe(PipePath(dir_, kAlertFifo)));
        if (!dataListen_.IsOpen() || !alertListen_.IsOpen() || !dataFifo_.IsOpen() ||
            !alertFifo_.IsOpen())
            status_ = rc::OpenFailed;
    }
    lock.UnLock(0, SEEK_SET, 0);
    if (status_ != 0) Log("Server: pipe clients cannot be served");
}

PipeServer::~PipeServer() = default;

int PipeServer::CheckDirectory() {
    errno = 0;
    int prepared = PrepareTmpDirectory(&dir_);
    int madeError = errno; // why a missing directory could not be made
    if (prepared != 0 || dir_.empty()) {
        Fail("Server: no pipe directory");
        return rc::OpenFailed;
    }
    struct stat st;
    if (::stat(dir_.c_str(), &st) != 0) {
        if (errno == ENOENT && madeError != 0) errno = madeError;
        Fail("Server: pipe directory " + dir_ + " cannot be used:", 1);
        return rc::OpenFailed;
    }
    if (!S_ISDIR(st.st_mode)) {
        Fail("Server: pipe directory " + dir_ + " is not a directory");
        return rc::OpenFailed;
    }
    // Whoever may write the directory may replace the server's pipes,
    // unless the sticky bit keeps each user to their own names.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
        Fail("Server: pipe directory " + dir_ + " is writable by others and not sticky: refused");
        return rc::OpenFailed;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        Fail("Server: pipe directory " + dir_ + " belongs to another user: refused");
        return rc::OpenFailed;
    }
    return 0;
}

int PipeServer::MakeOwnPipe(const std::string& path) {
    if (path.size() >= 80) {
        Fail("Server: pipe path too long: " + path);
        return -1;
    }
    // Whatever stands at the name (a pipe of an earlier run, a link, a file
    // someone planted) goes: the server opens only a pipe it made itself.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && ::unlink(path.c_str()) != 0) {
        Fail("Server: cannot remove " + path + " to make the server's own pipe:", 1);
        return -1;
    }
    if (::mkfifo(path.c_str(), 0600) != 0) {
        Fail("Server: mkfifo failure " + path + ":", 1);
        return -1;
    }
    struct stat made;
    if (::lstat(path.c_str(), &made) != 0) {
        Fail("Server: pipe vanished " + path);
        return -1;
    }
    int fd = ::open(path.c_str(), kOpenFlags);
    if (fd < 0) {
        Fail("Server: fifo open failure " + path + ":", 1);
        return -1;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode) || opened.st_dev != made.st_dev ||
        opened.st_ino != made.st_ino || opened.st_uid != ::geteuid()) {
        Fail("Server: " + path + " was replaced while it was made");
        ::close(fd);
        return -1;
    }
    // Made 0600 so nobody could open it before this check; clients of any
    // user the directory admits may use it.
    if (::fchmod(fd, kPipeMode) != 0) Log("Server: fifo chmod failure " + path + ":", 1);
    return fd;
}

void PipeServer::Fail(const std::string& text, int withError) {
    if (failure_.empty()) {
        // Said after the program's name, where "Server: " adds nothing.
        const std::string prefix = "Server: ";
        failure_ = text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
        if (withError) failure_ += std::string(" ") + std::strerror(errno);
    }
    Log(text, withError);
}

int PipeServer::TakeDataFifo() {
    std::string next = PipePath(dir_, kNextDataFifo);
    Fd fresh(MakeOwnPipe(next));
    if (!fresh.IsOpen()) return -1;
    // One step: a client never finds the name missing (it would make a
    // pipe of its own there that nobody reads).
    if (::rename(next.c_str(), PipePath(dir_, kDataFifo).c_str()) != 0) {
        Log("Server: unable to renew " + PipePath(dir_, kDataFifo) + ":", 1);
        ::unlink(next.c_str());
        return -1;
    }
    Fd taken = std::move(dataFifo_);
    dataFifo_ = std::move(fresh);
    return taken.Release();
}

long PipeServer::ClientPid(const std::string& path, const char* name) const {
    std::string prefix = dir_ + "/" + name + ".";
    if (path.size() <= prefix.size() || path.size() >= 80 ||
        path.compare(0, prefix.size(), prefix) != 0)
        return -1;
    std::string digits = path.substr(prefix.size());
    if (digits.size() > 9 || digits[0] == '0') return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    return std::stol(digits);
}

int PipeServer::OpenClientPipe(const std::string& path, unsigned* uid) {
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0 || !S_ISFIFO(named.st_mode)) {
        Log("Server: refused client pipe " + path + ": not a pipe");
        return -1;
    }
    // No O_CREAT: a pipe that is gone is not made into a file here. A pipe
    // that nobody reads (its client has gone) does not open.
    int fd = ::open(path.c_str(), kClientOpenFlags);
    if (fd < 0) {
        Log("Server: unable to open client pipe " + path + ":", 1);
        return -1;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        Log("Server: refused client pipe " + path + ": replaced while opened");
        ::close(fd);
        return -1;
    }
    *uid = opened.st_uid;
    return fd;
}

void PipeServer::AddPollFds(std::vector<struct pollfd>* fds) {
    polled_.clear();
    auto add = [&](int fd, short events) {
        if (fd < 0) return;
        fds->push_back(pollfd{fd, events, 0});
        polled_.push_back(fd);
    };
    add(alertFifo_.Get(), POLLIN);
    add(dataListen_.Get(), POLLIN);
    add(alertListen_.Get(), POLLIN);
    add(pending_.request.Get(), POLLIN);
    for (const Peer& c : clients_) {
        add(c.request.Get(), POLLIN);
        // Nothing asked: poll() still reports a pipe whose reader is gone.
        add(c.data.Get(), 0);
        add(c.alert.Get(), 0);
    }
}

bool PipeServer::ReadInto(int fd, std::string* buffer) {
    if (fd < 0) return false;
    char chunk[1024];
    bool got = false;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got = true;
        buffer->append(chunk, static_cast<size_t>(n));
        // A writer that never ends its text gets no room beyond this.
        if (buffer->size() > kReadSize && buffer->find('\0') == std::string::npos) buffer->clear();
        if (buffer->size() > 4 * kReadSize) break; // the rest on the next turn
    }
    return got;
}

bool PipeServer::TakeText(std::string* buffer, std::string* text) {
    size_t nul = buffer->find('\0');
    if (nul == std::string::npos) return false;
    text->assign(*buffer, 0, nul);
    buffer->erase(0, nul + 1);
    return true;
}

std::vector<std::string> PipeServer::TakeTexts(std::string* buffer) {
    std::vector<std::string> texts;
    std::string text;
    while (TakeText(buffer, &text))
        texts.push_back(text);
    return texts;
}

void PipeServer::TakeAnnouncements(std::string* buffer, bool alert) {
    long long now = ClockNowMs();
    for (const std::string& path : TakeTexts(buffer)) {
        if (path.empty()) continue;
        long pid = ClientPid(path, alert ? kAlertClient : kDataClient);
        if (pid < 0) {
            // Only this server's own client pipes: anything else could make
            // the server open and write to a file of someone else's.
            Log("Server: refused client pipe paths");
            continue;
        }
        if (announced_.size() >= kMaxAnnounced && !announced_.count(pid)) {
            auto oldest = announced_.begin();
            for (auto it = announced_.begin(); it != announced_.end(); ++it)
                if (it->second.at < oldest->second.at) oldest = it;
            announced_.erase(oldest);
        }
        Announced& a = announced_[pid];
        (alert ? a.alertPath : a.dataPath) = path;
        if (a.at == 0) a.at = now;
        if (!alert)
            a.fifo = lastGivenAt_ >= 0 && now - lastGivenAt_ < kSamePipeMs ? -1 : fifoNumber_;
    }
}

void PipeServer::StartHandshake() {
    // One at a time: the alert answers of every client share "a_fifo".
    if (pending_.Active()) return;
    for (auto it = announced_.begin(); it != announced_.end();) {
        long pid = it->first;
        Announced& a = it->second;
        if (a.dataPath.empty() || a.alertPath.empty()) {
            ++it;
            continue;
        }
        Announced taken = std::move(a);
        it = announced_.erase(it);
        if (taken.fifo != fifoNumber_) {
            // It may hold the pipe given to a client greeted since: not
            // greeted, it fails its rendezvous and announces again on a
            // pipe of its own.
            Log("Server: pipe client " + std::to_string(pid) +
                " announced beside another on the same request pipe: not greeted");
            continue;
        }
        if (clients_.size() >= maxClients_) {
            Log("Server: pipe client " + std::to_string(pid) +
                " refused: " + std::to_string(clients_.size()) + " pipe clients attached already");
            continue;
        }
        Peer p;
        p.pid = pid;
        p.dataPath = taken.dataPath;
        p.alertPath = taken.alertPath;
        unsigned alertUid = 0;
        p.data = Fd(OpenClientPipe(taken.dataPath, &p.uid));
        if (p.data.IsOpen()) p.alert = Fd(OpenClientPipe(taken.alertPath, &alertUid));
        if (!p.alert.IsOpen()) continue;
        if (alertUid != p.uid) {
            Log("Server: refused client pipes of two owners");
            continue;
        }
        p.request = Fd(TakeDataFifo());
        if (!p.request.IsOpen()) continue;
        ++fifoNumber_;
        lastGivenAt_ = ClockNowMs();
        // What stands in the request pipe before the greeting was written by
        // someone else than this client: dropped.
        std::string before;
        ReadInto(p.request.Get(), &before);
        // Both greetings go out at once; the answers come as the client
        // reads them.
        if (!WriteText(p.data.Get(), kServerGreeting) || !WriteText(p.alert.Get(), kServerGreeting))
            continue;
        p.deadline = ClockNowMs() + kHandshakeMs;
        pending_ = std::move(p);
        return;
    }
}

bool PipeServer::WriteText(int fd, const char* text) {
    if (fd < 0) return false;
    size_t size = std::strlen(text) + 1;
    ssize_t n;
    do {
        n = ::write(fd, text, size);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(size);
}

void PipeServer::ServeAlertAnswers() {
    for (const std::string& text : TakeTexts(&alertIn_))
        if (pending_.Active() && !pending_.alertOk &&
            strcasecmp(text.c_str(), kClientGreeting) == 0)
            pending_.alertOk = true;
    // Anything else on the alert pipe is not for the server: dropped.
}

void PipeServer::ServePending() {
    std::string text;
    // What follows the answer is the client's first requests: they wait
    // until it is attached.
    while (pending_.Active() && !pending_.dataOk && TakeText(&pending_.requestIn, &text))
        if (strcasecmp(text.c_str(), kClientGreeting) == 0) pending_.dataOk = true;
}

bool PipeServer::ServeClient(Peer& client) {
    std::string text;
    while (TakeText(&client.requestIn, &text)) {
        if (strcasecmp(text.c_str(), kClientGreeting) == 0) {
            // Another client answered its greeting into this pipe: from here
            // on nobody can tell whose request is whose.
            if (pending_.Active() && !pending_.dataOk) {
                Log("Server: pipe client " + std::to_string(pending_.pid) +
                    " answered on another client's request pipe: not attached");
                pending_ = Peer();
            }
            return false;
        }
        if (text.empty()) continue;
        std::string reply;
        if (handler_ && handler_(text, &reply) == 0 && !WriteText(client.data.Get(), reply.c_str()))
            return false;
    }
    return true;
}

void PipeServer::Drop(size_t index, const char* why) {
    Log("Server: pipe client " + std::to_string(clients_[index].pid) + " dropped: " + why);
    clients_.erase(clients_.begin() + static_cast<long>(index));
}

void PipeServer::Expire() {
    long long now = ClockNowMs();
    if (pending_.Active() && pending_.dataOk && pending_.alertOk) {
        Peer client = std::move(pending_);
        pending_ = Peer();
        client.deadline = 0;
        // The open descriptors stay valid; the names are no longer needed.
        ::unlink(client.dataPath.c_str());
        ::unlink(client.alertPath.c_str());
        Log("Server: pipe client " + std::to_string(client.pid) +
            " attached; its pipes belong to uid " + std::to_string(client.uid));
        clients_.push_back(std::move(client));
        if (!ServeClient(clients_.back()))
            Drop(clients_.size() - 1, "its request pipe is shared or its reply pipe is gone");
    } else if (pending_.Active() && now >= pending_.deadline) {
        Log(pending_.alertOk || !pending_.dataOk ? "Server: Unable to verify dataConnection"
                                                 : "Server: unable to verify alertConnection");
        pending_ = Peer();
    }
    for (auto it = announced_.begin(); it != announced_.end();)
        it = now - it->second.at >= kAnnounceMs &&
                     (it->second.dataPath.empty() || it->second.alertPath.empty())
                 ? announced_.erase(it)
                 : std::next(it);
}

void PipeServer::Serve(const struct pollfd* entries) {
    std::map<int, short> events;
    if (entries)
        for (size_t i = 0; i < polled_.size(); ++i)
            if (entries[i].fd == polled_[i] && entries[i].revents)
                events[polled_[i]] = entries[i].revents;
    polled_.clear();
    auto ready = [&](const Fd& fd) { return fd.IsOpen() && events.count(fd.Get()) > 0; };

    bool alert = ready(alertFifo_) && ReadInto(alertFifo_.Get(), &alertIn_);
    if (ready(dataListen_) && ReadInto(dataListen_.Get(), &dataListenIn_))
        TakeAnnouncements(&dataListenIn_, false);
    if (ready(alertListen_) && ReadInto(alertListen_.Get(), &alertListenIn_))
        TakeAnnouncements(&alertListenIn_, true);
    if (ready(pending_.request)) ReadInto(pending_.request.Get(), &pending_.requestIn);
    for (size_t i = 0; i < clients_.size();) {
        Peer& c = clients_[i];
        if (ready(c.data) || ready(c.alert)) {
            Drop(i, "its pipes are gone");
            continue;
        }
        if (ready(c.request)) ReadInto(c.request.Get(), &c.requestIn);
        ++i;
    }
    if (alert) ServeAlertAnswers();
    ServePending();
    for (size_t i = 0; i < clients_.size();) {
        if (!ServeClient(clients_[i])) {
            Drop(i, "its request pipe is shared or its reply pipe is gone");
            continue;
        }
        ++i;
    }
    Expire();
    StartHandshake();
}

long PipeServer::MsUntilDue() const {
    long long now = ClockNowMs();
    long long due = -1;
    if (pending_.Active()) due = pending_.deadline;
    for (const auto& a : announced_) {
        long long at = a.second.at + kAnnounceMs;
        if (due < 0 || at < due) due = at;
    }
    if (due < 0) return -1;
    return due <= now ? 0 : static_cast<long>(due - now);
}

int PipeServer::Poll(long timeoutMs) {
    if (status_ != 0) return rc::ReadFailed;
    std::vector<struct pollfd> fds;
    AddPollFds(&fds);
    long due = MsUntilDue();
    if (due >= 0 && due < timeoutMs) timeoutMs = due;
    int n = ClockPoll(fds.data(), fds.size(), timeoutMs);
    Serve(n > 0 ? fds.data() : nullptr);
    return n > 0 ? 0 : rc::NothingReceived;
}

int PipeServer::SendAlert(const char* text, int* sent) {
    if (sent) *sent = 0;
    if (!HasClient()) return rc::NoDataChannel;
    int took = 0;
    for (size_t i = 0; i < clients_.size();) {
        // A client whose alert pipe is full or gone is no longer served.
        if (!WriteText(clients_[i].alert.Get(), text ? text : "")) {
            Drop(i, "its alert pipe is gone or full");
            continue;
        }
        ++took;
        ++i;
    }
    if (sent) *sent = took;
    return took > 0 ? 0 : rc::WriteFailed;
}
