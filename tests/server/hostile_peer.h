// A hostile peer of the stand-in server: raw TCP connections from any
// loopback address (so each test case may speak as its own host), the login
// steps made by hand with the library's own codec and digests, and the
// server program as a child with a chosen descriptor limit.
#pragma once

#include "comm/link/login.h"
#include "comm/packets/qormd5.h"
#include "comm/packets/securepacket.h"
#include "comm/protocols/gcip.h"
#include "comm/request/transact.h"
#include "tests/support/held_back.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <crypt.h>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace hostile {

constexpr const char* kPassword = "battery horse";
constexpr const char* kSalt = "$5$pelorinsalt$";
constexpr int kDataPort = 5454;
constexpr int kAlertPort = 5455;
constexpr int kDiscoveryPort = 5456;

inline std::string HashOf(const char* password, const char* salt) {
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char* h = crypt_r(password, salt, &data);
    return h ? h : "";
}

inline long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Open descriptors of a process.
inline int FdCount(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/fd";
    int n = 0;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// One TCP connection to the loopback's server, made from the source
// address given (any of 127.0.0.0/8).
class RawClient {
public:
    RawClient(const std::string& source, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        struct sockaddr_in from {};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        struct sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool Send(const std::string& text) {
        return fd_ >= 0 && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
                               static_cast<ssize_t>(text.size());
    }
    // One length-prefixed frame within timeoutMs; "" when none came (closed
    // set when the server closed the connection).
    std::string ReadFrame(int timeoutMs, bool* closed = nullptr) {
        if (closed) *closed = false;
        long long end = NowMs() + timeoutMs;
        for (;;) {
            if (in_.size() >= 3) {
                size_t frame = static_cast<size_t>(std::atoi(in_.substr(0, 3).c_str()));
                if (frame >= 3 && in_.size() >= frame) {
                    std::string text = in_.substr(0, frame);
                    in_.erase(0, frame);
                    return text;
                }
            }
            int got = Fill(end, closed);
            if (got <= 0) return std::string();
        }
    }
    // True when the server closes the connection within timeoutMs.
    bool ClosedWithin(int timeoutMs) {
        bool closed = false;
        long long end = NowMs() + timeoutMs;
        while (!closed && Fill(end, &closed) > 0) {
        }
        return closed;
    }

private:
    int Fill(long long end, bool* closed) {
        if (fd_ < 0) return -1;
        long left = static_cast<long>(end - NowMs());
        struct pollfd p {
            fd_, POLLIN, 0
        };
        if (::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) <= 0) return 0;
        char buffer[2048];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            return -1;
        }
        in_.append(buffer, static_cast<size_t>(n));
        return static_cast<int>(n);
    }

    int fd_ = -1;
    std::string in_;
};

// What the log's lines that hold the text stand for: each itself, and the
// lines held back that it counts.
inline long LoggedCount(const std::string& log, const std::string& text) { return LinesAccountedFor(log, text); }

// The login's texts, made as the real client makes them.
inline std::string LoginText(int code, const char* value) {
    GcipProtocol gcip;
    auto group = NewLoginGroup();
    group->AddItem(new TransactionItem(txkind::Get, code, value));
    std::string text;
    EncodeLoginGroup(&gcip, group.get(), &text);
    return text;
}

inline std::string SignOnPacket() {
    std::string t1 = LoginText(login::SignOnHost, "peer");
    return SecurePacket(t1.c_str(), QorMD5(t1.c_str()).GetDigest()).GetPacket();
}

// The nonce of the server's answer to the sign-on; "" when there is none.
inline std::string NonceOf(const std::string& packet) {
    SecurePacket p(packet.c_str());
    if (!p.GetMessage()) return std::string();
    GcipProtocol gcip;
    std::unique_ptr<TransactionGroup> group(gcip.DecodeGroup(p.GetMessage()));
    if (!group) return std::string();
    for (TransactionItem* item = group->FirstItem(); item; item = group->NextItem())
        if (item->GetCode() == login::ServerNonce && item->GetValue()) return item->GetValue();
    return std::string();
}

// Signs on and reads the nonce: "" when the server gave none in timeoutMs.
inline std::string SignOn(RawClient& c, int timeoutMs = 5000) {
    if (!c.Send(SignOnPacket())) return std::string();
    return NonceOf(c.ReadFrame(timeoutMs));
}

enum class Verdict { Granted, Refused, NoAnswer };

// Sends a proof and reads the verdict: granted only when the answer is
// signed with the grant word.
inline Verdict Prove(RawClient& c, const std::string& nonce, const std::string& message,
                     const std::string& digest, int timeoutMs = 5000) {
    if (!c.Send(SecurePacket(message.c_str(), digest.c_str()).GetPacket()))
        return Verdict::NoAnswer;
    std::string answer = c.ReadFrame(timeoutMs);
    if (answer.empty()) return Verdict::NoAnswer;
    SecurePacket p(answer.c_str());
    if (!p.GetMessage()) return Verdict::Refused;
    return LoginDigestMatches(p.GetMessage(), nonce, LoginGrantWord(), p) ? Verdict::Granted
                                                                          : Verdict::Refused;
}

