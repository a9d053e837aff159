// The server end of the pipe rendezvous: watches the data listen pipe, reads
// the client pipe paths a client announces, builds the two channels to that
// client and verifies them with the greeting exchange.
#pragma once

#include "comm/transport/fifo.h"
#include "comm/server/listener.h"
#include "foundation/ratedlog.h"

#include <memory>
#include <string>

class FifoListener : public Listener {
public:
    // Makes and opens the listen pipes under the lock "./.init_fifo", which
    // keeps clients of this user from attaching meanwhile (a lock file of
    // another user, or a link in its place, is not used). Status 7 when a
    // listen pipe did not open.
    FifoListener();
    // Closes the listen pipes.
    ~FifoListener() override;

    int SpareA() override { return 0; }
    int SpareB() override { return 0; }
    // Reads one announced pair of client pipe paths and, when both are
    // client pipes of this server's temporary directory for one process id,
    // builds, opens and verifies the data and alert channels to them: a new
    // List holding the data pair and then the alert pair (the caller owns
    // both), or null. Tells the log's counts that are due first.
    List* Accept() override;
    int GetHostName(char* buffer, size_t size) override;
    int GetFd() override;

    // Greets the client on the pair and reads its answer: 0, or 85.
    virtual int VerifyConnection(Stream* pair);

    // The process id of a client pipe path "<dir>/<name>.<pid>" of this
    // server's temporary directory, or -1 for any other text.
    long ClientPid(const std::string& path, const char* name) const;
    const std::string& GetDirectory() const { return dir_; }
    // 0, or 7 when the listen pipes could not be opened.
    int GetStatus() const { return status_; }

private:
    // One announced path, read within the listen time-out; "" when none.
    std::string ReadAnnounced(Fifo* listen);

    std::unique_ptr<Fifo> dataListen_;
    std::unique_ptr<Fifo> alertListen_;
    char dataPath_[Fifo::PathSize];
    char alertPath_[Fifo::PathSize];
    std::string dir_;
    int status_ = 0;
    // Any local user may write the listen pipe: what it causes is logged at
    // a bounded rate.
    RatedLog log_;
};
