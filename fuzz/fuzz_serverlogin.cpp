// The stand-in server's half of the login against any two packets: the input
// up to its first newline is the sign-on, the rest the proof. Nothing may
// crash, and without the hash's proof nothing may be granted: the oracle is
// a whole 16-byte digest no fuzzer can make.
#include "server/serverlogin.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t newline = text.find('\n');
    std::string signOn = text.substr(0, newline);
    std::string proof = newline == std::string::npos ? std::string() : text.substr(newline + 1);
    ServerLogin login("$5$pelorinsalt$notthehashofanythingknown", [] { return std::string("n0"); });
    std::string answer;
    login.Take(signOn.c_str(), &answer);
    if (login.Take(proof.c_str(), &answer) == ServerLogin::Step::Granted) std::abort();
    return 0;
}
