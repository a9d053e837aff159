/*
 * Runs the client side of discovery. Run builds a query with the bindery's codec, broadcasts it on
 * the configured port and reads answers. Each answer goes through ParseReply and ReadAnswer into
 * Merge, which publishes 7025 for a new server and 7027 for a changed display text. Age then drops
 * servers that have been silent for over 30 seconds, with 7026, and Run posts the bindery's lock.
 * answered_ counts this cycle's merges and decides when a cycle stops, while DiscoveryRetryLimit
 * falls to 0 after the first cycle.
 */
#include "comm/discovery/binderyloop.h"

#include "comm/discovery/bindery.h"
#include "comm/link/saltcost.h"
#include "comm/discovery/unixbinderyentry.h"
#include "comm/discovery/unixclientbindery.h"
#include "foundation/clock.h"
#include "foundation/configmgr.h"
#include "foundation/event.h"
#include "foundation/globals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The end of each Run sets this to 0, so only the first cycle waits through several silent
// receives.
int DiscoveryRetryLimit = 3;

namespace {

const int kBinderyPortCode = 179;

// A decimal number of at most nine digits, nothing else; -1 otherwise.
long StrictNumber(const char* text) {
    if (!text || !*text) return -1;
    long value = 0;
    int digits = 0;
    for (; *text; ++text) {
        // Nine digits keep the value below 1e9, inside even a 32-bit long. A sign, a space or a
        // tenth digit gives -1.
        if (*text < '0' || *text > '9' || ++digits > 9) return -1;
        value = value * 10 + (*text - '0');
    }
    return value;
}

int ConfiguredPort() {
    // The text starts as the default, so a missing setting leaves 5456. A non-numeric value, 0 or
    // anything above 65535 (such as "70000") also falls back to 5456.
    char text[16] = "5456";
    if (gConfigManager) gConfigManager->Get(kBinderyPortCode, text, sizeof text);
    long port = StrictNumber(text);
    return port > 0 && port < 65536 ? static_cast<int>(port) : 5456;
}

} // namespace

UnixClientBinderyLoop::UnixClientBinderyLoop(UnixClientBindery* bindery) : bindery_(bindery), port_(ConfiguredPort()) {
    SetName("Client Bindery");
}

int UnixClientBinderyLoop::Run() {
    if (!bindery_) return rc::NullArgument;
    // Reset here so the stop rule below sees only the merges of this cycle.
    answered_ = 0;
    TransactionGroup group(txkind::Change);
    group.AddItem(new TransactionItem(txkind::Change, bindery::Query, nullptr));
    Protocol* protocol = bindery_->GetProtocol();
    // The query stays all zeros without a codec or command, and the broadcast then carries an
    // empty query.
    char query[bindery::kDatagramSize] = {};
    if (protocol) {
        protocol->BuildRequests(&group);
        List* messages = group.GetMessageList();
        auto* m = messages ? static_cast<Message*>(messages->First()) : nullptr;
        if (m && m->GetCommand()) std::snprintf(query, sizeof query, "%s", m->GetCommand());
    }
    UdpSocket* socket = bindery_->GetSocket();
    int length = sizeof query;
    // Without a socket, or when the broadcast fails, the bindery is disabled and no answer is
    // awaited; Age and the lock post still run.
    int sent = socket ? socket->Broadcast(port_, query, &length) : rc::WrongSocketKind;
    if (sent != 0) {
        bindery_->SetDisabled(1);
    } else {
        int silent = 0;
        bool quietAfterAnswer = false;
        int result = 0;
        int answers = 0;
        // Trace: in the first cycle (limit 3) with no server, timeouts raise silent to 4 and stop
        // after about 800 ms of waiting. A later cycle (limit 0) stops at its first 200 ms
        // timeout. A timeout after any merge, an error or 64 datagrams also ends the loop.
        do {
            char buffer[bindery::kDatagramSize] = {};
            AddressType sender;
            int port = 0;
            int size = sizeof buffer; // at most 255 bytes and the NUL
            int received = socket->RecvFrom(&sender, &port, buffer, &size, kReceiveWaitMs);
            if (received == 0) {
                // answers counts every datagram, even an ignored one, so the cap bounds datagrams.
                // A nonzero ParseReply ends the cycle.
                result = ParseReply(buffer, sender.GetDottedText());
                ++answers;
            } else if (received == rc::Timeout) {
                ++silent;
                // This uses merges, not datagrams, so ignored answers never shorten the first
                // cycle.
                quietAfterAnswer = answered_ > 0;
                result = 0;
            } else {
                result = received;
            }
        } while (silent <= DiscoveryRetryLimit && !quietAfterAnswer && result == 0 && answers < kMaxAnswersPerCycle);
    }
    Age();
    DiscoveryRetryLimit = 0;
    return bindery_->GetLock()->Post();
}

