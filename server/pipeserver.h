// The stand-in server's pipe front end: the server end of the rendezvous and
// one pipe client at a time. The pipes "d_fifo" and "a_fifo" are shared by
// every client, so the server could not tell two clients' requests apart: a
// client that completes the rendezvous replaces the one before it.
//
// Who may connect is decided by the pipe directory's permissions: whoever
// may create pipes there may attach. So the server refuses a directory that
// others may write unless it is sticky (or that belongs to another user),
// makes its four pipes itself (whatever stood at their names is removed
// first), follows no symbolic link, and opens nothing else but the two pipes
// a client announced, after checking that they are pipes of its directory.
// The rendezvous is a state kept between turns of the server's loop: it never
// waits, and a client that stops half way is dropped after the handshake's
// time-out. Each attached client is logged with the user owning its pipes.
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

    explicit PipeServer(Handler handler);
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;
    ~PipeServer();

    // 0; 7 when the pipe directory was refused or the server's pipes could
    // not be made (logged).
    int GetStatus() const { return status_; }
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
    // Writes one message on the current client's alert pipe: 0, 118
    // without a client, 10 when the write failed.
    int SendAlert(const char* text);
    bool HasClient() const { return client_.dataFd >= 0; }
    // The user owning the current client's pipes; -1 without a client.
    long ClientUid() const { return HasClient() ? static_cast<long>(client_.uid) : -1; }
    const std::string& GetDirectory() const { return dir_; }

    // Text kept from one pipe at most; more without a NUL is dropped.
    static constexpr size_t kReadSize = 8192;
    // A client has this long from its greeting to both answers (it sleeps a
    // second, then reads each greeting within 5000 ms).
    static constexpr long kHandshakeMs = 7000;
    // An announced data path waits this long for its alert path.
    static constexpr long kAnnounceMs = 2500;
    static constexpr size_t kMaxAnnounced = 16;

private:
    struct Peer {
        int dataFd = -1;
        int alertFd = -1;
        unsigned uid = 0;
        long pid = 0;
        std::string dataPath, alertPath;
        bool dataOk = false, alertOk = false;
        long long deadline = 0;
        void Close();
    };
    struct Announced {
        std::string dataPath, alertPath;
        long long at = 0;
    };

    int CheckDirectory();
    // Makes the pipe name in the directory afresh and opens it: its
    // descriptor, or -1 (logged).
    int MakeOwnPipe(const char* name);
    // Opens a client's pipe: a FIFO of the directory reached without a link;
    // its descriptor and owner, or -1.
    int OpenClientPipe(const std::string& path, unsigned* uid);
    long ClientPid(const std::string& path, const char* name) const;
    // Reads what a pipe holds into its buffer; false when nothing came.
    bool ReadInto(int fd, std::string* buffer);
    // Takes the NUL-ended texts off the front of the buffer.
    static std::vector<std::string> TakeTexts(std::string* buffer);
    void TakeAnnouncements(std::string* buffer, bool alert);
    void StartHandshake();
    void ServeData();
    void ServeAlertAnswers();
    void Expire();
    bool WriteText(int fd, const char* text);

    Handler handler_;
    int status_ = 0;
    std::string dir_;
    int dataListen_ = -1, alertListen_ = -1, dataFifo_ = -1, alertFifo_ = -1;
    std::string dataListenIn_, alertListenIn_, dataIn_, alertIn_;
    std::map<long, Announced> announced_;
    Peer pending_;
    Peer client_;
    std::vector<int> polled_;
};
