// Whether crypt(3) with a salt a server advertised costs no more than a
// login may take: a server must not make the client hash for seconds (or
// claim hundreds of megabytes) by naming a costly method or cost.
#pragma once

// Accepted: none (null or ""), traditional DES, "$1$", "$5$"/"$6$" up to
// 100000 rounds, "$2a$"/"$2b$"/"$2x$"/"$2y$" up to cost 12, and yescrypt
// "$y$" with its default parameter layout up to N = 2^14. Everything else,
// unknown methods included, is refused.
bool SaltCostAcceptable(const char* salt);
