/*
 * Resolves a host name to dotted IPv4 text within a time limit. Literal IPv4 text and this
 * machine's short name are answered without a look-up. Otherwise a forked child runs getaddrinfo
 * and writes the first address to a pipe, while the parent waits with ClockSelect until the
 * deadline and reads until end of file. The child is then killed and reaped in every case, and the
 * text is checked once more with inet_pton before it is stored.
 */
#include "comm/transport/resolver.h"

#include "foundation/cdefine.h"
#include "foundation/clock.h"
#include "foundation/errlogger.h"
#include "foundation/utils.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Names of this length or longer are refused before the fork, so the copy into the fixed buffer
// always fits.
constexpr int kNameRoom = 256;

// The child's part: one look-up, its answer (or nothing) on the pipe.
[[noreturn]] void LookUpAndExit(const char* host, int out) {
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    // Empty text means no answer, so the child writes nothing and exits 1, and the parent sees end
    // of file with nothing read.
    char text[INET_ADDRSTRLEN] = "";
    if (::getaddrinfo(host, nullptr, &hints, &found) == 0 && found && found->ai_addr) {
        auto* in = reinterpret_cast<struct sockaddr_in*>(found->ai_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) text[0] = '\0';
    }
    if (found) ::freeaddrinfo(found);
    size_t size = std::strlen(text);
    if (size > 0) (void)!::write(out, text, size);
    ::_exit(size > 0 ? 0 : 1);
}

} // namespace

int ResolveHostBounded(const char* host, int timeoutMs, std::string* dotted) {
    if (!dotted) return rc::NullArgument;
    dotted->clear();
    // dotted is cleared first, so every failure leaves it empty.
    if (!host || !*host || std::strlen(host) >= kNameRoom) return rc::NullArgument;
    struct in_addr numeric;
    if (inet_pton(AF_INET, host, &numeric) == 1) {
        *dotted = host;
        return rc::Ok;
    }
    char own[80] = "";
    GetShortHostName(own, sizeof own);
    // The comparison ignores case, and this machine's own name maps to loopback.
    if (own[0] && strcmpi(own, host) == 0) {
        *dotted = "127.0.0.1";
        return rc::Ok;
    }

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return rc::NullArgument;
    char name[kNameRoom];
    std::memcpy(name, host, std::strlen(host) + 1);
    pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return rc::NullArgument;
    }
    if (child == 0) {
        ::close(fds[0]);
        LookUpAndExit(name, fds[1]);
    }
    ::close(fds[1]);

    int result = rc::Timeout;
    std::string text;
    // A timeoutMs of zero or less puts the deadline at now, giving one poll with no wait.
    long long deadline = ClockNowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        long left = static_cast<long>(deadline - ClockNowMs());
        if (left < 0) left = 0;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fds[0], &readable);
        // A descriptor at or above FD_SETSIZE cannot go in an fd_set, so it counts as a failed
        // wait.
        int ready = fds[0] < FD_SETSIZE ? ClockSelect(fds[0] + 1, &readable, nullptr, nullptr, left) : -1;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[INET_ADDRSTRLEN];
        ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The child ended: what it wrote is the whole answer.
            result = text.empty() ? rc::NullArgument : rc::Ok;
            break;
        }
        text.append(chunk, static_cast<size_t>(n));
        // A dotted IPv4 text is at most 15 characters, so a longer answer is refused.
        if (text.size() >= INET_ADDRSTRLEN) {
            result = rc::NullArgument;
            break;
        }
    }
    ::close(fds[0]);
    // A look-up still waiting on its name server is ended with its child.
    ::kill(child, SIGKILL);
    // Reaping leaves no zombie behind; an interrupted wait is retried.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (result == rc::Ok) {
        if (inet_pton(AF_INET, text.c_str(), &numeric) != 1) return rc::NullArgument;
        *dotted = text;
    }
    return result;
}
