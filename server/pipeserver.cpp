#include "server/pipeserver.h"

#include "comm/transport/fifoacl.h"
#include "comm/transport/fifolock.h"
#include "comm/transport/fifonames.h"
#include "foundation/cdefine.h"
#include "foundation/clock.h"
#include "foundation/errlogger.h"
#include "foundation/utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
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
// Any user the directory admits may write the listen pipes; only the
// server reads them.
const mode_t kListenPipeMode = 0622;
// A client's request pipe and alert answer pipe: the server's alone until
// the client's user is let in.
const mode_t kClientFifoMode = 0600;

std::string Sender(unsigned uid) { return "uid " + std::to_string(uid); }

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
    // Clients of this user wait while this lock is held, so none attaches
    // to pipes that are being made afresh.
    RendezvousLock lock(kInitLock);
    if (lock.Refused()) {
        Fail(std::string("Server: cannot make the lock file ") + kInitLock + ":", 1);
        status_ = rc::OpenFailed;
        return;
    }
    lock.Hold();
    status_ = CheckDirectory();
    if (status_ == 0) {
        dataListen_ = Fd(MakeOwnPipe(PipePath(dir_, kDataListen), kListenPipeMode));
        alertListen_ = Fd(MakeOwnPipe(PipePath(dir_, kAlertListen), kListenPipeMode));
        // Until the first greeting nobody but the server may open these.
        dataFifo_ = Fd(MakeOwnPipe(PipePath(dir_, kDataFifo), kClientFifoMode));
        alertFifo_ = Fd(MakeOwnPipe(PipePath(dir_, kAlertFifo), kClientFifoMode));
        if (!dataListen_.IsOpen() || !alertListen_.IsOpen() || !dataFifo_.IsOpen() ||
            !alertFifo_.IsOpen())
            status_ = rc::OpenFailed;
    }
    lock.Release();
    if (status_ != 0) Log("Server: pipe clients cannot be served");
    starting_ = false;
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

int PipeServer::MakeFreshPipe(const char* name, std::string* made, mode_t mode, long grant) {
    // A name nobody can guess, so nobody can take it first; one that is
    // taken all the same is passed over.
    for (int tries = 0; tries < 8; ++tries) {
        unsigned long long r = 0;
        if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
            Fail("Server: no random pipe name:", 1);
            return -1;
        }
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, ".%016llx", r);
        std::string path = PipePath(dir_, name) + suffix;
        if (::mkfifo(path.c_str(), 0600) != 0) {
            if (errno == EEXIST) continue;
            Fail("Server: mkfifo failure " + path + ":", 1);
            return -1;
        }
        int fd = ::open(path.c_str(), kOpenFlags);
        struct stat opened;
        if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode) ||
            opened.st_uid != ::geteuid()) {
            Fail("Server: fifo open failure " + path + ":", 1);
            if (fd >= 0) ::close(fd);
            ::unlink(path.c_str());
            return -1;
        }
        // Made 0600 so nobody could open it before this; now the users it
        // is meant for are let in.
        int error = 0;
        if ((mode & 077) != 0 && ::fchmod(fd, mode) != 0) error = errno;
        if (error == 0 && grant >= 0 && static_cast<uid_t>(grant) != ::geteuid() && grant != 0)
            error = GrantPipeUser(fd, static_cast<unsigned>(grant));
        if (error != 0) {
            errno = error;
            Fail("Server: cannot let its user into " + path + ":", 1);
            ::close(fd);
            ::unlink(path.c_str());
            return -1;
        }
        *made = path;
        return fd;
    }
    Fail("Server: no free pipe name for " + PipePath(dir_, name));
    return -1;
}

int PipeServer::MakeOwnPipe(const std::string& path, mode_t mode, long grant) {
    if (path.size() >= 80) {
        Fail("Server: pipe path too long: " + path);
        return -1;
    }
    std::string made;
    Fd fresh(MakeFreshPipe(path.substr(dir_.size() + 1).c_str(), &made, mode, grant));
    if (!fresh.IsOpen()) return -1;
    // One step: whatever stood at the name (a pipe of an earlier run or of
    // the client greeted before, a link, a file someone planted) is
    // replaced, and a client never finds the name missing. A name another
    // user holds in a sticky directory stays theirs.
    if (::rename(made.c_str(), path.c_str()) != 0) {
        Fail("Server: cannot put the server's own pipe at " + path + ":", 1);
        ::unlink(made.c_str());
        return -1;
    }
    return fresh.Release();
}