int UnixClientBinderyLoop::StatusText(int flags, std::string* text, std::string* mark) {
    if (!text || !mark) return rc::NullArgument;
    // Only mark[0] is ever written. A mark shorter than two characters becomes two spaces first,
    // and a '!' already there stays.
    if (mark->size() < 2) *mark = "  ";
    struct Row {
        bool matches;
        const char* text;
        bool attention;
    };
    const Row rows[] = {
        {flags == 0, "On Line", false},
        {(flags & 0x80) != 0, "Alarm Test In Progress", false},
        {(flags & 0x20) != 0, "Self Test In Progress", false},
        {(flags & 0x8) != 0, "Calibrating Run Time", false},
        {(flags & 0x400) != 0, "Shutting Down", true},
        {(flags & 0x200) != 0, "Abnormal Condition Detected", true},
        {(flags & 0x2) != 0 && (flags & 0x1) != 0, "Low Battery", true},
        {(flags & 0x2) != 0, "Has a Bad Battery", true},
        {(flags & 0x1) != 0, "On Battery", true},
        {(flags & 0x100) != 0, "Overloaded", true},
        {(flags & 0x4) != 0, "Liftara Activated", true},
        {(flags & (0x800 | 0x1000 | 0x2000)) != 0, "On Bypass", true},
        {(flags & 0x10) != 0, "Needs a New Battery", true},
        {(flags & 0x4000) != 0, "Simulating Power Failure", false},
    };
    // The first matching row wins. So 0x3 gives "Low Battery" with '!', and 0x81 gives "Alarm Test
    // In Progress" with none. Bits that no row tests, such as 0x8000 alone, end as "Status
    // Unknown" with '?'.
    for (const Row& row : rows) {
        if (!row.matches) continue;
        *text = row.text;
        if (row.attention) (*mark)[0] = '!';
        return 0;
    }
    *text = "Status Unknown";
    (*mark)[0] = '?';
    return 0;
}

int UnixClientBinderyLoop::ReadAnswer(const char* text, AnswerText* out) {
    Protocol* protocol = bindery_ ? bindery_->GetProtocol() : nullptr;
    if (!protocol || !text) return rc::ReadFailed;
    std::unique_ptr<TransactionGroup> group(protocol->DecodeGroup(text));
    if (!group) return rc::ReadFailed;
    TransactionItem* item = group->FirstItem();
    if (!item || item->GetCode() != bindery::Answer || !out) return Ignored;

    std::string salt;
    std::string mark = "  ";
    std::string status = "Status Unknown";
    std::string model = "Unknown UPS Model";
    // 302 is the link state that shows the UPS line. An answer with no readable link state keeps
    // it.
    long link = 302;
    std::string host = item->GetValue() && *item->GetValue() ? item->GetValue() : "Unknown Host";
    for (Attribute* a = item->FirstAttribute(); a; a = item->NextAttribute()) {
        const char* value = a->GetValue();
        if (!value) continue;
        switch (a->GetCode()) {
        case bindery::ModelName:
            // A long model name is cut to 63 characters, while a host text or salt that is too
            // long drops the answer below.
            model.assign(value, strnlen(value, kModelMax));
            break;
        case bindery::LinkState: {
            long n = StrictNumber(value);
            if (n >= 0) link = n;
            break;
        }
        case bindery::StatusFlags: {
            long n = StrictNumber(value);
            if (n >= 0) StatusText(static_cast<int>(n), &status, &mark);
            break;
        }
        case bindery::PasswordSalt:
            salt = value;
            break;
        default:
            break;
        }
    }
    // A host text or salt that does not fit is not cut into another name or
    // another salt: the answer is left out.
    if (host.size() > kHostMax || salt.size() > kSaltMax || !SaltCostAcceptable(salt.c_str())) return Ignored;

    char display[bindery::kDatagramSize];
    // Example: host "alpha", no model and flags 0 give "  alpha (Unknown UPS Model On Line)". The
    // bounded parts stay well below 256 characters.
    if (link == 302)
        std::snprintf(display, sizeof display, "%s%s (%s %s)", mark.c_str(), host.c_str(), model.c_str(), status.c_str());
    else
        std::snprintf(display, sizeof display, "! %s (No UPS Found - Check Cable)", host.c_str());
    out->display = display;
    out->host = host;
    out->salt = salt;
    return 0;
}

