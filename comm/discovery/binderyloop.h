// The discovery task "Client Bindery": one cycle broadcasts the query,
// collects the answers into the bindery's entries and ages out servers that
// went silent.
#pragma once

#include "foundation/threadable.h"

#include <string>

class UnixClientBindery;
class UnixBinderyEntry;

// Silent receive waits after which a cycle still listens: 3 for the first
// cycle of the process, 0 from the end of every cycle on. The first cycle
// keeps listening that long only while no server has answered: answers come
// in a burst after the query, so once one has come, a silent wait ends the
// cycle as in every later one; a straggler waits in the socket for the next
// cycle, 5 s on.
extern int DiscoveryRetryLimit;

class UnixClientBinderyLoop : public Threadable {
public:
    // Answers handled in one cycle at most, so a flood of datagrams cannot
    // hold the process in one cycle.
    static constexpr int kMaxAnswersPerCycle = 64;
    static constexpr int kReceiveWaitMs = 200;
    static constexpr int kAgeLimitSeconds = 30;
    // Widths of the answer's fields.
    static constexpr size_t kHostMax = 63;
    static constexpr size_t kModelMax = 63;
    static constexpr size_t kSaltMax = 128;

    // The port is the setting NETSOCKETADDRESSBINDERY (default 5456).
    explicit UnixClientBinderyLoop(UnixClientBindery* bindery);

    // One discovery cycle; the answer of posting the bindery's lock.
    int Run() override;
    // Sets the status text for the UPS status flags and, for the states
    // that need attention, the first character of the mark.
    virtual int StatusText(int flags, std::string* text, std::string* mark);

    // What one usable answer says.
    struct AnswerText {
        std::string display;
        std::string host;
        std::string salt;
    };
    enum { Ignored = -1 };
    // Decodes one answer without touching the entries: 0 and out filled;
    // Ignored for an answer that is not a discovery answer or whose host
    // text or salt does not fit or whose salt costs too much; 11 when it
    // does not decode.
    int ReadAnswer(const char* text, AnswerText* out);
    // Reads one answer (from the address source) into the entries: 0 (also
    // for an answer that is ignored), 11 when it does not decode, 119 when
    // no entry could be made.
    int ParseReply(const char* text, const std::string& source = std::string());
    // Takes the new entry into the list (or updates the entry of its host
    // text); 0, or 119 without bindery, list or entry. The entry is always
    // taken over.
    int Merge(UnixBinderyEntry* entry);
    // Servers added or touched by Merge since the current cycle began.
    int GetAnswered() const { return answered_; }
    // Removes, with event 7026, every entry older than 30 seconds.
    void Age();

    int GetPort() const { return port_; }

private:
    UnixClientBindery* bindery_;
    int port_;
    int answered_ = 0;
};
