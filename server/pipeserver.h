// The stand-in server's pipe front end: the server end of the rendezvous and
// every attached pipe client.
//
// Each client answers on its own pipes (replies on its data pipe, alerts on
// its alert pipe), and writes its requests on "d_fifo" and its alert
// greeting answer on "a_fifo". Those two names carry one client's session
// each: when the server greets a client it first puts at both names pipes
// made afresh for that client (mode 0600, with an ACL entry for the user
// owning the client's pipes), and the client opens them once greeted. So
// nobody but that user and the server can open a client's request pipe,
// from the moment it exists until it is closed. The names stay the
// client's until it has answered on both (or its time is up), so clients
// are greeted one at a time, in the order they announced; a user who
// starts sessions faster than its rate waits while others go first.
//
// The directory may be shared with other users (sticky), so nobody but the
// server may read its pipes: the listen pipes are 0622. Fresh pipes are
// made under unpredictable names and renamed into place, so nobody can
// plant a name first. Each user has a few slots of the total and a few
// announcements waiting; what is refused, and every line a client can
// cause at will, is logged at a bounded rate per user. The server opens
// nothing but the two pipes a client announced, after checking that they
// are pipes of its directory, of one owner, that the client holds open. The
// rendezvous is a state kept between turns of the server's loop: it never
// waits, and a client that stops half way is let go after its time. Each
// client gets a few requests served per turn, so one client's flood holds
// up nobody else's replies. Alerts a client's pipe cannot take at once wait
// in its own bounded queue, which gives up its oldest alerts (those of items
// a later alert tells again first) for newer ones; a client whose queue
// stays full too long, whose reply pipe is full, or whose pipes are gone is
// dropped.
#pragma once

#include "foundation/ratedlog.h"

#include <deque>
#include <functional>
#include <map>
#include <poll.h>
#include <sys/types.h>
#include <string>
#include <vector>

class PipeServer {
public:
    // Answers one request text (without its NUL): 0 and the reply, or
    // non-zero to send nothing (logged as a request not answered). The
    // sender ("uid N") keys what the handler logs about the request.
    using Handler = std::function<int(const std::string& request, std::string* reply,
                                      const std::string& sender)>;

    // Clients attached at once, unless the caller says otherwise.
    static constexpr size_t kMaxClients = 16;

    explicit PipeServer(Handler handler, size_t maxClients = kMaxClients);
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;
    ~PipeServer();

    // 0; 7 when the pipe directory was refused or the server's pipes could
    // not be made (logged).
    int GetStatus() const { return status_; }
    // Why the server's pipes could not be made, as logged first; "" when
    // they were.
    const std::string& Failure() const { return failure_; }
    // Appends the descriptors to watch; Serve takes the same entries back.
    void AddPollFds(std::vector<struct pollfd>* fds);
    // Serves what poll() reported for the entries AddPollFds added, then
    // drops a handshake that is overdue.
    void Serve(const struct pollfd* entries);
    // Milliseconds until a handshake or an announcement runs out; -1 none.
    long MsUntilDue() const;
    // Waits up to timeoutMs for anything to do and does it: 0 when
    // something was served, 62 when nothing came.
    int Poll(long timeoutMs);
    // Writes one message on every attached client's alert pipe, or queues
    // it for a client whose pipe is full: 0 when at least one took it, 118
    // without a client, 10 when none did (a client whose pipe is gone is
    // dropped). The number that took it goes to *sent.
    int SendAlert(const char* text, int* sent = nullptr);
    bool HasClient() const { return !clients_.empty(); }
    size_t ClientCount() const { return clients_.size(); }
    const std::string& GetDirectory() const { return dir_; }

    // Text kept from one pipe at most; more without a NUL is dropped.
    static constexpr size_t kReadSize = 8192;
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
    static constexpr size_t kMaxAnnounced = 16;
    // What one user (the owner of the client's pipes) may hold of the
    // total: attached clients and handshakes together, and announcements
    // not yet greeted.
    static constexpr size_t kMaxPerUser = 4;
    static constexpr size_t kMaxAnnouncedPerUser = 2;
    // New sessions of one user: this many at once, then one each period.
    static constexpr long long kSessionBurst = 4;
    static constexpr long long kSessionEveryMs = 500;
    // What a greeting left unanswered costs its user's credit.
    static constexpr long long kUnansweredCostMs = 2 * kSessionBurst * kSessionEveryMs;
    // Requests of one client served in one turn of the loop.
    static constexpr size_t kRequestsPerTurn = 32;
    // Alert bytes queued for a client whose pipe is full; a client whose
    // queue stays full this long is dropped.
    static constexpr size_t kAlertQueueBytes = 256 * 1024;
    static constexpr long kAlertStallMs = 15000;
    // After texts that are no announcement, the listen pipes rest this long,
    // so a flood costs few turns (a client waits for room to announce).
    static constexpr long kFloodPauseMs = 5;

private:
    // A descriptor owned by one holder; closed when it goes.
    class Fd {
    public:
        Fd() = default;
        explicit Fd(int fd) : fd_(fd) {}
        Fd(Fd&& other) noexcept : fd_(other.Release()) {}
        Fd& operator=(Fd&& other) noexcept;
        Fd(const Fd&) = delete;
        Fd& operator=(const Fd&) = delete;
        ~Fd() { Reset(); }
        int Get() const { return fd_; }
        bool IsOpen() const { return fd_ >= 0; }
        int Release();
        void Reset();