int UnixClientBinderyLoop::ParseReply(const char* text, const std::string& source) {
    AnswerText answer;
    int result = ReadAnswer(text, &answer);
    // An ignored answer returns 0 so Run keeps listening, while a decode failure ends the cycle.
    if (result == Ignored) return 0;
    if (result != 0) return result;
    auto* entry = new UnixBinderyEntry(answer.display.c_str(), answer.host.c_str(), answer.salt.c_str());
    entry->SetSource(source);
    return Merge(entry);
}

int UnixClientBinderyLoop::Merge(UnixBinderyEntry* entry) {
    // The entry is owned at once, so every early return frees an entry the list does not adopt.
    std::unique_ptr<UnixBinderyEntry> owned(entry);
    ProtectedList* entries = bindery_ ? bindery_->GetEntryList() : nullptr;
    if (!entries || !owned) return rc::NotBinderyAnswer;
    const char* host = owned->GetAddressText();
    for (Node* n = entries->GetHead(); n; n = n->GetNext()) {
        auto* kept = dynamic_cast<UnixBinderyEntry*>(n->GetData());
        if (!kept || !host || !kept->GetAddressText() || std::strcmp(kept->GetAddressText(), host) != 0) continue;
        // Only the address that first answered for a host speaks for it.
        if (kept->GetSource() != owned->GetSource()) return 0;
        ++answered_;
        kept->Touch();
        // Salt and name change only for a non-null, different value, and only a name change
        // publishes 7027 with the new text.
        if (owned->GetSalt() && (!kept->GetSalt() || std::strcmp(owned->GetSalt(), kept->GetSalt()) != 0))
            kept->SetSalt(owned->GetSalt());
        if (owned->GetName() && (!kept->GetName() || std::strcmp(owned->GetName(), kept->GetName()) != 0)) {
            kept->SetName(owned->GetName());
            Event changed(bindery::ServerChanged, kept->GetName());
            bindery_->Update(&changed);
        }
        return 0;
    }
    if (!owned->GetName()) return 0;
    UnixBinderyEntry* added = owned.release();
    entries->Append(added);
    ++answered_;
    Event found(bindery::ServerFound, added->GetName());
    bindery_->Update(&found);
    return 0;
}

void UnixClientBinderyLoop::Age() {
    ProtectedList* entries = bindery_ ? bindery_->GetEntryList() : nullptr;
    if (!entries) return;
    time_t now = ClockNow();
    Node* n = entries->GetHead();
    while (n) {
        // next is read before the node is unlinked. The entry is freed only after the 7026 event
        // built from its name; an entry exactly 30 seconds old stays.
        Node* next = n->GetNext();
        auto* entry = dynamic_cast<BinderyEntry*>(n->GetData());
        if (entry && difftime(now, entry->GetTimeStamp()) > kAgeLimitSeconds) {
            entries->RemoveNode(n);
            std::unique_ptr<BinderyEntry> gone(entry);
            Event event(bindery::ServerGone, gone->GetName() ? gone->GetName() : "");
            bindery_->Update(&event);
        }
        n = next;
    }
}
