/*
 * Decides whether crypt(3) with a given salt is cheap enough for a login by reading the method
 * prefix and then that method's cost text. Each known method has its own small parser, and any
 * prefix not listed is refused.
 */
#include "comm/link/saltcost.h"

#include <cstring>

namespace {

const long kMaxShaRounds = 100000;
const int kMaxBcryptCost = 12;
const int kMaxYescryptNLog2 = 14;
const char kItoa64[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool ShaRoundsAcceptable(const char* rest) {
    // Only a "rounds=" field is parsed, and it must be 1 to 9 digits ending in '$', so the long
    // cannot overflow. For example, "rounds=5000$" passes and "rounds=$" does not.
    if (!StartsWith(rest, "rounds=")) return true; // the method's default, 5000
    rest += 7;
    long rounds = 0;
    int digits = 0;
    for (; *rest >= '0' && *rest <= '9'; ++rest) {
        if (++digits > 9) return false;
        rounds = rounds * 10 + (*rest - '0');
    }
    return digits > 0 && *rest == '$' && rounds <= kMaxShaRounds;
}

bool BcryptCostAcceptable(const char* rest) {
    // Exactly two digits followed by '$'. For example, "12$" gives 12 and passes, while "13$" is
    // refused.
    if (rest[0] < '0' || rest[0] > '9' || rest[1] < '0' || rest[1] > '9' || rest[2] != '$') return false;
    return (rest[0] - '0') * 10 + (rest[1] - '0') <= kMaxBcryptCost;
}

// "j", one character for N's power less one, "T" (r = 32), then "$".
bool YescryptAcceptable(const char* rest) {
    // The check that rest[1] is not the terminator matters because strchr would find the table's
    // own terminating '\0'.
    if (rest[0] != 'j' || rest[1] == '\0' || rest[2] != 'T' || rest[3] != '$') return false;
    const char* at = std::strchr(kItoa64, rest[1]);
    if (!at) return false;
    int nLog2 = static_cast<int>(at - kItoa64) + 1;
    return nLog2 <= kMaxYescryptNLog2;
}

} // namespace

bool SaltCostAcceptable(const char* salt) {
    if (!salt || salt[0] == '\0') return true;
    // A salt without '$' is traditional DES and is accepted, except one starting with '_'.
    if (salt[0] != '$') return salt[0] != '_'; // "_" is BSDi DES with its own count
    if (StartsWith(salt, "$1$")) return true;
    if (StartsWith(salt, "$5$") || StartsWith(salt, "$6$")) return ShaRoundsAcceptable(salt + 3);
    if (StartsWith(salt, "$2a$") || StartsWith(salt, "$2b$") || StartsWith(salt, "$2x$") || StartsWith(salt, "$2y$"))
        return BcryptCostAcceptable(salt + 4);
    if (StartsWith(salt, "$y$")) return YescryptAcceptable(salt + 3);
    return false;
}
