// The far end of a pseudo-terminal for end-to-end runs on a serial line: the
// test holds the master side and plays a smart UPS or a loop-back cable on
// it, from a thread that records every byte the program sent and answers
// each one through a responder.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyPeer {
public:
    // The reply to one received byte (empty: no reply).
    using Responder = std::function<std::string(char)>;

    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool Ok() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    // A descriptor of the slave held by the test, so the line outlives the
    // program's own opens and its settings can be read.
    int SlaveFd() const { return slave_; }

    void SetResponder(Responder responder);
    // Everything the program sent so far, and when each byte came (ms since
    // the peer started).
    std::string Received();
    std::vector<long long> ArrivalMs();
    // Waits until at least count bytes came; false after timeoutMs.
    bool WaitReceived(size_t count, int timeoutMs);
    // Sends bytes on the line unasked.
    void Send(const std::string& bytes);
    // Cuts the line: the master side closes.
    void Hangup();

    // Responders for the usual parts.
    static Responder LoopBack();
    static Responder Silent();

private:
    void Run();
    void WriteAll(const std::string& bytes);

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::mutex mutex_;
    Responder responder_;
    std::string received_;
    std::vector<long long> arrivals_;
    long long startMs_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
