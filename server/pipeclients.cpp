/*
 * Keeps a vector of clients, each with the pipes the rendezvous handed over, a buffer for its
 * answer pipe and an AlertQueue. Each loop turn AddPollFds registers the client pipes in polled_,
 * and Serve reads poll's results back through it in three passes: dropping clients whose pipes are
 * gone while writing waiting alerts and reading input, answering up to kRequestsPerTurn requests
 * each, then dropping clients whose alert queue stayed full for kAlertStallMs. Drop erases from
 * the vector, so every loop moves its index on only when the client stays.
 */
#include "server/pipeclients.h"

#include "comm/transport/fifonames.h"
#include "foundation/clock.h"
#include "foundation/ratedlog.h"
#include "server/pipetext.h"

#include <strings.h>
#include <utility>

namespace {

// This "uid N" text keys both the rated log notes and what the handler logs.
std::string Sender(unsigned uid) {
    return "uid " + std::to_string(uid);
}

} // namespace

PipeClients::PipeClients(Handler handler, RatedLog& log)
    : handler_(std::move(handler)), log_(log) {}

size_t PipeClients::CountOf(unsigned uid) const {
    size_t n = 0;
    for (const Client& c : clients_)
        if (c.pipes.uid == uid) ++n;
    return n;
}

void PipeClients::Attach(Attached attached) {
    log_.Note("attached", Sender(attached.uid),
              "Server: pipe client " + std::to_string(attached.pid) +
                  " attached; its pipes belong to uid " + std::to_string(attached.uid));
    Client client;
    client.pipes = std::move(attached);
    clients_.push_back(std::move(client));
    // A client may already have written all its first requests, so they are answered now rather
    // than after poll reports new bytes, which might never come.
    if (const char* fault = ServeClient(clients_.back())) Drop(clients_.size() - 1, fault);
}

void PipeClients::AddPollFds(std::vector<struct pollfd>* fds) {
    // Rebuilt every turn, since clients are dropped and the request pipe is left out while too
    // much waits unread.
    polled_.Clear();
    for (const Client& c : clients_) {
        // A client whose requests wait for their turns is read no further
        // meanwhile: its flood stays in its own pipe.
        if (c.pipes.requestIn.size() < 4 * pipetext::kReadSize)
            polled_.Add(fds, c.pipes.request.Get(), POLLIN);
        // Kept open, so a late answer written into it never finds it gone.
        polled_.Add(fds, c.pipes.answer.Get(), POLLIN);
        // Nothing asked: poll() still reports a pipe whose reader is gone.
        polled_.Add(fds, c.pipes.data.Get(), 0);
        // POLLOUT is asked only while alerts wait, since a pipe with room would wake poll at once
        // on every turn.
        polled_.Add(fds, c.pipes.alert.Get(), c.alerts.Empty() ? 0 : POLLOUT);
    }
}

void PipeClients::Serve(const struct pollfd* entries) {
    polled_.Take(entries);
    for (size_t i = 0; i < clients_.size();) {
        Client& c = clients_[i];
        // Gone pipes are checked first, because writing alerts or replies to them would fail.
        if (polled_.Gone(c.pipes.data) || polled_.Gone(c.pipes.alert)) {
            Drop(i, "its pipes are gone");
            continue;
        }
        if (polled_.Ready(c.pipes.alert) && !DrainAlerts(c)) {
            Drop(i, "its alert pipe is gone");
            continue;
        }
        if (polled_.Ready(c.pipes.request))
            pipetext::ReadInto(c.pipes.request.Get(), &c.pipes.requestIn);
        if (polled_.Ready(c.pipes.answer)) {
            pipetext::ReadInto(c.pipes.answer.Get(), &c.answerIn);
            // What arrives on the answer pipe is read only to keep that pipe from filling, and
            // then thrown away.
            c.answerIn.clear();
        }
        ++i;
    }
    // Every client is served, not only those with new bytes, so requests held back by an earlier
    // turn's limit get their turn.
    for (size_t i = 0; i < clients_.size();) {
        if (const char* fault = ServeClient(clients_[i])) {
            Drop(i, fault);
            continue;
        }
        ++i;
    }
    long long now = ClockNowMs();
    for (size_t i = 0; i < clients_.size();) {
        long long fullSince = clients_[i].alerts.FullSince();
        // FullSince is negative while the queue is not full. Full since 1000 ms with now at 16000
        // gives 15000, which reaches kAlertStallMs and drops the client.
        if (fullSince >= 0 && now - fullSince >= kAlertStallMs) {
            Drop(i, "its alert pipe stayed full");
            continue;
        }
        ++i;
    }
}

