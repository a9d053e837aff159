/*
 * Resolves a host name or dotted text into a dotted IPv4 text held in a fixed buffer, plus this
 * object's own deep copy of the resolver's host entry. Resolve tries the local short name and
 * numeric text before any look-up. SetFromAddress does a reverse look-up, while SetSourceAddress
 * takes numeric text without one. Both look-ups go through LookUp, which drives the reentrant
 * resolver calls with a buffer it grows, and CopyEntry, which copies the answer out of that buffer
 * before the buffer is freed.
 */
#include "comm/transport/addresstype.h"

#include "foundation/errlogger.h"
#include "foundation/utils.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace {

// The hostent points into LookUp's buffer, which dies when LookUp returns, so every string is
// copied. Each address is taken as h_length raw bytes because it may contain NUL bytes. A null
// alias or address list gives an empty vector.
std::unique_ptr<HostEntry> CopyEntry(const struct hostent& h) {
    auto copy = std::make_unique<HostEntry>();
    if (h.h_name) copy->name = h.h_name;
    for (char** a = h.h_aliases; a && *a; ++a) copy->aliases.emplace_back(*a);
    copy->addressType = h.h_addrtype;
    copy->addressLength = h.h_length;
    for (char** a = h.h_addr_list; a && *a; ++a) copy->addresses.emplace_back(*a, static_cast<size_t>(h.h_length));
    return copy;
}

// The reentrant look-ups fill a buffer of ours; grow it while it is too small.
template <class Lookup> bool LookUp(Lookup lookup, std::unique_ptr<HostEntry>& out) {
    std::vector<char> buffer(1024);
    for (;;) {
        struct hostent entry;
        struct hostent* result = nullptr;
        int herr = 0;
        int rc = lookup(&entry, buffer.data(), buffer.size(), &result, &herr);
        // ERANGE means the buffer was too small, so 1024 doubles to 2048, 4096 and so on. Once it
        // reaches 1 MiB (1u << 20), growth stops and ERANGE fails like any other error.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A zero return with a null result means the name was not found.
        if (rc != 0 || !result) return false;
        out = CopyEntry(*result);
        return true;
    }
}

} // namespace

AddressType::AddressType() { std::memset(dotted_, 0, sizeof dotted_); }

AddressType::AddressType(const AddressType& other) : BaseAddressType(other) {
    std::memcpy(dotted_, other.dotted_, sizeof dotted_);
    // The host entry is duplicated, not shared, so each copy owns its own.
    if (other.host_) host_ = std::make_unique<HostEntry>(*other.host_);
}

AddressType& AddressType::operator=(const AddressType& other) {
    if (this != &other) {
        BaseAddressType::operator=(other);
        std::memcpy(dotted_, other.dotted_, sizeof dotted_);
        host_ = other.host_ ? std::make_unique<HostEntry>(*other.host_) : nullptr;
    }
    return *this;
}

AddressType::~AddressType() = default;

void AddressType::SetDotted(const char* text) {
    std::memset(dotted_, 0, sizeof dotted_);
    // Copying into a zeroed buffer with one byte held back keeps the text NUL-terminated even when
    // it is 16 characters or longer.
    std::strncpy(dotted_, text, sizeof dotted_ - 1);
}

int AddressType::Resolve(const char* host) {
    // No name is no look-up.
    if (!host || !*host) return 4;
    char own[80] = {};
    GetShortHostName(own, sizeof own);
    // An own name that could not be had stays empty and so never matches.
    if (own[0] && strcmpi(own, host) == 0) {
        SetDotted("127.0.0.1");
        return 0;
    }
    struct in_addr numeric;
    // The length check keeps a numeric text that would not fit dotted_ from being cut short.
    if (std::strlen(host) < sizeof dotted_ && inet_pton(AF_INET, host, &numeric) == 1) {
        SetDotted(host);
        return 0;
    }
    std::unique_ptr<HostEntry> found;
    bool ok = LookUp(
        [host](struct hostent* e, char* b, size_t n, struct hostent** r, int* h) {
            return gethostbyname_r(host, e, b, n, r, h);
        },
        found);
    if (!ok) return 4;
    host_ = std::move(found);
    // Only an IPv4 answer whose first address is 4 bytes long can become dotted text.
    if (host_->addressType != AF_INET || host_->addresses.empty() || host_->addresses[0].size() != 4) return 4;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, host_->addresses[0].data(), text, sizeof text)) return 4;
    SetDotted(text);
    return 0;
}

void AddressType::SetFromAddress(const char* dotted, int family) {
    if (!dotted) return;
    struct in_addr addr;
    if (std::strlen(dotted) >= sizeof dotted_ || inet_pton(AF_INET, dotted, &addr) != 1) return;
    std::unique_ptr<HostEntry> found;
    bool ok = LookUp(
        [&addr, family](struct hostent* e, char* b, size_t n, struct hostent** r, int* h) {
            return gethostbyaddr_r(&addr, sizeof addr, family, e, b, n, r, h);
        },
        found);
    if (!ok) return;
    SetDotted(dotted);
    host_ = std::move(found);
}

void AddressType::SetSourceAddress(const char* dotted, int) {
    if (!dotted) return;
    struct in_addr addr;
    if (std::strlen(dotted) >= sizeof dotted_ || inet_pton(AF_INET, dotted, &addr) != 1) return;
    SetDotted(dotted);
    // No look-up is done, so any entry from an earlier resolve is dropped and the text and entry
    // never disagree.
    host_.reset();
}
