/*
 * Checks SaltCostAcceptable against a table of crypt salts: empty or null salts and methods with a
 * fixed or modest cost pass, while unknown methods, malformed cost fields and costs above a limit
 * are refused.
 */
#include "comm/link/saltcost.h"

#include <gtest/gtest.h>

namespace {

// The table pins each limit from both sides: rounds 100000 passes but 100001 fails, bcrypt cost 12
// passes but 13 fails, and yescrypt N = 2^14 passes but 2^15 fails.
TEST(SaltCost, CheapMethodsPassCostlyOrUnknownOnesAreRefused) {
    // Each case pairs a salt with the expected verdict.
    struct {
        const char* salt;
        bool accepted;
    } cases[] = {
        {nullptr, true},
        {"", true},
        {"ab", true},                                // traditional DES
        {"$1$saltsalt$", true},                      // MD5, fixed cost
        {"$5$saltsalt$", true},                      // SHA-256, default rounds
        {"$6$saltsalt", true},                       // SHA-512, default rounds
        {"$6$rounds=5000$salt$", true},
        {"$6$rounds=100000$salt$", true},
        {"$6$rounds=100001$salt$", false},
        {"$5$rounds=999999999$salt$", false},
        {"$6$rounds=1234567890123$salt$", false},
        {"$6$rounds=$salt$", false},
        {"$6$rounds=12x$salt$", false},
        {"$2b$10$abcdefghijklmnopqrstuv", true},
        {"$2y$12$abcdefghijklmnopqrstuv", true},
        {"$2b$13$abcdefghijklmnopqrstuv", false},
        {"$2a$31$abcdefghijklmnopqrstuv", false},
        {"$2b$1$abc", false},
        {"$y$j9T$saltsaltsalt", true},               // yescrypt default, N = 2^12
        {"$y$jBT$saltsaltsalt", true},               // N = 2^14
        {"$y$jCT$saltsaltsalt", false},              // N = 2^15
        {"$y$jzT$saltsaltsalt", false},
        {"$y$j9U$saltsaltsalt", false},              // another r
        {"$y$j9T", false},
        {"$7$CU..../....salt", false},               // scrypt
        {"$gy$j9T$salt", false},
        {"$sha1$40000$salt$", false},
        {"_J9..salt", false},                        // BSDi, own count
        {"$", false},
    };
    // Streaming the salt names the failing case; a null salt prints as "(null)" because a null
    // char pointer cannot be streamed.
    for (const auto& c : cases) EXPECT_EQ(SaltCostAcceptable(c.salt), c.accepted) << (c.salt ? c.salt : "(null)");
}

} // namespace
