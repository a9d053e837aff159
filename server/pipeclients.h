// The pipe clients that the rendezvous has attached, served in the server's
// loop. Each answers on its own pipes (replies on its data pipe, alerts on
// its alert pipe) and writes its requests into a pipe made for it alone.
// Each client gets a few requests served per turn, so one client's flood
// holds up nobody else's replies. Alerts a client's pipe cannot take at
// once wait in its own AlertQueue; a client whose queue stays full too
// long, whose reply pipe is full, or whose pipes are gone is dropped.
#pragma once

#include "server/alertqueue.h"
#include "server/fd.h"
#include "server/polledfds.h"

#include <functional>
#include <poll.h>
#include <string>
#include <vector>

class RatedLog;

class PipeClients {
public:
    // Answers one request text (without its NUL): 0 and the reply, or
    // non-zero to send nothing. The sender ("uid N") keys what the handler
    // logs about the request.
    using Handler = std::function<int(const std::string& request, std::string* reply,
                                      const std::string& sender)>;

    // A client that has answered its greeting on both pipes, as the
    // rendezvous hands it over.
    struct Attached {
        Fd request; // the server's own pipe that this client writes to
        Fd answer;  // the server's own pipe of its alert greeting answer
        Fd data;    // the client's reply pipe, written here
        Fd alert;   // the client's alert pipe, written here
        unsigned uid = 0;
        long pid = 0;
        std::string requestIn; // what it wrote after its answer: its first requests
    };

    // Requests of one client served in one turn of the loop.
    static constexpr size_t kRequestsPerTurn = 32;
    // A client whose alert queue stays full this long is dropped.
    static constexpr long kAlertStallMs = 15000;

    // What clients can cause at will goes to log.
    PipeClients(Handler handler, RatedLog& log);
    PipeClients(const PipeClients&) = delete;
    PipeClients& operator=(const PipeClients&) = delete;

    // Takes the client on and serves what it has sent already.
    void Attach(Attached client);
    // Appends the descriptors to watch; Serve takes the same entries back.
    void AddPollFds(std::vector<struct pollfd>* fds);
    // Serves what poll() reported for the entries AddPollFds added (null:
    // nothing came): drops clients that are gone, writes waiting alerts,
    // answers a turn's requests of each, drops one whose queue stayed full.
    void Serve(const struct pollfd* entries);
    // When a client's requests wait for a turn or its queue is due to be
    // given up on: the time, else -1.
    long long DueAt() const;
    // Writes one message on every client's alert pipe, or queues it for a
    // client whose pipe is full: how many took it (a client whose pipe is
    // gone is dropped).
    int SendAlert(const std::string& message);

    size_t Count() const { return clients_.size(); }
    // Clients whose pipes belong to the user.
    size_t CountOf(unsigned uid) const;

private:
    struct Client {
        Attached pipes;
        std::string answerIn;
        AlertQueue alerts; // waiting for room in the alert pipe
    };

    // Answers a few of the client's complete requests: null, or why it
    // must be dropped.
    const char* ServeClient(Client& client);
    // Writes what waits in the client's alert queue while its pipe takes it;
    // false when the pipe is gone.
    bool DrainAlerts(Client& client);
    void QueueAlert(Client& client, const std::string& message);
    void Drop(size_t index, const char* why);

    Handler handler_;
    RatedLog& log_;
    std::vector<Client> clients_;
    PolledFds polled_;
};
