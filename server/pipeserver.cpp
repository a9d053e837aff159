#include "server/pipeserver.h"

#include "comm/transport/fifonames.h"
#include "foundation/cdefine.h"
#include "foundation/clock.h"
#include "foundation/errlogger.h"
#include "foundation/rlock.h"
#include "foundation/utils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace fifonames;

namespace {

const int kOpenFlags = O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

void Log(const std::string& text, int withError = 0) {
    LogErrorText(text.c_str(), __FILE__, __LINE__, withError);
}

void CloseFd(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

} // namespace

void PipeServer::Peer::Close() {
    CloseFd(&dataFd);
    CloseFd(&alertFd);
    *this = Peer();
}

PipeServer::PipeServer(Handler handler) : handler_(std::move(handler)) {
    // Clients wait while this lock is held, so none attaches to pipes that
    // are being made afresh.
    RecordLock lock(kInitLock, 0);
    lock.Write_Lock(0, SEEK_SET, 0);
    status_ = CheckDirectory();
    if (status_ == 0) {
        dataListen_ = MakeOwnPipe(kDataListen);
        alertListen_ = MakeOwnPipe(kAlertListen);
        dataFifo_ = MakeOwnPipe(kDataFifo);
        alertFifo_ = MakeOwnPipe(kAlertFifo);
        if (dataListen_ < 0 || alertListen_ < 0 || dataFifo_ < 0 || alertFifo_ < 0)
            status_ = rc::OpenFailed;
    }
    lock.UnLock(0, SEEK_SET, 0);
    if (status_ != 0) Log("Server: pipe clients cannot be served");
}

PipeServer::~PipeServer() {
    pending_.Close();
    client_.Close();
    for (int* fd : {&dataListen_, &alertListen_, &dataFifo_, &alertFifo_})
        CloseFd(fd);
}

int PipeServer::CheckDirectory() {
    if (PrepareTmpDirectory(&dir_) != 0 || dir_.empty()) {
        Log("Server: no pipe directory");
        return rc::OpenFailed;
    }
    struct stat st;
    if (::stat(dir_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Log("Server: pipe directory " + dir_ + " is not a directory", 1);
        return rc::OpenFailed;
    }
    // Whoever may write the directory may replace the server's pipes,
    // unless the sticky bit keeps each user to their own names.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
        Log("Server: pipe directory " + dir_ + " is writable by others and not sticky: refused");
        return rc::OpenFailed;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        Log("Server: pipe directory " + dir_ + " belongs to another user: refused");
        return rc::OpenFailed;
    }
    return 0;
}

int PipeServer::MakeOwnPipe(const char* name) {
    std::string path = PipePath(dir_, name);
    if (path.size() >= 80) {
        Log("Server: pipe path too long: " + path);
        return -1;
    }
    // Whatever stands at the name (a pipe of an earlier run, a link, a file
    // someone planted) goes: the server opens only a pipe it made itself.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && ::unlink(path.c_str()) != 0) {
        Log("Server: cannot remove " + path + " to make the server's own pipe:", 1);
        return -1;
    }
    if (::mkfifo(path.c_str(), 0600) != 0) {
        Log("Server: mkfifo failure " + path + ":", 1);
        return -1;
    }
    struct stat made;
    if (::lstat(path.c_str(), &made) != 0) {
        Log("Server: pipe vanished " + path);
        return -1;
    }
    int fd = ::open(path.c_str(), kOpenFlags);
    if (fd < 0) {
        Log("Server: fifo open failure " + path + ":", 1);
        return -1;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode) || opened.st_dev != made.st_dev ||
        opened.st_ino != made.st_ino || opened.st_uid != ::geteuid()) {
        Log("Server: " + path + " was replaced while it was made");
        ::close(fd);
        return -1;
    }
    // Made 0600 so nobody could open it before this check; clients of any
    // user the directory admits may use it.
    if (::fchmod(fd, kPipeMode) != 0) Log("Server: fifo chmod failure " + path + ":", 1);
    return fd;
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
    // No O_CREAT: a pipe that is gone is not made into a file here.
    int fd = ::open(path.c_str(), kOpenFlags);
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
    for (int fd : {dataFifo_, alertFifo_, dataListen_, alertListen_}) {
        fds->push_back(pollfd{fd, POLLIN, 0});
        polled_.push_back(fd);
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

std::vector<std::string> PipeServer::TakeTexts(std::string* buffer) {
    std::vector<std::string> texts;
    size_t start = 0, nul;
    while ((nul = buffer->find('\0', start)) != std::string::npos) {
        texts.push_back(buffer->substr(start, nul - start));
        start = nul + 1;
    }
    buffer->erase(0, start);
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
    }
}

