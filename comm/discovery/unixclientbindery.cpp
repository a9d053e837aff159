/*
 * Provides the Unix client's discovery bindery. CheckNetwork gates discovery on two settings and
 * the disabled flag. Start opens a broadcast UDP socket, runs the loop's first cycle at once and
 * schedules one every 5 seconds. GetServerList, FindSalt and FindAddress read the entries that
 * loop keeps and match host text exactly.
 */
#include "comm/discovery/unixclientbindery.h"

#include "comm/discovery/binderyloop.h"
#include "comm/discovery/unixbinderyentry.h"
#include "foundation/clock.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/globals.h"
#include "foundation/utils.h"

#include <cstring>

namespace {
const int kSimNetworkAttached = 401;
const int kUseTcp = 402;
} // namespace

UnixClientBindery::UnixClientBindery() = default;

UnixClientBindery::~UnixClientBindery() = default;

int UnixClientBindery::LocalHostName(char* buffer, size_t size) { return GetShortHostName(buffer, size); }

int UnixClientBindery::CheckNetwork() {
    char attached[80] = "Network";
    char useTcp[80] = "Yes";
    if (gConfigManager) {
        gConfigManager->Get(kSimNetworkAttached, attached, sizeof attached);
        gConfigManager->Get(kUseTcp, useTcp, sizeof useTcp);
    }
    // Settings that are absent keep the defaults. "NONETWORK" or "NO" in any case, or a disabled
    // bindery, gives NoNetwork.
    if (strcmpi(attached, "NONETWORK") == 0 || strcmpi(useTcp, "NO") == 0 || disabled_) return rc::NoNetwork;
    return 0;
}

std::unique_ptr<ServerList> UnixClientBindery::GetServerList() {
    GetLock()->Wait();
    ProtectedList* entries = GetEntryList();
    // An empty list gives null, not an empty snapshot, and only UnixBinderyEntry items are copied.
    if (!entries || entries->Count() == 0) return nullptr;
    auto snapshot = std::make_unique<ServerList>();
    for (Node* n = entries->GetHead(); n; n = n->GetNext())
        if (auto* entry = dynamic_cast<UnixBinderyEntry*>(n->GetData())) snapshot->Append(new UnixBinderyEntry(*entry));
    return snapshot;
}

int UnixClientBindery::Start() {
    int result = CheckNetwork();
    if (result != 0) return result;
    // A second Start reuses the running task, but CheckNetwork still runs first and can refuse.
    if (GetTask()) return 0;
    char host[80] = "";
    LocalHostName(host, sizeof host);
    own_.SetHost(host);
    // Failures here show up as failed broadcasts in the first cycle.
    socket_ = std::make_unique<UdpSocket>(own_, SocketClient, SocketBinderyPort);
    socket_->Open();
    socket_->EnableBroadcast();
    socket_->Bind();
    SetTask(new Thread(new UnixClientBinderyLoop(this)));
    GetTask()->Start();
    // The first cycle runs now, with the longer listening allowed by DiscoveryRetryLimit; the next
    // one wakes 5 seconds later.
    GetTask()->RunOnce();
    Threadable* task = GetTask()->GetTask();
    task->SetInterval(5);
    return task->SetWakeTime(ClockNow() + 5);
}

int UnixClientBindery::FindSalt(const char* hostText, std::string* salt) {
    if (!hostText || !salt) return rc::NullArgument;
    ProtectedList* entries = GetEntryList();
    if (!entries) return rc::NotFound;
    for (Node* n = entries->GetHead(); n; n = n->GetNext()) {
        auto* entry = dynamic_cast<UnixBinderyEntry*>(n->GetData());
        if (!entry || !entry->GetAddressText() || std::strcmp(entry->GetAddressText(), hostText) != 0) continue;
        *salt = entry->GetSalt() ? entry->GetSalt() : "";
        return 0;
    }
    return rc::NotFound;
}

int UnixClientBindery::FindAddress(const char* hostText, std::string* dotted) {
    if (!hostText || !dotted) return rc::NullArgument;
    dotted->clear();
    ProtectedList* entries = GetEntryList();
    if (!entries) return rc::NotFound;
    for (Node* n = entries->GetHead(); n; n = n->GetNext()) {
        auto* entry = dynamic_cast<UnixBinderyEntry*>(n->GetData());
        if (!entry || !entry->GetAddressText() || std::strcmp(entry->GetAddressText(), hostText) != 0) continue;
        // A listed host whose answer address is unknown still gives NotFound, with dotted left
        // empty.
        if (entry->GetSource().empty()) return rc::NotFound;
        *dotted = entry->GetSource();
        return 0;
    }
    return rc::NotFound;
}
