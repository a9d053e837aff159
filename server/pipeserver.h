// The stand-in server's pipe front end: the rendezvous (PipeRendezvous),
// which greets pipe clients one at a time and hands each over once it has
// answered, and the attached clients (PipeClients), served a few requests
// per turn each, with their alerts.
#pragma once

#include "foundation/ratedlog.h"
#include "server/alertqueue.h"
#include "server/frontend.h"
#include "server/pipeclients.h"
#include "server/piperendezvous.h"
#include "server/pipetext.h"
#include "server/sessionallowance.h"

#include <poll.h>
#include <string>
#include <vector>

class PipeServer : public FrontEnd {
public:
    // Answers one request text (without its NUL): 0 and the reply, or
    // non-zero to send nothing (logged as a request not answered). The
    // sender ("uid N") keys what the handler logs about the request.
    using Handler = PipeClients::Handler;

    // Clients attached at once, unless the caller says otherwise.
    static constexpr size_t kMaxClients = 16;

    explicit PipeServer(Handler handler, size_t maxClients = kMaxClients);
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;
    ~PipeServer() override;

    // 0; 7 when the pipe directory was refused or the server's pipes could
    // not be made (logged).
    int GetStatus() const override { return rendezvous_.GetStatus(); }
    // Why the server's pipes could not be made, as logged first; "" when
    // they were.
    const std::string& Failure() const override { return rendezvous_.Failure(); }
    void AddPollFds(std::vector<struct pollfd>* fds) override;
    // Serves what poll() reported for the entries AddPollFds added, then
    // drops a handshake that is overdue and tells the log's counts when due.
    void Serve(const struct pollfd* entries) override;
    // Milliseconds until a handshake or an announcement runs out or a count
    // of the log is due; -1 none.
    long MsUntilDue() const override;
    // Waits up to timeoutMs for anything to do and does it: 0 when
    // something was served, 62 when nothing came.
    int Poll(long timeoutMs);
    // Writes one message on every attached client's alert pipe, or queues
    // it for a client whose pipe is full: 0 when at least one took it, 118
    // without a client, 10 when none did (a client whose pipe is gone is
    // dropped). The number that took it goes to *sent.
    int SendAlert(const char* text, int* sent = nullptr);
    bool HasClient() const { return clients_.Count() > 0; }
    size_t ClientCount() const { return clients_.Count(); }
    const std::string& GetDirectory() const { return rendezvous_.GetDirectory(); }

    // The limits of its parts, as callers and tests know them.
    static constexpr size_t kReadSize = pipetext::kReadSize;
    static constexpr size_t kMaxPathSize = PipeRendezvous::kMaxPathSize;
    static constexpr long kClientPauseMs = PipeRendezvous::kClientPauseMs;
    static constexpr long kAnswerMs = PipeRendezvous::kAnswerMs;
    static constexpr long kAnnounceMs = PipeRendezvous::kAnnounceMs;
    static constexpr long kGreetingWaitMs = PipeRendezvous::kGreetingWaitMs;
    static constexpr size_t kMaxAnnounced = PipeRendezvous::AnnouncePlaces(kMaxClients);
    static constexpr size_t kMaxPerUser = PipeRendezvous::kMaxPerUser;
    static constexpr long long kSessionBurst = SessionAllowance::kSessionBurst;
    static constexpr long long kSessionEveryMs = SessionAllowance::kSessionEveryMs;
    static constexpr long long kUnansweredCostMs = SessionAllowance::kUnansweredCostMs;
    static constexpr size_t kRequestsPerTurn = PipeClients::kRequestsPerTurn;
    static constexpr size_t kAlertQueueBytes = AlertQueue::kBytes;
    static constexpr long kAlertStallMs = PipeClients::kAlertStallMs;
    static constexpr long kFloodPauseMs = PipeRendezvous::kFloodPauseMs;

private:
    // Declared first: both parts log through it.
    RatedLog log_;
    PipeClients clients_;
    PipeRendezvous rendezvous_;
    // Entries of the rendezvous at the front of what AddPollFds added.
    size_t rendezvousEntries_ = 0;
};