    private:
        int fd_ = -1;
    };
    struct QueuedAlert {
        std::string text;
        std::string items; // the item codes it carries
    };
    struct Peer {
        Fd request; // the server's own pipe that this client writes to
        Fd answer;  // the server's own pipe of its alert greeting answer
        Fd data;    // the client's reply pipe, written here
        Fd alert;   // the client's alert pipe, written here
        std::string requestIn, answerIn;
        unsigned uid = 0;
        long pid = 0;
        std::string dataPath, alertPath;
        bool dataOk = false, alertOk = false;
        long long deadline = 0;
        std::deque<QueuedAlert> alerts; // waiting for room in the alert pipe
        size_t alertBytes = 0;
        long long fullSince = -1; // when the queue last had no room; -1 room
    };
    struct Announced {
        std::string dataPath, alertPath;
        long long at = 0;
        long long order = 0; // arrival order of the first path
        unsigned uid = 0;    // owner of the first path announced
    };

    int CheckDirectory();
    // Logs why the pipes cannot be served and keeps the first such reason.
    void Fail(const std::string& text, int withError = 0);
    // Makes a pipe of the server's own afresh at the path and opens it,
    // with the mode and an ACL entry for the user grant (-1 none): its
    // descriptor, or -1 (logged).
    int MakeOwnPipe(const std::string& path, mode_t mode, long grant = -1);
    // The same at an unpredictable name of the directory: its descriptor
    // and name, or -1.
    int MakeFreshPipe(const char* name, std::string* made, mode_t mode, long grant);
    // Puts pipes made for the peer's user at "d_fifo" and "a_fifo" and
    // gives them to the peer; false when they could not be made.
    bool MakeClientFifos(Peer* peer);
    // Opens a client's pipe for writing: a FIFO of the directory reached
    // without a link, that the client holds open; its descriptor and owner,
    // or -1. Refusals are logged as caused by the user announcedBy.
    int OpenClientPipe(const std::string& path, unsigned announcedBy, unsigned* uid);
    long ClientPid(const std::string& path, const char* name) const;
    // Reads what a pipe holds into its buffer; false when nothing came.
    // Past kReadSize without a NUL only the last keep bytes stay.
    bool ReadInto(int fd, std::string* buffer, size_t keep = 0);
    // Hands each NUL-ended text at the front of the buffer to take (its
    // bytes and size), then takes them all off at once.
    template <typename Take>
    static void EachText(std::string* buffer, Take take);
    // Takes one NUL-ended text off the front of the buffer; false when none.
    static bool TakeText(std::string* buffer, std::string* text);
    void TakeAnnouncements(std::string* buffer, bool alert);
    size_t CountOf(unsigned uid) const;
    size_t AnnouncedOf(unsigned uid) const;
    // Whether the user may start a session now, and counting one.
    bool SessionAllowed(unsigned uid, long long now) const;
    void CountSession(unsigned uid, long long now, long long cost);
    void StartHandshakes();
    // Greets one announced client; false when it was refused.
    bool Greet(long pid, const Announced& a);
    void ServePending();
    // Answers a few of the client's complete requests: null, or why it
    // must be dropped.
    const char* ServeClient(Peer& client);
    // Whether complete requests of the client wait for a turn.
    static bool HasBacklog(const Peer& client);
    // One write of a text and its NUL: 1 written, 0 the pipe is full, -1
    // it is gone.
    static int WriteReply(int fd, const char* text);
    // One write of an alert and its NUL: 1 written, 0 no room, -1 the pipe
    // is gone.
    static int WriteAlert(int fd, const std::string& text);
    // Writes what waits in the client's alert queue while its pipe takes it;
    // false when the pipe is gone.
    bool DrainAlerts(Peer& client);
    // Queues an alert behind the others, giving up old ones when full.
    void QueueAlert(Peer& client, const std::string& message);
    // The item codes of a GCIP text, as one key.
    static std::string ItemsOf(const std::string& alert);
    void Expire();
    void Drop(size_t index, const char* why);
    bool WriteText(int fd, const char* text);

    Handler handler_;
    size_t maxClients_;
    int status_ = 0;
    std::string failure_;
    std::string dir_;
    Fd dataListen_, alertListen_, dataFifo_, alertFifo_;
    std::string dataListenIn_, alertListenIn_;
    std::map<long, Announced> announced_;
    long long arrivals_ = 0;
    long long listenPausedUntil_ = 0;
    // Per user: when its credit of new sessions is whole again.
    std::map<unsigned, long long> sessions_;
    bool starting_ = true;
    std::vector<Peer> pending_;
    std::vector<Peer> clients_;
    std::vector<int> polled_;
    RatedLog log_;
};
