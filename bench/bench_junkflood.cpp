// Reply times of one TCP client while another peer floods the server with
// junk requests (texts that are no GCIP): none, a logged-in TCP peer, a pipe
// client. The stand-in server runs as a forked child with both front ends;
// the figures beside the times are the server's CPU time and what its log
// grew by during the run. Run it inside tests/support/netns-run.sh when the
// default ports are taken.
#include "comm/link/login.h"
#include "comm/packets/qormd5.h"
#include "comm/packets/securepacket.h"
#include "comm/protocols/gcip.h"
#include "comm/transport/fifoclient.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "server/monitorserver.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <crypt.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The password the shared hash is made from. Scene hashes it with kSalt through crypt_r, writes
// the result into the server's settings and hands that same hash to every TcpPeer for its login
// proof.
constexpr const char* kPassword = "bench password";
constexpr const char* kSalt = "$5$benchsalt$";
// The timed request. A reply counts only if the returned frame holds "207~", the same text the
// request ends with.
constexpr const char* kRequest = "026|1|vantix|0|6|0|0|207~|";
// A whole frame that decodes to nothing.
constexpr const char* kJunk = "010garbage";

// Seconds on the monotonic clock as a double. Only differences between two calls mean anything,
// and they are not affected by changes to the wall clock.
double NowS() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User and system time of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    // A process that is gone or unreadable reports 0 instead of failing.
    if (!f) return 0;
    char text[1024] = "";
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // The command name in field 2 sits in parentheses and may itself contain spaces or ')'.
    // Parsing therefore starts after the last ')'.
    const char* p = std::strrchr(text, ')');
    unsigned long utime = 0, stime = 0;
    // p + 2 skips the ')' and its space. The format then skips the state character (field 3) and
    // fields 4 to 13, and reads fields 14 and 15, utime and stime, in clock ticks.
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0;
    // Ticks become seconds through the kernel tick rate; for example, 250 ticks at 100 per second
    // give 2.5 s.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A missing file counts as size 0, so a log first created during the run has its whole size