// A whole honest login with the hash the server holds.
inline Verdict HonestLogin(RawClient& c, const std::string& hash, int timeoutMs = 5000) {
    std::string nonce = SignOn(c, timeoutMs);
    if (nonce.empty()) return Verdict::NoAnswer;
    GcipProtocol gcip;
    std::string message;
    SecretText digest;
    if (LoginBuildProof(&gcip, nonce, hash, &message, &digest) != 0) return Verdict::NoAnswer;
    return Prove(c, nonce, message, digest.Get(), timeoutMs);
}

// A Get of item 207 on a logged-in connection: the reply text, or "".
inline std::string GetLinkState(RawClient& c, int timeoutMs = 5000) {
    if (!c.Send("026|1|vantix|0|6|0|0|207~|")) return std::string();
    return c.ReadFrame(timeoutMs);
}

// A discovery query from the source address: the answer, or "" when none
// came within timeoutMs.
inline std::string Discover(const std::string& source, int timeoutMs) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in from {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    GcipProtocol gcip;
    TransactionGroup group(txkind::Change);
    group.AddItem(new TransactionItem(txkind::Change, 2010, ""));
    std::string query;
    gcip.Encode(&group, query);
    struct sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kDiscoveryPort);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    struct pollfd p {
        fd, POLLIN, 0
    };
    std::string answer;
    if (::poll(&p, 1, timeoutMs) > 0) {
        char buffer[512];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) answer.assign(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

#ifdef PELORIN_SERVER_PROGRAM
// How a ServerChild starts besides its arguments.
struct ServerStart {
    // Settings with the password's hash and the log in the product directory;
    // false: the settings file is left as the test made it (or missing).
    bool settings = true;
    // Standard error into a pipe the test reads (Err()); false: inherited.
    bool captureErr = false;
    // Runs in the child just before the program; non-zero ends the child.
    std::function<int()> setup;
    // Non-zero: the program runs as this user and group.
    uid_t uid = 0;
    gid_t gid = 0;
};

// The server program as a child in the product directory (also its working
// directory), with the password's hash in its settings. noFiles > 0 lowers
// its descriptor limit; lowFds > 0 keeps that many low descriptors taken,
// so everything the server opens is numbered above them.
class ServerChild {
public:
    ServerChild(const TempProductDir& dir, const std::vector<std::string>& args, int noFiles = 0,
                int lowFds = 0, const ServerStart& start = ServerStart())
        : dir_(dir) {
        if (start.settings)
            dir.Write("pelorin.ini",
                      "[ Server ]\n PasswordHash = " + HashOf(kPassword, kSalt) +
                          "\n[ ErrorLogging ]\n ErrorLogName = " + dir.File("pelorin.err") + "\n");
        int in[2], out[2], err[2] = {-1, -1};
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        if (start.captureErr && pipe2(err, O_CLOEXEC) != 0) return;
        fflush(stdout);
        fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            if (err[1] >= 0) dup2(err[1], STDERR_FILENO);
            if (chdir(dir.Path().c_str()) != 0) _exit(126);
            if (start.uid != 0 &&
                (setgroups(0, nullptr) != 0 || setresgid(start.gid, start.gid, start.gid) != 0 ||
                 setresuid(start.uid, start.uid, start.uid) != 0))
                _exit(123);
            if (noFiles > 0) {
                struct rlimit limit {
                    static_cast<rlim_t>(noFiles), static_cast<rlim_t>(noFiles)
                };
                if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
            }
            for (int i = 0; i < lowFds; ++i) {
                int fd = ::open("/dev/null", O_RDONLY); // inherited on purpose
                if (fd < 0) _exit(124);
            }
            if (start.setup && start.setup() != 0) _exit(123);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(PELORIN_SERVER_PROGRAM));
            argv.push_back(const_cast<char*>("--serve"));
            for (auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(PELORIN_SERVER_PROGRAM, argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        if (err[1] >= 0) close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        first_ = ReadLine(15000);
    }
    ~ServerChild() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status;
            waitpid(pid_, &status, 0);
        }
        for (int fd : {in_, out_, err_})
            if (fd >= 0) close(fd);
    }
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    bool Ready() const { return first_ == "ready"; }
    const std::string& FirstLine() const { return first_; }
    pid_t Pid() const { return pid_; }
    std::string Command(const std::string& line) {
        std::string text = line + "\n";
        if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return "<no server>";
        return ReadLine(10000);
    }
    // Ends it with "quit": its exit status, or -1.
    int Quit() {
        if (write(in_, "quit\n", 5) != 5) return -1;
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // With captureErr: what it said on standard error so far (all of it
    // once it has ended).
    std::string Err() {
        char buffer[4096];
        struct pollfd p {
            err_, POLLIN, 0
        };
        ssize_t n;
        while (err_ >= 0 && ::poll(&p, 1, pid_ > 0 ? 0 : -1) > 0 &&
               (n = read(err_, buffer, sizeof buffer)) > 0)
            err_text_.append(buffer, static_cast<size_t>(n));
        return err_text_;
    }
    // Lines of the server's error log that hold the text.
    int LogLines(const std::string& text) const {
        std::string log = dir_.Read("pelorin.err");
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    std::string Log() const { return dir_.Read("pelorin.err"); }

private:
    std::string ReadLine(int timeoutMs) {
        std::string line;
        long long end = NowMs() + timeoutMs;
        while (out_ >= 0) {
            long left = static_cast<long>(end - NowMs());
            struct pollfd p {
                out_, POLLIN, 0
            };
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char c;
            if (read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }

    const TempProductDir& dir_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string first_, err_text_;
};
#endif

} // namespace hostile
