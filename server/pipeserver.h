// The stand-in server's pipe front end: the server end of the rendezvous and
// every attached pipe client.
//
// Each client answers on its own pipes (replies on its data pipe, alerts on
// its alert pipe), but every client writes its requests on "d_fifo" and its
// alert greeting answer on "a_fifo": one name each for all. So the server
// gives those names to one client only. When it greets a client it hands it
// the pipes now named "d_fifo" and "a_fifo" and puts fresh ones in their
// place, for the next. A client opens both just before it announces, so each
// client greeted writes into pipes of its own, and handshakes run side by
// side: one that stalls delays nobody. Two clients that announced before the
// same greeting (or the later so soon after it that it may have opened the
// pipes before) may hold the same pipes and cannot be told apart: only the
// first is greeted, the other fails its rendezvous and tries again.
//
// The directory may be shared with other users (sticky), so nobody but the
// server may read its pipes (0622): nobody takes another client's requests
// or answers. Fresh pipes are made under unpredictable names and renamed
// into place, so nobody can plant a name first. A text that someone else
// wrote into a client's request pipe is dropped and logged; the client's
// reply-id matching guards it, so it is no reason to drop the client. Each
// user has a few slots of the total, and one handshake at a time; what is
// refused is logged at a bounded rate. The server opens nothing but the two
// pipes a client announced, after checking that they are pipes of its
// directory, of one owner, that the client holds open. The rendezvous is a
// state kept between turns of the server's loop: it never waits, and a
// client that stops half way is dropped after the handshake's time-out.
// Each attached client is logged with the user owning its pipes. Alerts a
// client's pipe cannot take at once wait in its own bounded queue; a client
// whose queue stays full too long, or whose pipes are gone, is dropped.
#pragma once

#include "foundation/ratedlog.h"

#include <deque>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <vector>

class PipeServer {
public:
    // Answers one request text (without its NUL): 0 and the reply, or
    // non-zero to send nothing.
    using Handler = std::function<int(const std::string& request, std::string* reply)>;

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
    // A client has this long from its greeting to both answers (it sleeps a
    // second, then answers the greetings waiting for it).
    static constexpr long kHandshakeMs = 3000;
    // An announced data path waits this long for its alert path.
    static constexpr long kAnnounceMs = 2500;
    static constexpr size_t kMaxAnnounced = 16;
    // What one user (the owner of the client's pipes) may hold of the
    // total: attached clients and handshakes together, announcements not
    // yet greeted, and handshakes at once.
    static constexpr size_t kMaxPerUser = 4;
    static constexpr size_t kMaxAnnouncedPerUser = 2;
    static constexpr size_t kMaxHandshakesPerUser = 1;
    // Alert bytes queued for a client whose pipe is full; a client whose
    // queue stays full this long is dropped.
    static constexpr size_t kAlertQueueBytes = 256 * 1024;
    static constexpr long kAlertStallMs = 15000;
    // A data path read this soon after the request pipe was given to
    // another may come from a client that opened that same pipe: such a
    // client is not greeted.
    static constexpr long kSamePipeMs = 50;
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
        std::deque<std::string> alerts; // waiting for room in the alert pipe
        size_t alertBytes = 0;
        long long fullSince = -1; // when the queue last had no room; -1 room
    };
    struct Announced {
        std::string dataPath, alertPath;
        long long at = 0;
        long long order = 0; // arrival order of the first path
        unsigned uid = 0;    // owner of the first path announced
        // Which pipes were named "d_fifo" and "a_fifo" when its data path
        // came; -1: maybe the ones just given to another.
        long long fifo = -1;
    };

    int CheckDirectory();
    // Logs why the pipes cannot be served and keeps the first such reason.
    void Fail(const std::string& text, int withError = 0);
    // Makes the pipe afresh at the path and opens it: its descriptor, or -1
    // (logged).
    int MakeOwnPipe(const std::string& path);
    // Makes a pipe of the server's own at an unpredictable name of the
    // directory: its descriptor and name, or -1.
    int MakeFreshPipe(const char* name, std::string* made);
    // Puts fresh pipes at "d_fifo" and "a_fifo" and hands the ones they
    // replace to the peer; false (nothing changed) when they could not be
    // made.
    bool TakeSharedFifos(Peer* peer);
    // Opens a client's pipe for writing: a FIFO of the directory reached
    // without a link, that the client holds open; its descriptor and owner,
    // or -1.
    int OpenClientPipe(const std::string& path, unsigned* uid);
    long ClientPid(const std::string& path, const char* name) const;
    // Reads what a pipe holds into its buffer; false when nothing came.
    bool ReadInto(int fd, std::string* buffer);
    // Hands each NUL-ended text at the front of the buffer to take (its
    // bytes and size), then takes them all off at once.
    template <typename Take>
    static void EachText(std::string* buffer, Take take);
    // Takes one NUL-ended text off the front of the buffer; false when none.
    static bool TakeText(std::string* buffer, std::string* text);
    void TakeAnnouncements(std::string* buffer, bool alert);
    size_t CountOf(unsigned uid, bool handshakesOnly) const;
    size_t AnnouncedOf(unsigned uid) const;
    void StartHandshakes();
    // Greets one announced client; false when it was refused.
    bool Greet(long pid, const Announced& a);
    void ServePending();
    // Answers the client's complete requests; false when it was dropped.
    bool ServeClient(Peer& client);
    // One write of an alert and its NUL: 1 written, 0 no room, -1 the pipe
    // is gone.
    static int WriteAlert(int fd, const std::string& text);
    // Writes what waits in the client's alert queue while its pipe takes it;
    // false when the pipe is gone.
    bool DrainAlerts(Peer& client);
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
    long long fifoNumber_ = 0;   // counts the pipes put at "d_fifo"
    long long lastGivenAt_ = -1; // when the request pipe was last given
    std::vector<Peer> pending_;
    std::vector<Peer> clients_;
    std::vector<int> polled_;
    RatedLog log_;
};
