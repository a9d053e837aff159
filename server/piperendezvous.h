// The server end of the pipe rendezvous: the pipe directory, the listen
// pipes where clients announce their own pipes, the greeting queue and the
// handshake. A client whose handshake is answered is handed over to
// PipeClients, which serves it from then on.
//
// A client writes its requests on "d_fifo" and its alert greeting answer on
// "a_fifo". Those two names carry one client's session each: when the
// server greets a client it first puts at both names pipes made afresh for
// that client (mode 0600, with an ACL entry for the user owning the
// client's pipes), and the client opens them once greeted. So nobody but
// that user and the server can open a client's request pipe, from the
// moment it exists until it is closed. The names stay the client's until
// it has answered on both (or its time is up), so clients are greeted one
// at a time, in the order they announced; a user who starts sessions
// faster than its SessionAllowance waits while others go first.
//
// The directory may be shared with other users (sticky), so nobody but the
// server may read its pipes: the listen pipes are 0622. Fresh pipes are
// made under unpredictable names and renamed into place, so nobody can
// plant a name first. Each user has a few slots of the total and a few
// announcements waiting; what is refused, and every line a client can
// cause at will, is logged at a bounded rate per user. The server opens
// nothing but the two pipes a client announced, after checking that they
// are pipes of its directory, of one owner, that a process holds open. An
// announcement stands for the very pipes it found at its names: the server
// opens them when it reads the announcement and greets those, never pipes
// made later under the same names. Pipes no process reads (a client that
// is gone) are never announced, so nobody can spend a user's announcements
// with that user's leftovers, nor fill the places with names that cost
// nothing. The rendezvous is a state kept between turns of the server's
// loop: it never waits, and a client that stops half way is let go after
// its time.
#pragma once

#include "server/fd.h"
#include "server/pipeclients.h"
#include "server/polledfds.h"
#include "server/sessionallowance.h"

#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

class RatedLog;

class PipeRendezvous {
public:
    // A client pipe path is shorter than this.
    static constexpr size_t kMaxPathSize = 80;
    // A client pauses this long after it announces before it reads its
    // greeting, so it is greeted then; it answers at once, within
    // kAnswerMs for both answers.
    static constexpr long kClientPauseMs = 1000;
    static constexpr long kAnswerMs = 800;
    // An announced data path waits this long for its alert path; a whole
    // announcement waits this long for its greeting (the client's pause and
    // its greeting read, after which it has given up).
    static constexpr long kAnnounceMs = 2500;
    static constexpr long kGreetingWaitMs = 6000;
    // What one user (the owner of the client's pipes) may hold of the
    // total: attached clients and handshakes together; and as many
    // announcements not yet greeted, so the windows a user starts at once
    // all attach.
    static constexpr size_t kMaxPerUser = 4;
    // Announcements waiting at most: one user's share more than the users
    // who can hold every client slot can hold, so it takes more users to
    // keep anyone's announcement out than to fill the slots.
    static constexpr size_t AnnouncePlaces(size_t maxClients) {
        return ((maxClients + kMaxPerUser - 1) / kMaxPerUser + 1) * kMaxPerUser;
    }
    // After texts that are no announcement, the listen pipes rest this long,
    // so a flood costs few turns (a client waits for room to announce).
    static constexpr long kFloodPauseMs = 5;

    // Checks the pipe directory and puts the server's pipes in it; served
    // are the clients attached already, which share maxClients slots with
    // the handshake. What peers can cause at will goes to log.
    PipeRendezvous(const PipeClients& served, size_t maxClients, RatedLog& log);
    PipeRendezvous(const PipeRendezvous&) = delete;
    PipeRendezvous& operator=(const PipeRendezvous&) = delete;
    ~PipeRendezvous();

    // 0; 7 when the pipe directory was refused or the server's pipes could
    // not be made (logged).
    int GetStatus() const { return status_; }
    // Why the server's pipes could not be made, as logged first; "" when
    // they were.
    const std::string& Failure() const { return failure_; }
    const std::string& GetDirectory() const { return dir_; }