// Each text taken is one complete request; empty texts and stray greetings count toward the turn's
// limit too. When the handler fails, the client gets no reply and only a rated log note.
const char* PipeClients::ServeClient(Client& client) {
    const char* fault = nullptr;
    size_t served = 0;
    std::string text;
    const unsigned uid = client.pipes.uid;
    // A few requests each turn: one client's flood waits for its next turn
    // rather than holding up the others' replies.
    while (!fault && served < kRequestsPerTurn &&
           pipetext::TakeText(&client.pipes.requestIn, &text)) {
        ++served;
        if (text.empty()) continue;
        if (strcasecmp(text.c_str(), fifonames::kClientGreeting) == 0) {
            log_.Note("stray", Sender(uid),
                      "Server: pipe client " + std::to_string(client.pipes.pid) +
                          ": a stray greeting answer on its request pipe dropped");
            continue;
        }
        std::string reply;
        if (!handler_ || handler_(text, &reply, Sender(uid)) != 0) {
            log_.Note("junk", Sender(uid),
                      "Server: pipe client " + std::to_string(client.pipes.pid) + " of uid " +
                          std::to_string(uid) + ": a request not answered");
            continue;
        }
        int written = pipetext::WriteReply(client.pipes.data.Get(), reply.c_str());
        // The loop stops at the first fault, and the request just taken is not answered.
        if (written == 0) fault = "its reply pipe is full (it reads no replies)";
        if (written < 0) fault = "its reply pipe is gone";
    }
    return fault;
}

// A buffered complete request makes the due time now, so the loop does not sleep on it; a queue
// full since 5000 ms is due at 20000.
long long PipeClients::DueAt() const {
    long long due = -1;
    auto sooner = [&](long long at) {
        if (due < 0 || at < due) due = at;
    };
    for (const Client& c : clients_) {
        if (c.alerts.FullSince() >= 0) sooner(c.alerts.FullSince() + kAlertStallMs);
        // Complete requests wait for a turn.
        if (c.pipes.requestIn.find('\0') != std::string::npos) sooner(ClockNowMs());
    }
    return due;
}

bool PipeClients::DrainAlerts(Client& client) {
    while (!client.alerts.Empty()) {
        int written = pipetext::WriteAlert(client.pipes.alert.Get(), client.alerts.Front());
        if (written == 0) return true;
        if (written < 0) return false;
        // A message is removed only after a write took it, so one the pipe refused stays first in
        // line.
        client.alerts.PopFront();
    }
    return true;
}

void PipeClients::QueueAlert(Client& client, const std::string& message) {
    // Push gives the number of older alerts given up to make room, and the note carries that
    // count.
    long lost = client.alerts.Push(message, ClockNowMs());
    if (lost > 0)
        log_.Note("queue full", Sender(client.pipes.uid),
                  "Server: pipe client " + std::to_string(client.pipes.pid) +
                      ": alert queue full, older alerts given up for newer",
                  lost);
}

int PipeClients::SendAlert(const std::string& message) {
    int took = 0;
    for (size_t i = 0; i < clients_.size();) {
        Client& c = clients_[i];
        // Alerts go out in order: at once when none wait, else behind them.
        int written =
            DrainAlerts(c)
                ? (c.alerts.Empty() ? pipetext::WriteAlert(c.pipes.alert.Get(), message) : 0)
                : -1;
        if (written < 0) {
            Drop(i, "its alert pipe is gone");
            continue;
        }
        // A client whose pipe is full still counts as having taken the message, since it is queued
        // for it.
        if (written == 0) QueueAlert(c, message);
        ++took;
        ++i;
    }
    return took;
}

void PipeClients::Drop(size_t index, const char* why) {
    const Attached& c = clients_[index].pipes;
    // The note is written before the erase, which leaves c dangling.
    log_.Note("dropped", Sender(c.uid),
              "Server: pipe client " + std::to_string(c.pid) + " dropped: " + why + " (uid " +
                  std::to_string(c.uid) + ")");
    clients_.erase(clients_.begin() + static_cast<long>(index));
}
