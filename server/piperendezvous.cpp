#include "server/piperendezvous.h"

#include "comm/transport/fifoacl.h"
#include "comm/transport/fifolock.h"
#include "comm/transport/fifonames.h"
#include "foundation/cdefine.h"
#include "foundation/clock.h"
#include "foundation/errlogger.h"
#include "foundation/ratedlog.h"
#include "server/pipetext.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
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

std::string Sender(unsigned uid) {
    return "uid " + std::to_string(uid);
}

void Log(const std::string& text, int withError = 0) {
    LogErrorText(text.c_str(), __FILE__, __LINE__, withError);
}

} // namespace

PipeRendezvous::PipeRendezvous(const PipeClients& served, size_t maxClients, RatedLog& log)
    : served_(served), maxClients_(maxClients), maxAnnounced_(AnnouncePlaces(maxClients)),
      log_(log) {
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
        dataListen_ = Fd(PutFreshPipeInPlace(PipePath(dir_, kDataListen), kListenPipeMode));
        alertListen_ = Fd(PutFreshPipeInPlace(PipePath(dir_, kAlertListen), kListenPipeMode));
        // Until the first greeting nobody but the server may open these.
        dataFifo_ = Fd(PutFreshPipeInPlace(PipePath(dir_, kDataFifo), kClientFifoMode));
        alertFifo_ = Fd(PutFreshPipeInPlace(PipePath(dir_, kAlertFifo), kClientFifoMode));
        if (!dataListen_.IsOpen() || !alertListen_.IsOpen() || !dataFifo_.IsOpen() ||
            !alertFifo_.IsOpen())
            status_ = rc::OpenFailed;
    }
    lock.Release();
    if (status_ != 0) Log("Server: pipe clients cannot be served");
    starting_ = false;
}

PipeRendezvous::~PipeRendezvous() = default;