    // Appends the descriptors to watch; Receive takes the same entries back.
    void AddPollFds(std::vector<struct pollfd>* fds);
    // Reads what poll() reported for the entries AddPollFds added (null:
    // nothing came): announcements and greeting answers.
    void Receive(const struct pollfd* entries);
    // The client whose handshake is answered on both pipes, attached from
    // now on: true and the client, or false while there is none.
    bool TakeAttached(PipeClients::Attached* client);
    // Lets go a handshake and announcements whose time is up, then greets
    // the next announced client that may be greeted.
    void Advance();
    // When a handshake or an announcement runs out, or one may be greeted:
    // the time, else -1.
    long long DueAt() const;

private:
    // One announced pipe: held open from its announcement on, so the
    // greeting goes to that very pipe; dev and ino tell whether its name
    // still stands for it.
    struct AnnouncedPipe {
        std::string path;
        Fd fd;
        dev_t dev = 0;
        ino_t ino = 0;
        unsigned uid = 0;
    };
    struct Announced {
        AnnouncedPipe data, alert;
        long long at = 0;
        long long order = 0; // arrival order of the first path
        unsigned uid = 0;    // owner of the first pipe announced
        bool Whole() const { return data.fd.IsOpen() && alert.fd.IsOpen(); }
    };
    struct Handshake {
        PipeClients::Attached client; // its requestIn: its answer, then its first requests
        std::string answerIn;
        std::string dataPath, alertPath;
        bool dataOk = false, alertOk = false;
        long long deadline = 0;
    };

    int CheckDirectory();
    // Logs why the pipes cannot be served and keeps the first such reason.
    void Fail(const std::string& text, int withError = 0);
    // Makes a pipe of the server's own at an unpredictable name of the
    // directory (name and a random suffix) and opens it, with the mode and
    // an ACL entry for the user grant (-1 none): its descriptor and the
    // name made, or -1 (logged).
    int MakePipeAtRandomName(const char* name, std::string* made, mode_t mode, long grant);
    // The same, then renamed over the path in one step: its descriptor, or
    // -1 (logged).
    int PutFreshPipeInPlace(const std::string& path, mode_t mode, long grant = -1);
    // Puts pipes made for the handshake's user at "d_fifo" and "a_fifo"
    // and gives them to it; false when they could not be made.
    bool PutClientPipesInPlace(Handshake* handshake);
    // Opens a client's pipe for writing: the FIFO that lstat found at the
    // path (named), that a process holds open; its descriptor, or -1
    // (logged).
    int OpenClientPipe(const std::string& path, const struct stat& named);
    // Whether the pipe's name still stands for the pipe announced; when it
    // does not, why is logged if log is set.
    bool InPlace(const AnnouncedPipe& pipe, bool log);
    long ClientPid(const std::string& path, const char* name) const;
    void TakeAnnouncements(std::string* buffer, bool alert);
    // What became of one announced path.
    enum class Taken { Announced, Again, Refused };
    // One announced path of the client pid.
    Taken TakeAnnounced(long pid, const std::string& path, bool alert, long long now);
    void TakeGreetingAnswers();
    // Clients of the user attached or in their handshake.
    size_t CountOf(unsigned uid) const;
    size_t AnnouncedOf(unsigned uid) const;
    void Expire();
    void StartHandshake();
    // Greets one announced client; false when it was refused.
    bool Greet(long pid, Announced a);
    // The users holding announcements, for the line that refuses one.
    std::string AnnouncedUsers() const;

    const PipeClients& served_;
    size_t maxClients_;
    size_t maxAnnounced_;
    RatedLog& log_;
    int status_ = 0;
    std::string failure_;
    std::string dir_;
    bool starting_ = true;
    Fd dataListen_, alertListen_, dataFifo_, alertFifo_;
    std::string dataListenIn_, alertListenIn_;
    // Announcements by the pid in their paths; greeted in arrival order.
    std::map<long, Announced> announced_;
    long long arrivals_ = 0;
    long long listenPausedUntil_ = 0;
    SessionAllowance allowance_;
    // One handshake at a time: see StartHandshake.
    std::unique_ptr<Handshake> handshake_;
    PolledFds polled_;
};