void PipeServer::Fail(const std::string& text, int withError) {
    if (starting_ && failure_.empty()) {
        // Said after the program's name, where "Server: " adds nothing.
        const std::string prefix = "Server: ";
        failure_ = text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
        if (withError) failure_ += std::string(" ") + std::strerror(errno);
    }
    if (starting_) {
        Log(text, withError);
        return;
    }
    // Once serving, a client's greeting is what makes pipes: rated.
    log_.Note("no pipes", withError ? text + " " + std::strerror(errno) : text);
}

bool PipeServer::MakeClientFifos(Peer* peer) {
    // Made for this client alone, at the names it opens once greeted: no
    // one else can have opened them before, nor open them after.
    Fd request(MakeOwnPipe(PipePath(dir_, kDataFifo), kClientFifoMode, peer->uid));
    if (!request.IsOpen()) return false;
    Fd answer(MakeOwnPipe(PipePath(dir_, kAlertFifo), kClientFifoMode, peer->uid));
    if (!answer.IsOpen()) return false;
    peer->request = std::move(request);
    peer->answer = std::move(answer);
    return true;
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

int PipeServer::OpenClientPipe(const std::string& path, unsigned announcedBy, unsigned* uid) {
    std::string sender = Sender(announcedBy);
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0 || !S_ISFIFO(named.st_mode)) {
        log_.Note("not a pipe", sender, "Server: refused client pipe " + path + ": not a pipe");
        return -1;
    }
    // No O_CREAT: a pipe that is gone is not made into a file here. A pipe
    // that nobody reads (its client has gone) does not open.
    int fd = ::open(path.c_str(), kClientOpenFlags);
    if (fd < 0) {
        log_.Note("no open", sender,
                  "Server: unable to open client pipe " + path + ": " + std::strerror(errno));
        return -1;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        log_.Note("replaced", sender,
                  "Server: refused client pipe " + path + ": replaced while opened");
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
    if (ClockNowMs() >= listenPausedUntil_) {
        add(dataListen_.Get(), POLLIN);
        add(alertListen_.Get(), POLLIN);
    }
    for (const Peer& p : pending_) {
        add(p.request.Get(), POLLIN);
        add(p.answer.Get(), POLLIN);
    }
    for (const Peer& c : clients_) {
        // A client whose requests wait for their turns is read no further
        // meanwhile: its flood stays in its own pipe.
        if (c.requestIn.size() < 4 * kReadSize) add(c.request.Get(), POLLIN);
        // Kept open, so a late answer written into it never finds it gone.
        add(c.answer.Get(), POLLIN);
        // Nothing asked: poll() still reports a pipe whose reader is gone.
        add(c.data.Get(), 0);
        add(c.alert.Get(), c.alerts.empty() ? 0 : POLLOUT);
    }
}

bool PipeServer::ReadInto(int fd, std::string* buffer, size_t keep) {
    if (fd < 0) return false;
    char chunk[16384];
    bool got = false;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got = true;
        buffer->append(chunk, static_cast<size_t>(n));
        // A writer that never ends its text gets no room beyond this.
        // Its last bytes stay when asked: the start of a text whose end
        // has yet to be read.
        if (buffer->size() > kReadSize && buffer->find('\0') == std::string::npos)
            buffer->erase(0, buffer->size() - std::min(keep, buffer->size()));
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

template <typename Take>
void PipeServer::EachText(std::string* buffer, Take take) {
    size_t at = 0;
    for (size_t nul; (nul = buffer->find('\0', at)) != std::string::npos; at = nul + 1)
        take(buffer->data() + at, nul - at);
    buffer->erase(0, at);
}

size_t PipeServer::CountOf(unsigned uid) const {
    size_t n = 0;
    for (const Peer& p : pending_)
        if (p.uid == uid) ++n;
    for (const Peer& c : clients_)
        if (c.uid == uid) ++n;
    return n;
}

size_t PipeServer::AnnouncedOf(unsigned uid) const {
    size_t n = 0;
    for (const auto& a : announced_)
        if (a.second.uid == uid) ++n;
    return n;
}

void PipeServer::TakeAnnouncements(std::string* buffer, bool alert) {
    long long now = ClockNowMs();
    const char* name = alert ? kAlertClient : kDataClient;
    std::string prefix = PipePath(dir_, name) + ".";
    long refused = 0;
    // Anyone may flood the listen pipes: a text that is no client pipe path
    // is passed over without a copy.
    EachText(buffer, [&](const char* text, size_t size) {
        if (size == 0) return;
        // A client writes its path whole, with its NUL, in one write, so
        // it is never split and ends the text; bytes someone else wrote
        // without a NUL may stand before it. The path starts at the last
        // place the prefix does (its pid is digits only), within the
        // longest a path can be.
        size_t start = std::string::npos;
        for (size_t at = size > kMaxPathSize ? size - kMaxPathSize : 0; at + prefix.size() < size;
             ++at)
            if (std::memcmp(text + at, prefix.data(), prefix.size()) == 0) start = at;
        if (start != std::string::npos && start > 0) {
            ++refused;
            text += start;
            size -= start;
        }
        long pid = start != std::string::npos ? ClientPid(std::string(text, size), name) : -1;
        if (pid < 0) {
            // Only this server's own client pipes: anything else could make
            // the server open and write to a file of someone else's.
            ++refused;
            return;
        }
        std::string path(text, size);
        auto known = announced_.find(pid);
        if (known == announced_.end()) {
            // Counted against the user owning the pipe, so no user crowds
            // out the others' announcements.
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
                log_.Note("not a pipe", "Server: refused client pipe " + path + ": not a pipe");
                return;
            }
            unsigned uid = st.st_uid;
            if (announced_.size() >= kMaxAnnounced || AnnouncedOf(uid) >= kMaxAnnouncedPerUser) {
                log_.Note("announced", Sender(uid),
                          "Server: pipe client " + std::to_string(pid) + " of uid " +
                              std::to_string(uid) + " refused: too many announced");
                return;
            }
            known = announced_.emplace(pid, Announced()).first;
            known->second.at = now;
            known->second.order = ++arrivals_;
            known->second.uid = uid;
        }
        Announced& a = known->second;
        (alert ? a.alertPath : a.dataPath) = path;
    });
    if (refused > 0) {
        log_.Note("paths", "Server: refused client pipe paths", refused);
        // A flood is read in large gulps, a few hundred times a second,
        // rather than at the pace of its writer.
        listenPausedUntil_ = now + kFloodPauseMs;
    }
}

bool PipeServer::SessionAllowed(unsigned uid, long long now) const {
    auto it = sessions_.find(uid);
    return it == sessions_.end() || it->second - kSessionBurst * kSessionEveryMs <= now;
}

void PipeServer::CountSession(unsigned uid, long long now, long long cost) {
    long long& due = sessions_[uid];
    due = std::max(due, now) + cost;
    // Users whose credit is whole again need no entry.
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = it->second <= now ? sessions_.erase(it) : std::next(it);
}

void PipeServer::StartHandshakes() {
    // One handshake at a time: the client opens the pipes now named
    // "d_fifo" and "a_fifo" once it is greeted, so they are not replaced
    // before it has answered on them (or its time is up).
    if (!pending_.empty()) return;
    long long now = ClockNowMs();
    // In the order they came, each once its client has made its pause and
    // reads (so it answers at once); a user who starts sessions faster than
    // its rate waits, and the others go first meanwhile.
    std::vector<std::pair<long long, long>> ready;
    for (const auto& a : announced_)
        if (!a.second.dataPath.empty() && !a.second.alertPath.empty() &&
            now >= a.second.at + kClientPauseMs && SessionAllowed(a.second.uid, now))
            ready.emplace_back(a.second.order, a.first);
    std::sort(ready.begin(), ready.end());
    for (const auto& r : ready) {
        Announced taken = std::move(announced_[r.second]);
        announced_.erase(r.second);
        if (Greet(r.second, taken)) return;
    }
}

bool PipeServer::Greet(long pid, const Announced& a) {
    std::string who = "Server: pipe client " + std::to_string(pid);
    std::string sender = Sender(a.uid);
    if (clients_.size() + pending_.size() >= maxClients_) {
        log_.Note("full", sender,
                  who + " refused: " + std::to_string(clients_.size()) +
                      " pipe clients attached already");
        return false;
    }
    Peer p;
    p.pid = pid;
    p.dataPath = a.dataPath;
    p.alertPath = a.alertPath;
    unsigned alertUid = 0;
    p.data = Fd(OpenClientPipe(a.dataPath, a.uid, &p.uid));
    if (p.data.IsOpen()) p.alert = Fd(OpenClientPipe(a.alertPath, a.uid, &alertUid));
    if (!p.alert.IsOpen()) return false;
    sender = Sender(p.uid);
    std::string user = " of uid " + std::to_string(p.uid);
    if (alertUid != p.uid) {
        log_.Note("owners", sender, who + " refused: its pipes belong to two users");
        return false;
    }
    if (CountOf(p.uid) >= kMaxPerUser) {
        log_.Note("per user", sender,
                  who + user + " refused: that user holds " + std::to_string(kMaxPerUser) +
                      " pipe clients already");
        return false;
    }
    if (!MakeClientFifos(&p)) return false;
    long long now = ClockNowMs();
    CountSession(p.uid, now, kSessionEveryMs);
    // Both greetings go out at once; the client reads them as they come.
    if (!WriteText(p.data.Get(), kServerGreeting) || !WriteText(p.alert.Get(), kServerGreeting))
        return false;
    p.deadline = now + kAnswerMs;
    pending_.push_back(std::move(p));
    return true;
}

bool PipeServer::WriteText(int fd, const char* text) {
    return WriteReply(fd, text) == 1;
}

int PipeServer::WriteReply(int fd, const char* text) {
    if (fd < 0) return -1;
    size_t size = std::strlen(text) + 1;
    ssize_t n;
    do {
        n = ::write(fd, text, size);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(size)) return 1;
    // A pipe that takes a part of a text, or nothing, is full; one that
    // fails otherwise has lost its reader.
    return (n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
}

void PipeServer::ServePending() {
    std::string text;
    for (Peer& p : pending_) {
        // What follows the answer is the client's first requests: they wait
        // until it is attached.
        while (!p.dataOk && TakeText(&p.requestIn, &text))
            if (strcasecmp(text.c_str(), kClientGreeting) == 0) p.dataOk = true;
        while (!p.alertOk && TakeText(&p.answerIn, &text))
            if (strcasecmp(text.c_str(), kClientGreeting) == 0) p.alertOk = true;
        // Nothing else is for the server on the answer pipe.
        p.answerIn.clear();
    }
}

const char* PipeServer::ServeClient(Peer& client) {
    const char* fault = nullptr;
    size_t served = 0;
    std::string text;
    // A few requests each turn: one client's flood waits for its next turn
    // rather than holding up the others' replies.
    while (!fault && served < kRequestsPerTurn && TakeText(&client.requestIn, &text)) {
        ++served;
        if (text.empty()) continue;
        if (strcasecmp(text.c_str(), kClientGreeting) == 0) {
            log_.Note("stray", Sender(client.uid),
                      "Server: pipe client " + std::to_string(client.pid) +
                          ": a stray greeting answer on its request pipe dropped");
            continue;
        }
        std::string reply;
        if (!handler_ || handler_(text, &reply, Sender(client.uid)) != 0) {
            log_.Note("junk", Sender(client.uid),
                      "Server: pipe client " + std::to_string(client.pid) + " of uid " +
                          std::to_string(client.uid) + ": a request not answered");
            continue;
        }
        int written = WriteReply(client.data.Get(), reply.c_str());
        if (written == 0) fault = "its reply pipe is full (it reads no replies)";
        if (written < 0) fault = "its reply pipe is gone";
    }
    return fault;
}

bool PipeServer::HasBacklog(const Peer& client) {
    return client.requestIn.find('\0') != std::string::npos;
}

int PipeServer::WriteAlert(int fd, const std::string& text) {
    ssize_t n;
    do {
        n = ::write(fd, text.c_str(), text.size() + 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // An alert is shorter than what a pipe writes whole, so anything else
    // means the pipe is gone.
    return n == static_cast<ssize_t>(text.size() + 1) ? 1 : -1;
}

bool PipeServer::DrainAlerts(Peer& client) {
    while (!client.alerts.empty()) {
        const std::string& text = client.alerts.front().text;
        int written = WriteAlert(client.alert.Get(), text);
        if (written == 0) return true;
        if (written < 0) return false;
        client.alertBytes -= text.size() + 1;
        client.alerts.pop_front();
        client.fullSince = -1;
    }
    return true;
}

std::string PipeServer::ItemsOf(const std::string& alert) {
    // "<length>|<kind>|<community>|<id>|..|..|..|" and then one field per
    // item, "code~value" (attributes follow the code after "~" too).
    std::vector<std::string> codes;
    size_t at = 0;
    for (int field = 0; at < alert.size(); ++field) {
        size_t bar = alert.find('|', at);
        if (bar == std::string::npos) bar = alert.size();
        if (field >= 7 && bar > at) {
            size_t end = alert.find_first_of("\t~", at);
            codes.push_back(alert.substr(at, std::min(end, bar) - at));
        }
        at = bar + 1;
    }
    std::sort(codes.begin(), codes.end());
    std::string key;
    for (const std::string& c : codes) key += c + ",";
    return key;
}

void PipeServer::QueueAlert(Peer& client, const std::string& message) {
    size_t size = message.size() + 1;
    if (size > kAlertQueueBytes) return;
    if (client.alertBytes + size > kAlertQueueBytes) {
        if (client.fullSince < 0) client.fullSince = ClockNowMs();
        // The oldest alert of items that a later one tells again goes
        // first, then the oldest: the newest state of an item always stays.
        std::string newest = ItemsOf(message);
        long lost = 0;
        while (client.alertBytes + size > kAlertQueueBytes && !client.alerts.empty()) {
            auto victim = client.alerts.begin();
            std::map<std::string, size_t> later;
            later[newest] = client.alerts.size();
            for (size_t i = client.alerts.size(); i-- > 0;) {
                const std::string& key = client.alerts[i].items;
                // The oldest told again is the one taken.
                if (later.count(key)) victim = client.alerts.begin() + static_cast<long>(i);
                later.emplace(key, i);
            }
            client.alertBytes -= victim->text.size() + 1;
            client.alerts.erase(victim);
            ++lost;
        }
        log_.Note("queue full", Sender(client.uid),
                  "Server: pipe client " + std::to_string(client.pid) +
                      ": alert queue full, older alerts given up for newer",
                  lost);
    }
    client.alerts.push_back(QueuedAlert{message, ItemsOf(message)});
    client.alertBytes += size;
}

void PipeServer::Drop(size_t index, const char* why) {
    const Peer& c = clients_[index];
    log_.Note("dropped", Sender(c.uid),
              "Server: pipe client " + std::to_string(c.pid) + " dropped: " + why + " (uid " +
                  std::to_string(c.uid) + ")");
    clients_.erase(clients_.begin() + static_cast<long>(index));
}

void PipeServer::Expire() {
    long long now = ClockNowMs();
    for (size_t i = 0; i < pending_.size();) {
        Peer& p = pending_[i];
        if (p.dataOk && p.alertOk) {
            Peer client = std::move(p);
            pending_.erase(pending_.begin() + static_cast<long>(i));
            client.deadline = 0;
            // The open descriptors of the client's pipes stay valid; the
            // names are no longer needed.
            ::unlink(client.dataPath.c_str());
            ::unlink(client.alertPath.c_str());
            log_.Note("attached", Sender(client.uid),
                      "Server: pipe client " + std::to_string(client.pid) +
                          " attached; its pipes belong to uid " + std::to_string(client.uid));
            clients_.push_back(std::move(client));
            if (const char* fault = ServeClient(clients_.back())) Drop(clients_.size() - 1, fault);
        } else if (now >= p.deadline) {
            log_.Note("unverified", Sender(p.uid),
                      p.alertOk || !p.dataOk
                          ? "Server: Unable to verify dataConnection of pipe client " +
                                std::to_string(p.pid)
                          : "Server: unable to verify alertConnection of pipe client " +
                                std::to_string(p.pid));
            // Its user held up everyone's rendezvous meanwhile: that user
            // waits before its next.
            CountSession(p.uid, now, kUnansweredCostMs);
            pending_.erase(pending_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    for (size_t i = 0; i < clients_.size();) {
        const Peer& c = clients_[i];
        if (c.fullSince >= 0 && now - c.fullSince >= kAlertStallMs) {
            Drop(i, "its alert pipe stayed full");
            continue;
        }
        ++i;
    }
    // An announcement not whole in its time, or not greeted while its
    // client still waits for the greeting, is let go.
    for (auto it = announced_.begin(); it != announced_.end();) {
        bool whole = !it->second.dataPath.empty() && !it->second.alertPath.empty();
        it = now - it->second.at >= (whole ? kGreetingWaitMs : kAnnounceMs) ? announced_.erase(it)
                                                                          : std::next(it);
    }
}

void PipeServer::Serve(const struct pollfd* entries) {
    std::map<int, short> events;
    if (entries)
        for (size_t i = 0; i < polled_.size(); ++i)
            if (entries[i].fd == polled_[i] && entries[i].revents)
                events[polled_[i]] = entries[i].revents;
    polled_.clear();
    auto ready = [&](const Fd& fd) { return fd.IsOpen() && events.count(fd.Get()) > 0; };
    auto gone = [&](const Fd& fd) {
        return ready(fd) && (events[fd.Get()] & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    };

    if (ready(dataListen_) && ReadInto(dataListen_.Get(), &dataListenIn_, kMaxPathSize))
        TakeAnnouncements(&dataListenIn_, false);
    if (ready(alertListen_) && ReadInto(alertListen_.Get(), &alertListenIn_, kMaxPathSize))
        TakeAnnouncements(&alertListenIn_, true);
    for (Peer& p : pending_) {
        if (ready(p.request)) ReadInto(p.request.Get(), &p.requestIn);
        if (ready(p.answer)) ReadInto(p.answer.Get(), &p.answerIn);
    }
    for (size_t i = 0; i < clients_.size();) {
        Peer& c = clients_[i];
        if (gone(c.data) || gone(c.alert)) {
            Drop(i, "its pipes are gone");
            continue;
        }
        if (ready(c.alert) && !DrainAlerts(c)) {
            Drop(i, "its alert pipe is gone");
            continue;
        }
        if (ready(c.request)) ReadInto(c.request.Get(), &c.requestIn);
        if (ready(c.answer)) {
            ReadInto(c.answer.Get(), &c.answerIn);
            c.answerIn.clear();
        }
        ++i;
    }
    ServePending();
    for (size_t i = 0; i < clients_.size();) {
        if (const char* fault = ServeClient(clients_[i])) {
            Drop(i, fault);
            continue;
        }
        ++i;
    }
    Expire();
    StartHandshakes();
}

long PipeServer::MsUntilDue() const {
    long long now = ClockNowMs();
    long long due = -1;
    auto sooner = [&](long long at) {
        if (due < 0 || at < due) due = at;
    };
    for (const Peer& p : pending_)
        sooner(p.deadline);
    for (const Peer& c : clients_) {
        if (c.fullSince >= 0) sooner(c.fullSince + kAlertStallMs);
        if (HasBacklog(c)) sooner(now);
    }
    for (const auto& a : announced_) {
        bool whole = !a.second.dataPath.empty() && !a.second.alertPath.empty();
        sooner(a.second.at + (whole ? kGreetingWaitMs : kAnnounceMs));
        // One is greeted once its client's pause is over and its user's
        // rate allows.
        if (whole && pending_.empty()) {
            long long at = a.second.at + kClientPauseMs;
            auto it = sessions_.find(a.second.uid);
            if (it != sessions_.end())
                at = std::max(at, it->second - kSessionBurst * kSessionEveryMs);
            sooner(at);
        }
    }
    if (listenPausedUntil_ > now) sooner(listenPausedUntil_);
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
    std::string message = text ? text : "";
    int took = 0;
    for (size_t i = 0; i < clients_.size();) {
        Peer& c = clients_[i];
        // Alerts go out in order: at once when none wait, else behind them.
        int written =
            DrainAlerts(c) ? (c.alerts.empty() ? WriteAlert(c.alert.Get(), message) : 0) : -1;
        if (written < 0) {
            Drop(i, "its alert pipe is gone");
            continue;
        }
        if (written == 0) QueueAlert(c, message);
        ++took;
        ++i;
    }
    if (sent) *sent = took;
    return took > 0 ? 0 : rc::WriteFailed;
}