// counted as growth.
long FileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// A TCP data connection from a chosen loopback address, logged in by hand.
class TcpPeer {
public:
    TcpPeer(const char* source, const std::string& hash) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in from {};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source, &from.sin_addr);
        struct sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(5454);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            return;
        // The login takes two exchanges. First a sign-on naming the host, answered with a group
        // that carries the server nonce. Then a proof built from that nonce and the password hash,
        // answered with a verdict whose digest is checked against the grant word.
        GcipProtocol gcip;
        auto group = NewLoginGroup();
        group->AddItem(new TransactionItem(txkind::Get, login::SignOnHost, "bench"));
        std::string signOn;
        EncodeLoginGroup(&gcip, group.get(), &signOn);
        // The sign-on is sealed with a QorMD5 digest of its own text. The proof below is sealed
        // with the digest that LoginBuildProof returns.
        Send(SecurePacket(signOn.c_str(), QorMD5(signOn.c_str()).GetDigest()).GetPacket());
        // Each answer gets up to 5 s. A timeout yields an empty frame, the packet then has no
        // message, and the login stops.
        SecurePacket answer(Frame(5000).c_str());
        if (!answer.GetMessage()) return;
        std::unique_ptr<TransactionGroup> nonceGroup(gcip.DecodeGroup(answer.GetMessage()));
        std::string nonce;
        // The last ServerNonce item that has a value wins. With no nonce group, or no nonce in it,
        // nonce stays empty and the login ends.
        for (TransactionItem* i = nonceGroup ? nonceGroup->FirstItem() : nullptr; i; i = nonceGroup->NextItem())
            if (i->GetCode() == login::ServerNonce && i->GetValue()) nonce = i->GetValue();
        std::string message;
        SecretText digest;
        if (nonce.empty() || LoginBuildProof(&gcip, nonce, hash, &message, &digest) != 0) return;
        Send(SecurePacket(message.c_str(), digest.Get().c_str()).GetPacket());
        SecurePacket verdict(Frame(5000).c_str());
        loggedIn_ = verdict.GetMessage() &&
                    LoginDigestMatches(verdict.GetMessage(), nonce, LoginGrantWord(), verdict);
    }
    ~TcpPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool LoggedIn() const { return loggedIn_; }
    int Fd() const { return fd_; }
    bool Send(const std::string& text) {
        // True only if the whole text went out in one send. MSG_NOSIGNAL makes a closed peer an
        // error return instead of a SIGPIPE.
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // One length-prefixed frame, or "" after timeoutMs.
    std::string Frame(int timeoutMs) {
        // The first three characters give the whole frame length, header included. Bytes past one
        // frame stay in in_ for the next call; for example, 30 buffered bytes starting "026"
        // return the first 26 and keep 4.
        double end = NowS() + timeoutMs / 1000.0;
        for (;;) {
            if (in_.size() >= 3) {
                size_t size = static_cast<size_t>(std::atoi(in_.substr(0, 3).c_str()));
                if (size >= 3 && in_.size() >= size) {
                    std::string frame = in_.substr(0, size);
                    in_.erase(0, size);
                    return frame;
                }
            }
            // The remaining time is recomputed on every pass, so several partial reads share one
            // deadline.
            int left = static_cast<int>((end - NowS()) * 1000);
            struct pollfd p {
                fd_, POLLIN, 0
            };
            if (left <= 0 || ::poll(&p, 1, left) <= 0) return std::string();
            char buffer[4096];
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // A closed connection or a read error returns empty, the same as a timeout.
            if (n <= 0) return std::string();
            in_.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    int fd_ = -1;
    bool loggedIn_ = false;
    std::string in_;
};

// The values equal the benchmark argument, which the benchmark casts straight from state.range(0).
enum Source { kNone = 0, kTcp = 1, kPipe = 2 };

// The server child and the flooder child in a temporary product directory.
class Scene {
public:
    // PELORN, TMPDIR and the working directory point at the new temporary directory, and the
    // forked children inherit all three. The ini gives the server the password hash and places its
    // error log at Log().
    explicit Scene(int source) {
        char pattern[] = "/tmp/pelfloodXXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        setenv("PELORN", dir_.c_str(), 1);
        setenv("TMPDIR", dir_.c_str(), 1);
        if (chdir(dir_.c_str()) != 0) return;
        struct crypt_data data;
        std::memset(&data, 0, sizeof data);
        hash_ = crypt_r(kPassword, kSalt, &data);
        std::string ini = "[ Server ]\n PasswordHash = " + hash_ + "\n[ ErrorLogging ]\n ErrorLogName = " + Log() + "\n";
        if (FILE* f = std::fopen("pelorin.ini", "w")) {
            std::fputs(ini.c_str(), f);
            std::fclose(f);
        }
        // Shared anonymous memory lets the parent read the junk count that the flooder child
        // keeps. A plain member would be copied at fork and never updated.
        sent_ = static_cast<std::atomic<long>*>(
            mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (sent_) std::atomic<long>(0);
        int ready[2];
        if (pipe(ready) != 0) return;
        // Flushing stdio before the fork keeps buffered output from being written twice, once by
        // each process.
        std::fflush(nullptr);
        server_ = fork();
        // The child reports whether the server started, then serves forever in 200 ms slices. It
        // ends only through SIGKILL in the destructor.
        if (server_ == 0) {
            close(ready[0]);
            IniConfigManager config("pelorin.ini");
            ErrorLogger logger;
            MonitorServer::Options options;
            options.tcp = options.pipes = true;
            options.discovery = false;
            options.passwordHash = hash_;
            MonitorServer server(options);
            (void)!write(ready[1], server.GetStatus() == 0 ? "y" : "n", 1);
            for (;;) server.ServeOnce(200, -1);
        }
        close(ready[1]);
        char c = 0;
        // If the child dies before writing, the pipe closes because the parent already closed its
        // write end. read then returns 0 and ok_ becomes false instead of blocking.
        ok_ = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
        if (ok_ && source != kNone) ok_ = StartFlood(source);
        // The baselines are taken once the flooder is running. LogGrowth and ServerCpu therefore
        // include the measured client's login as well as the loop.
        logAtStart_ = FileSize(Log());
        cpuAtStart_ = CpuSeconds(server_);
    }
    ~Scene() {
        // Both children are killed and reaped with waitpid, so no zombie is left behind.
        for (pid_t pid : {flooder_, server_})
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        if (sent_) munmap(sent_, sizeof *sent_);
        // The process leaves the directory before rm removes it.
        if (!dir_.empty() && chdir("/") == 0) (void)!std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    bool Ok() const { return ok_; }
    const std::string& Hash() const { return hash_; }
    std::string Log() const { return dir_ + "/pelorin.err"; }
    long JunkSent() const { return sent_ ? sent_->load() : 0; }
    double ServerCpu() const { return CpuSeconds(server_) - cpuAtStart_; }
    long LogGrowth() const { return FileSize(Log()) - logAtStart_; }

private:
    // The flooder is attached or logged in before it is let go, so its
    // first junk comes at once.
    bool StartFlood(int source) {
        int ready[2];
        if (pipe(ready) != 0) return false;
        std::fflush(nullptr);
        flooder_ = fork();
        if (flooder_ == 0) {
            close(ready[0]);
            if (source == kTcp) FloodTcp(ready[1]);
            else FloodPipe(ready[1]);
            _exit(0);
        }
        close(ready[1]);
        char c = 0;
        // This uses the same handshake as the server start: a child that exits early gives EOF,
        // and the flood counts as not started.
        bool started = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
        return started;
    }
    void FloodTcp(int ready) {
        // The login result goes to the parent before any junk is sent.
        TcpPeer attacker("127.0.0.2", hash_);
        (void)!write(ready, attacker.LoggedIn() ? "y" : "n", 1);
        std::string burst;
        // 400 junk frames back to back, sent over and over.
        for (int i = 0; i < 400; ++i) burst += kJunk;
        ::fcntl(attacker.Fd(), F_SETFL, O_NONBLOCK);
        size_t offset = 0;
        char drain[4096];
        for (;;) {
            // Whatever the server answers is read and discarded on every pass, so replies never
            // pile up unread on this socket.
            while (::recv(attacker.Fd(), drain, sizeof drain, MSG_DONTWAIT) > 0) {
            }
            ssize_t n = ::send(attacker.Fd(), burst.data() + offset, burst.size() - offset, MSG_NOSIGNAL);
            if (n > 0) {
                // Counts the frames that this send completed, in units of strlen(kJunk). With
                // 10-byte frames, offset 35 plus n 20 reaches 55, and 5 - 3 gives 2 frames.
                size_t whole = (offset + static_cast<size_t>(n)) / std::strlen(kJunk) - offset / std::strlen(kJunk);
                sent_->fetch_add(static_cast<long>(whole));
                // The burst is a whole number of frames, so wrapping at its end keeps every frame
                // boundary aligned.
                offset = (offset + static_cast<size_t>(n)) % burst.size();
            } else {
                // Nothing was sent, so it waits up to 100 ms for room.
                struct pollfd p {
                    attacker.Fd(), POLLOUT, 0
                };
                ::poll(&p, 1, 100);
            }
        }
    }
    void FloodPipe(int ready) {
        IniConfigManager config("pelorin.ini");
        // The flooder's own lines (its full pipe) are kept out of the
        // server's log.
        ErrorLogger logger;
        // The flooder's own log goes to flooder.err, away from Log(), so LogGrowth measures the
        // server alone.
        logger.Set(ErrorLogger::kLogFile, (dir_ + "/flooder.err").c_str());
        FifoClientChannels ch;
        // Both the attach and the connect must succeed before any junk is written.
        bool attached = FifoClientAttach(&ch) == 0 && FifoClientConnect(&ch) == 0;
        (void)!write(ready, attached ? "y" : "n", 1);
        if (!attached) return;
        for (;;)
            if (ch.data->Write(kJunk) == 0) sent_->fetch_add(1);
    }

    // This stays empty if mkdtemp failed; the destructor then removes nothing.
    std::string dir_;
    std::string hash_;
    pid_t server_ = -1;
    pid_t flooder_ = -1;
    std::atomic<long>* sent_ = nullptr;
    bool ok_ = false;
    // The log size and server CPU at the end of construction, subtracted from the later readings.
    long logAtStart_ = 0;
    double cpuAtStart_ = 0;
};

// Each iteration is one request and its reply, timed on the wall clock. Real time is reported
// because the server and the flooder work in other processes.
void BM_TcpReplyUnderJunkFlood(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.Ok()) {
        state.SkipWithError("the server or the flooder did not start");
        return;
    }
    TcpPeer victim("127.0.0.3", scene.Hash());
    if (!victim.LoggedIn()) {
        state.SkipWithError("the measured client could not log in");
        return;
    }
    double slowest = 0, total = 0;
    long replies = 0;
    double start = NowS();
    for (auto _ : state) {
        double asked = NowS();
        // A failed send, or no frame with "207~" within 10 s, ends the run with an error.
        if (!victim.Send(kRequest) || victim.Frame(10000).find("207~") == std::string::npos) {
            state.SkipWithError("no reply");
            break;
        }
        double took = NowS() - asked;
        total += took;
        if (took > slowest) slowest = took;
        ++replies;
    }
    double seconds = NowS() - start;
    state.counters["avg_ms"] = replies ? total / replies * 1000 : 0;
    state.counters["max_ms"] = slowest * 1000;
    // Junk is counted from the flooder's start, before the loop, so the rate also includes the
    // time spent on the measured client's login.
    state.counters["junk_per_s"] = scene.JunkSent() / seconds;
    state.counters["server_cpu_per_s"] = scene.ServerCpu() / seconds;
    state.counters["log_kb"] = scene.LogGrowth() / 1024.0;
}

// Arguments: 0 no flood, 1 a TCP peer floods, 2 a pipe client floods.
BENCHMARK(BM_TcpReplyUnderJunkFlood)
    ->ArgName("flood")
    ->Arg(kNone)
    ->Arg(kTcp)
    ->Arg(kPipe)
    ->MinTime(5.0)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
