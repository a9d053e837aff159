/*
 * Plays the test's side of a pseudo-terminal. The constructor opens the master, grants and unlocks
 * it, finds the slave's name, opens the slave for the test, and then starts Run on its own thread.
 * Run polls the master, records each byte it reads with a timestamp, and writes the responder's
 * replies back. The recorded data, the responder and every write to the master are shared under
 * one mutex, so a Send never interleaves with a reply. Hangup and the destructor set stop_ and
 * join the thread before they close the master.
 */
#include "tests/support/pty_peer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Bytes that arrive before SetResponder is called get no reply, and startMs_ is the zero point of
// every ArrivalMs value.
PtyPeer::PtyPeer() : responder_(Silent()), startMs_(NowMs()) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return;
    char name[128];
    // If any of these three steps fails, the master is closed and master_ stays -1, so Ok() is
    // false and no thread is started for the destructor to join.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
        close(master_);
        master_ = -1;
        return;
    }
    slavePath_ = name;
    // If this open fails, slave_ is -1, but the reader thread still starts on the master.
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    thread_ = std::thread(&PtyPeer::Run, this);
}

PtyPeer::~PtyPeer() {
    // Run checks stop_ after each poll, so the join waits at most about one 20 ms poll plus any
    // reply in progress.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void PtyPeer::SetResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
}

std::string PtyPeer::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<long long> PtyPeer::ArrivalMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
}

bool PtyPeer::WaitReceived(size_t count, int timeoutMs) {
    // The deadline is fixed once. With timeoutMs 500, received_ is checked about every 10 ms until
    // 500 ms have passed. A timeoutMs of 0 or less never enters the loop and returns false, even
    // when count is 0.
    long long end = NowMs() + timeoutMs;
    while (NowMs() < end) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (received_.size() >= count) return true;
        }
        usleep(10000);
    }
    return false;
}

void PtyPeer::Send(const std::string& bytes) {
    // Holding the lock keeps these bytes from interleaving with a reply that Run is writing.
    std::lock_guard<std::mutex> lock(mutex_);
    WriteAll(bytes);
}

void PtyPeer::Hangup() {
    // The thread is joined before the close so that Run is never polling a descriptor that is
    // being closed. Setting master_ to -1 makes later WriteAll calls do nothing, makes Ok() false
    // and keeps the destructor from closing it again.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (master_ >= 0) close(master_);
    master_ = -1;
}

void PtyPeer::WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        // Interrupted or would-block writes are retried after 1 ms. Any other error, or a write of
        // zero bytes, drops the rest silently.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            usleep(1000);
            continue;
        }
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void PtyPeer::Run() {
    while (!stop_) {
        struct pollfd p {
            master_, POLLIN, 0
        };
        // The 20 ms timeout bounds how long it takes to notice stop_.
        int n = poll(&p, 1, 20);
        if (n <= 0) continue;
        if (!(p.revents & POLLIN)) {
            // No program holds the slave at the moment (POLLHUP): wait for one.
            usleep(5000);
            continue;
        }
        char buffer[256];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            usleep(5000);
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // One timestamp is taken for the whole read, so bytes that come in one chunk share an
        // arrival time.
        long long at = NowMs() - startMs_;
        std::string reply;
        for (ssize_t i = 0; i < got; ++i) {
            received_.push_back(buffer[i]);
            arrivals_.push_back(at);
            // The replies for the chunk are joined and written once, still under the lock.
            reply += responder_(buffer[i]);
        }
        WriteAll(reply);
    }
}

PtyPeer::Responder PtyPeer::LoopBack() {
    return [](char c) { return std::string(1, c); };
}

PtyPeer::Responder PtyPeer::Silent() {
    return [](char) { return std::string(); };
}
