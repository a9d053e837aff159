/*
 * Runs one turn of the pipe front end. AddPollFds lists the rendezvous's descriptors first and the
 * clients' after them, and remembers how many the rendezvous added. Serve uses that count to give
 * each part its own slice of poll()'s results, moves a client whose handshake finished into the
 * client set, and only then advances the rendezvous. Poll chains these steps and shortens its wait
 * to the earliest deadline among the rendezvous, the clients and the log.
 */
#include "server/pipeserver.h"

#include "foundation/cdefine.h"
#include "foundation/clock.h"

#include <utility>

PipeServer::PipeServer(Handler handler, size_t maxClients)
    : clients_(std::move(handler), log_), rendezvous_(clients_, maxClients, log_) {}

PipeServer::~PipeServer() = default;

void PipeServer::AddPollFds(std::vector<struct pollfd>* fds) {
    size_t before = fds->size();
    rendezvous_.AddPollFds(fds);
    // This is the offset of the clients' first entry in fds, so each Serve must follow the
    // AddPollFds that filled its entries.
    rendezvousEntries_ = fds->size() - before;
    clients_.AddPollFds(fds);
}

void PipeServer::Serve(const struct pollfd* entries) {
    rendezvous_.Receive(entries);
    // A null entries means nothing came and is passed on as null, never offset into a bogus
    // pointer.
    clients_.Serve(entries ? entries + rendezvousEntries_ : nullptr);
    rendezvousEntries_ = 0;
    PipeClients::Attached attached;
    if (rendezvous_.TakeAttached(&attached)) clients_.Attach(std::move(attached));
    // After the hand-over, so the next greeting counts the client attached.
    rendezvous_.Advance();
    log_.TellDue();
}

long PipeServer::MsUntilDue() const {
    long long now = ClockNowMs();
    long long due = rendezvous_.DueAt();
    // A deadline of -1 means none. For example, rendezvous -1, clients 500 and log 300 give 300.
    for (long long at : {clients_.DueAt(), log_.DueAt()})
        if (at >= 0 && (due < 0 || at < due)) due = at;
    if (due < 0) return -1;
    return due <= now ? 0 : static_cast<long>(due - now);
}

int PipeServer::Poll(long timeoutMs) {
    if (GetStatus() != 0) return rc::ReadFailed;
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
    int took = clients_.SendAlert(text ? text : "");
    if (sent) *sent = took;
    return took > 0 ? 0 : rc::WriteFailed;
}