void PipeServer::StartHandshake() {
    if (pending_.dataFd >= 0) return; // one at a time: the answers share d_fifo and a_fifo
    for (auto it = announced_.begin(); it != announced_.end();) {
        Announced a = it->second;
        long pid = it->first;
        if (a.dataPath.empty() || a.alertPath.empty()) {
            ++it;
            continue;
        }
        it = announced_.erase(it);
        Peer p;
        p.pid = pid;
        p.dataPath = a.dataPath;
        p.alertPath = a.alertPath;
        unsigned alertUid = 0;
        p.dataFd = OpenClientPipe(a.dataPath, &p.uid);
        p.alertFd = p.dataFd >= 0 ? OpenClientPipe(a.alertPath, &alertUid) : -1;
        if (p.alertFd >= 0 && alertUid != p.uid) {
            Log("Server: refused client pipes of two owners");
            p.Close();
            continue;
        }
        // Both greetings go out at once; the answers come as the client
        // reads them.
        if (p.alertFd < 0 || !WriteText(p.dataFd, kServerGreeting) ||
            !WriteText(p.alertFd, kServerGreeting)) {
            p.Close();
            continue;
        }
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
        if (pending_.dataFd >= 0 && !pending_.alertOk &&
            strcasecmp(text.c_str(), kClientGreeting) == 0)
            pending_.alertOk = true;
    // Anything else on the alert pipe is not for the server: dropped.
}

void PipeServer::ServeData() {
    for (;;) {
        // Once the data answer of a handshake came, what follows it on
        // "d_fifo" is the new client's: it waits until the handshake ends.
        if (pending_.dataFd >= 0 && pending_.dataOk) return;
        size_t nul = dataIn_.find('\0');
        if (nul == std::string::npos) return;
        std::string text = dataIn_.substr(0, nul);
        dataIn_.erase(0, nul + 1);
        if (pending_.dataFd >= 0 && strcasecmp(text.c_str(), kClientGreeting) == 0) {
            pending_.dataOk = true;
            continue;
        }
        if (text.empty() || !HasClient()) continue;
        std::string reply;
        if (handler_ && handler_(text, &reply) == 0 && !WriteText(client_.dataFd, reply.c_str()))
            Log("Server: unable to answer a pipe client");
    }
}

void PipeServer::Expire() {
    long long now = ClockNowMs();
    if (pending_.dataFd >= 0 && pending_.dataOk && pending_.alertOk) {
        client_.Close();
        client_ = std::move(pending_);
        pending_ = Peer();
        client_.deadline = 0;
        // The open descriptors stay valid; the names are no longer needed.
        ::unlink(client_.dataPath.c_str());
        ::unlink(client_.alertPath.c_str());
        Log("Server: pipe client " + std::to_string(client_.pid) +
            " attached; its pipes belong to uid " + std::to_string(client_.uid));
    } else if (pending_.dataFd >= 0 && now >= pending_.deadline) {
        Log(pending_.alertOk || !pending_.dataOk ? "Server: Unable to verify dataConnection"
                                                 : "Server: unable to verify alertConnection");
        pending_.Close();
    }
    for (auto it = announced_.begin(); it != announced_.end();)
        it = now - it->second.at >= kAnnounceMs &&
                     (it->second.dataPath.empty() || it->second.alertPath.empty())
                 ? announced_.erase(it)
                 : std::next(it);
}

void PipeServer::Serve(const struct pollfd* entries) {
    if (entries && polled_.size() == 4) {
        // "d_fifo" is polled before "a_fifo": a request seen on the first was
        // written after the alert answer that the second then holds.
        bool data = entries[0].revents && ReadInto(dataFifo_, &dataIn_);
        bool alert = entries[1].revents && ReadInto(alertFifo_, &alertIn_);
        if (entries[2].revents && ReadInto(dataListen_, &dataListenIn_))
            TakeAnnouncements(&dataListenIn_, false);
        if (entries[3].revents && ReadInto(alertListen_, &alertListenIn_))
            TakeAnnouncements(&alertListenIn_, true);
        if (alert) ServeAlertAnswers();
        (void)data;
    }
    polled_.clear();
    ServeData();
    Expire();
    ServeData(); // what waited for the handshake's end
    StartHandshake();
}

long PipeServer::MsUntilDue() const {
    long long now = ClockNowMs();
    long long due = -1;
    if (pending_.dataFd >= 0) due = pending_.deadline;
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

int PipeServer::SendAlert(const char* text) {
    if (!HasClient()) return rc::NoDataChannel;
    return WriteText(client_.alertFd, text ? text : "") ? 0 : rc::WriteFailed;
}