int PipeRendezvous::CheckDirectory() {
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

int PipeRendezvous::MakePipeAtRandomName(const char* name, std::string* made, mode_t mode,
                                         long grant) {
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

int PipeRendezvous::PutFreshPipeInPlace(const std::string& path, mode_t mode, long grant) {
    if (path.size() >= kMaxPathSize) {
        Fail("Server: pipe path too long: " + path);
        return -1;
    }
    std::string made;
    Fd fresh(MakePipeAtRandomName(path.substr(dir_.size() + 1).c_str(), &made, mode, grant));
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

void PipeRendezvous::Fail(const std::string& text, int withError) {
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

bool PipeRendezvous::PutClientPipesInPlace(Handshake* handshake) {
    // Made for this client alone, at the names it opens once greeted: no
    // one else can have opened them before, nor open them after.
    unsigned uid = handshake->client.uid;
    Fd request(PutFreshPipeInPlace(PipePath(dir_, kDataFifo), kClientFifoMode, uid));
    if (!request.IsOpen()) return false;
    Fd answer(PutFreshPipeInPlace(PipePath(dir_, kAlertFifo), kClientFifoMode, uid));
    if (!answer.IsOpen()) return false;
    handshake->client.request = std::move(request);
    handshake->client.answer = std::move(answer);
    return true;
}

long PipeRendezvous::ClientPid(const std::string& path, const char* name) const {
    std::string prefix = dir_ + "/" + name + ".";
    if (path.size() <= prefix.size() || path.size() >= kMaxPathSize ||
        path.compare(0, prefix.size(), prefix) != 0)
        return -1;
    std::string digits = path.substr(prefix.size());
    if (digits.size() > 9 || digits[0] == '0') return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    return std::stol(digits);
}

int PipeRendezvous::OpenClientPipe(const std::string& path, const struct stat& named) {
    // No O_CREAT: a pipe that is gone is not made into a file here. A pipe
    // that nobody reads (its client has gone, or there never was one) does
    // not open.
    int fd = ::open(path.c_str(), kClientOpenFlags);
    if (fd < 0) {
        if (errno == ENXIO)
            log_.Note("no reader", "Server: refused client pipe " + path + ": no process reads it");
        else
            log_.Note("no open", Sender(named.st_uid),
                      "Server: unable to open client pipe " + path + ": " + std::strerror(errno));
        return -1;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISFIFO(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        log_.Note("replaced", Sender(named.st_uid),
                  "Server: refused client pipe " + path + ": replaced while opened");
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PipeRendezvous::InPlace(const AnnouncedPipe& pipe, bool log) {
    struct stat st;
    bool pipeThere = ::lstat(pipe.path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    if (pipeThere && st.st_dev == pipe.dev && st.st_ino == pipe.ino) return true;
    if (!log) return false;
    if (!pipeThere)
        log_.Note("not a pipe", Sender(pipe.uid),
                  "Server: refused client pipe " + pipe.path + ": not a pipe");
    else
        log_.Note("replaced", Sender(pipe.uid),
                  "Server: refused client pipe " + pipe.path + ": replaced since announced");
    return false;
}

void PipeRendezvous::AddPollFds(std::vector<struct pollfd>* fds) {
    polled_.Clear();
    if (ClockNowMs() >= listenPausedUntil_) {
        polled_.Add(fds, dataListen_.Get(), POLLIN);
        polled_.Add(fds, alertListen_.Get(), POLLIN);
    }
    if (handshake_) {
        polled_.Add(fds, handshake_->client.request.Get(), POLLIN);
        polled_.Add(fds, handshake_->client.answer.Get(), POLLIN);
    }
}

void PipeRendezvous::Receive(const struct pollfd* entries) {
    polled_.Take(entries);
    if (polled_.Ready(dataListen_) &&
        pipetext::ReadInto(dataListen_.Get(), &dataListenIn_, kMaxPathSize))
        TakeAnnouncements(&dataListenIn_, false);
    if (polled_.Ready(alertListen_) &&
        pipetext::ReadInto(alertListen_.Get(), &alertListenIn_, kMaxPathSize))
        TakeAnnouncements(&alertListenIn_, true);
    if (handshake_) {
        Handshake& h = *handshake_;
        if (polled_.Ready(h.client.request))
            pipetext::ReadInto(h.client.request.Get(), &h.client.requestIn);
        if (polled_.Ready(h.client.answer)) pipetext::ReadInto(h.client.answer.Get(), &h.answerIn);
    }
    TakeGreetingAnswers();
}

size_t PipeRendezvous::CountOf(unsigned uid) const {
    return served_.CountOf(uid) + (handshake_ && handshake_->client.uid == uid ? 1 : 0);
}

size_t PipeRendezvous::AnnouncedOf(unsigned uid) const {
    size_t n = 0;
    for (const auto& a : announced_)
        if (a.second.uid == uid) ++n;
    return n;
}

void PipeRendezvous::TakeAnnouncements(std::string* buffer, bool alert) {
    long long now = ClockNowMs();
    const char* name = alert ? kAlertClient : kDataClient;
    std::string prefix = PipePath(dir_, name) + ".";
    long refused = 0;
    bool again = false;
    std::set<long> seen;
    // Anyone may flood the listen pipes: a text that is no client pipe path
    // is passed over without a copy.
    pipetext::EachText(buffer, [&](const char* text, size_t size) {
        // An empty text is junk like any other: a stream of NULs rests the
        // listen pipes as other junk does.
        if (size == 0) {
            ++refused;
            return;
        }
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
        // Only this server's own client pipes: anything else could make
        // the server open and write to a file of someone else's.
        // The same path once more in one read is not looked at again: a
        // flood of copies costs no more than one.
        Taken taken = pid < 0                    ? Taken::Refused
                      : !seen.insert(pid).second ? Taken::Again
                                                 : TakeAnnounced(pid, std::string(text, size), alert, now);
        if (taken == Taken::Refused) ++refused;
        // A client writes each path once: the same one again is someone's
        // copy, not to be logged, but a flood of it rests the pipes too.
        if (taken == Taken::Again) again = true;
    });
    if (refused > 0) log_.Note("paths", "Server: refused client pipe paths", refused);
    // A flood is read in large gulps, a few hundred times a second, rather
    // than at the pace of its writer.
    if (refused > 0 || again) listenPausedUntil_ = now + kFloodPauseMs;
}

PipeRendezvous::Taken PipeRendezvous::TakeAnnounced(long pid, const std::string& path, bool alert,
                                                    long long now) {
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0 || !S_ISFIFO(named.st_mode)) {
        log_.Note("not a pipe", "Server: refused client pipe " + path + ": not a pipe");
        return Taken::Refused;
    }
    auto known = announced_.find(pid);
    // Pipes made anew under an announcement's names are a new
    // announcement, counted from its own arrival: a copy of the old one
    // that someone else wrote never has the new pipes greeted early.
    if (known != announced_.end()) {
        const Announced& a = known->second;
        if ((a.data.fd.IsOpen() && !InPlace(a.data, false)) ||
            (a.alert.fd.IsOpen() && !InPlace(a.alert, false))) {
            announced_.erase(known);
            known = announced_.end();
        } else if ((alert ? a.alert : a.data).fd.IsOpen()) {
            // The same pipe again (its names are in place): nothing new.
            return Taken::Again;
        }
    }
    unsigned uid = named.st_uid;
    if (known == announced_.end()) {
        // Counted against the user owning the pipe, so no user crowds out
        // the others' announcements; pipes that no process reads never
        // count (they do not open).
        if (announced_.size() >= maxAnnounced_ || AnnouncedOf(uid) >= kMaxPerUser) {
            bool all = announced_.size() >= maxAnnounced_;
            log_.Note("announced", Sender(uid),
                      "Server: pipe client " + std::to_string(pid) + " of uid " +
                          std::to_string(uid) + " refused: " +
                          (all ? "all " + std::to_string(maxAnnounced_) +
                                     " announcement places are taken, by " + AnnouncedUsers()
                               : "that user has " + std::to_string(kMaxPerUser) +
                                     " announced already"));
            return Taken::Refused;
        }
    }
    Fd fd(OpenClientPipe(path, named));
    if (!fd.IsOpen()) return Taken::Refused;
    if (known == announced_.end()) {
        known = announced_.emplace(pid, Announced()).first;
        known->second.at = now;
        known->second.order = ++arrivals_;
        known->second.uid = uid;
    }
    AnnouncedPipe& pipe = alert ? known->second.alert : known->second.data;
    pipe.path = path;
    pipe.fd = std::move(fd);
    pipe.dev = named.st_dev;
    pipe.ino = named.st_ino;
    pipe.uid = uid;
    return Taken::Announced;
}

std::string PipeRendezvous::AnnouncedUsers() const {
    std::map<unsigned, size_t> holds;
    for (const auto& a : announced_)
        ++holds[a.second.uid];
    std::string users;
    for (const auto& h : holds)
        users += (users.empty() ? "uid " : ", uid ") + std::to_string(h.first) + " (" +
                 std::to_string(h.second) + ")";
    return users;
}

void PipeRendezvous::TakeGreetingAnswers() {
    if (!handshake_) return;
    Handshake& h = *handshake_;
    std::string text;
    // What follows the answer is the client's first requests: they wait
    // until it is attached.
    while (!h.dataOk && pipetext::TakeText(&h.client.requestIn, &text))
        if (strcasecmp(text.c_str(), kClientGreeting) == 0) h.dataOk = true;
    while (!h.alertOk && pipetext::TakeText(&h.answerIn, &text))
        if (strcasecmp(text.c_str(), kClientGreeting) == 0) h.alertOk = true;
    // Nothing else is for the server on the answer pipe.
    h.answerIn.clear();
}

bool PipeRendezvous::TakeAttached(PipeClients::Attached* client) {
    if (!handshake_ || !handshake_->dataOk || !handshake_->alertOk) return false;
    // The open descriptors of the client's pipes stay valid; the names are
    // no longer needed.
    ::unlink(handshake_->dataPath.c_str());
    ::unlink(handshake_->alertPath.c_str());
    *client = std::move(handshake_->client);
    handshake_.reset();
    return true;
}

void PipeRendezvous::Advance() {
    Expire();
    StartHandshake();
}

void PipeRendezvous::Expire() {
    long long now = ClockNowMs();
    if (handshake_ && !(handshake_->dataOk && handshake_->alertOk) && now >= handshake_->deadline) {
        const Handshake& h = *handshake_;
        log_.Note("unverified", Sender(h.client.uid),
                  h.alertOk || !h.dataOk
                      ? "Server: Unable to verify dataConnection of pipe client " +
                            std::to_string(h.client.pid)
                      : "Server: unable to verify alertConnection of pipe client " +
                            std::to_string(h.client.pid));
        // Its user held up everyone's rendezvous meanwhile: that user waits
        // before its next.
        allowance_.CountUnanswered(h.client.uid, now);
        handshake_.reset();
    }
    // An announcement not whole in its time, or not greeted while its
    // client still waits for the greeting, is let go.
    for (auto it = announced_.begin(); it != announced_.end();) {
        bool whole = it->second.Whole();
        it = now - it->second.at >= (whole ? kGreetingWaitMs : kAnnounceMs) ? announced_.erase(it)
                                                                            : std::next(it);
    }
}

void PipeRendezvous::StartHandshake() {
    // One handshake at a time: the client opens the pipes now named
    // "d_fifo" and "a_fifo" once it is greeted, so they are not replaced
    // before it has answered on them (or its time is up).
    if (handshake_) return;
    long long now = ClockNowMs();
    // In the order they came, each once its client has made its pause and
    // reads (so it answers at once); a user who starts sessions faster than
    // its rate waits, and the others go first meanwhile.
    std::vector<std::pair<long long, long>> ready;
    for (const auto& a : announced_)
        if (a.second.Whole() && now >= a.second.at + kClientPauseMs &&
            allowance_.Allows(a.second.uid, now))
            ready.emplace_back(a.second.order, a.first);
    std::sort(ready.begin(), ready.end());
    for (const auto& r : ready) {
        Announced taken = std::move(announced_[r.second]);
        announced_.erase(r.second);
        if (Greet(r.second, std::move(taken))) return;
    }
}

bool PipeRendezvous::Greet(long pid, Announced a) {
    std::string who = "Server: pipe client " + std::to_string(pid);
    std::string sender = Sender(a.uid);
    if (served_.Count() + (handshake_ ? 1 : 0) >= maxClients_) {
        log_.Note("full", sender,
                  who + " refused: " + std::to_string(served_.Count()) +
                      " pipe clients attached already");
        return false;
    }
    // The greeting goes to the pipes announced, and only while their names
    // still stand for them: the client opens the server's pipes by name.
    if (!InPlace(a.data, true) || !InPlace(a.alert, true)) return false;
    auto h = std::make_unique<Handshake>();
    PipeClients::Attached& c = h->client;
    c.pid = pid;
    c.uid = a.data.uid;
    h->dataPath = a.data.path;
    h->alertPath = a.alert.path;
    c.data = std::move(a.data.fd);
    c.alert = std::move(a.alert.fd);
    sender = Sender(c.uid);
    std::string user = " of uid " + std::to_string(c.uid);
    if (a.alert.uid != c.uid) {
        log_.Note("owners", sender, who + " refused: its pipes belong to two users");
        return false;
    }
    if (CountOf(c.uid) >= kMaxPerUser) {
        log_.Note("per user", sender,
                  who + user + " refused: that user holds " + std::to_string(kMaxPerUser) +
                      " pipe clients already");
        return false;
    }
    if (!PutClientPipesInPlace(h.get())) return false;
    long long now = ClockNowMs();
    allowance_.CountGreeting(c.uid, now);
    // Both greetings go out at once; the client reads them as they come.
    if (pipetext::WriteReply(c.data.Get(), kServerGreeting) != 1 ||
        pipetext::WriteReply(c.alert.Get(), kServerGreeting) != 1)
        return false;
    h->deadline = now + kAnswerMs;
    handshake_ = std::move(h);
    return true;
}

long long PipeRendezvous::DueAt() const {
    long long now = ClockNowMs();
    long long due = -1;
    auto sooner = [&](long long at) {
        if (due < 0 || at < due) due = at;
    };
    if (handshake_) sooner(handshake_->deadline);
    for (const auto& a : announced_) {
        bool whole = a.second.Whole();
        sooner(a.second.at + (whole ? kGreetingWaitMs : kAnnounceMs));
        // One is greeted once its client's pause is over and its user's
        // allowance lets it.
        if (whole && !handshake_)
            sooner(std::max(a.second.at + kClientPauseMs, allowance_.AllowedFrom(a.second.uid)));
    }
    if (listenPausedUntil_ > now) sooner(listenPausedUntil_);
    return due;
}
