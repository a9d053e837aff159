// The stand-in server's pipe front end: the server end of the rendezvous and
// every attached pipe client.
//
// Each client answers on its own pipes (replies on its data pipe, alerts on
// its alert pipe), but every client writes its requests on "d_fifo": one
// name for all. So the server gives that name to one client only. When it
// greets a client it hands it the pipe now named "d_fifo" and puts a fresh
// pipe in its place, for the next. A client opens "d_fifo" just before it
// announces, so each client greeted writes its requests into a pipe of its
// own. Two clients that announced before the same greeting (or the later so
// soon after it that it may have opened the pipe before) may hold the same
// pipe and cannot be told apart: only the first is greeted, the other fails
// its rendezvous and tries again on a fresh pipe.
// Should one still answer a greeting on another client's request pipe, that
// pipe no longer says who wrote what: its client is dropped and the
// newcomer not attached, so no client ever gets another's reply; both
// attach again on fresh pipes. Request ids cannot tell them apart: two
// processes count their ids alike.
//
// Who may connect is decided by the pipe directory's permissions: whoever
// may create pipes there may attach. So the server refuses a directory that
// others may write unless it is sticky (or that belongs to another user),
// makes its pipes itself (whatever stood at their names is removed first),
// follows no symbolic link, and opens nothing else but the two pipes a
// client announced, after checking that they are pipes of its directory
// that the client holds open. The rendezvous is a state kept between turns
// of the server's loop: it never waits, and a client that stops half way is
// dropped after the handshake's time-out. Each attached client is logged
// with the user owning its pipes; a client whose pipes are gone (closed, or
// too full to take a reply or an alert) is dropped.
#pragma once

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
    // Writes one message on every attached client's alert pipe: 0 when at
    // least one took it, 118 without a client, 10 when every write failed
    // (such a client is dropped). The number that took it goes to *sent.
    int SendAlert(const char* text, int* sent = nullptr);
    bool HasClient() const { return !clients_.empty(); }
    size_t ClientCount() const { return clients_.size(); }
    const std::string& GetDirectory() const { return dir_; }

    // Text kept from one pipe at most; more without a NUL is dropped.
    static constexpr size_t kReadSize = 8192;
    // A client has this long from its greeting to both answers (it sleeps a
    // second, then reads each greeting within 5000 ms).
    static constexpr long kHandshakeMs = 7000;
    // An announced data path waits this long for its alert path.
    static constexpr long kAnnounceMs = 2500;
    static constexpr size_t kMaxAnnounced = 16;
    // A data path read this soon after the request pipe was given to
    // another may come from a client that opened that same pipe: such a
    // client is not greeted.
    static constexpr long kSamePipeMs = 50;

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
        Fd data;    // the client's reply pipe, written here
        Fd alert;   // the client's alert pipe, written here
        std::string requestIn;
        unsigned uid = 0;
        long pid = 0;
        std::string dataPath, alertPath;
        bool dataOk = false, alertOk = false;
        long long deadline = 0;
        bool Active() const { return data.IsOpen(); }
    };
    struct Announced {
        std::string dataPath, alertPath;
        long long at = 0;
        // Which pipe named "d_fifo" when its data path came; -1: maybe the
        // one just given to another.
        long long fifo = -1;
    };

    int CheckDirectory();
    // Logs why the pipes cannot be served and keeps the first such reason.
    void Fail(const std::string& text, int withError = 0);
    // Makes the pipe afresh at the path and opens it: its descriptor, or -1
    // (logged).
    int MakeOwnPipe(const std::string& path);
    // Puts a fresh pipe at "d_fifo" and answers the one it replaces, or -1
    // (then nothing changed).
    int TakeDataFifo();
    // Opens a client's pipe for writing: a FIFO of the directory reached
    // without a link, that the client holds open; its descriptor and owner,
    // or -1.
    int OpenClientPipe(const std::string& path, unsigned* uid);
    long ClientPid(const std::string& path, const char* name) const;
    // Reads what a pipe holds into its buffer; false when nothing came.
    bool ReadInto(int fd, std::string* buffer);
    // Takes the NUL-ended texts off the front of the buffer.
    static std::vector<std::string> TakeTexts(std::string* buffer);
    // Takes one NUL-ended text off the front of the buffer; false when none.
    static bool TakeText(std::string* buffer, std::string* text);
    void TakeAnnouncements(std::string* buffer, bool alert);
    void StartHandshake();
    void ServePending();
    // Answers the client's complete requests; false when it was dropped.
    bool ServeClient(Peer& client);
    void ServeAlertAnswers();
    void Expire();
    void Drop(size_t index, const char* why);
    bool WriteText(int fd, const char* text);

    Handler handler_;
    size_t maxClients_;
    int status_ = 0;
    std::string failure_;
    std::string dir_;
    Fd dataListen_, alertListen_, dataFifo_, alertFifo_;
    std::string dataListenIn_, alertListenIn_, alertIn_;
    std::map<long, Announced> announced_;
    long long fifoNumber_ = 0;   // counts the pipes put at "d_fifo"
    long long lastGivenAt_ = -1; // when the request pipe was last given
    Peer pending_;
    std::vector<Peer> clients_;
    std::vector<int> polled_;
};
