// Real loopback sockets; each case runs in its own network namespace, so the
// configured ports are free.
#include "comm/transport/tcpsocket.h"
#include "comm/transport/udpsocket.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// Cuts the host name at its first dot. The buffer starts zeroed and gethostname gets one byte less
// than its size, so the name stays terminated even when it is truncated.
std::string ShortName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    std::string s = name;
    return s.substr(0, s.find('.'));
}

// A connected pair made through the library's own listen, connect, accept.
// The listener stays for further pairs: binding the port again right after a
// connection closed would meet its TIME_WAIT.
struct TcpPair {
    // The listener lives across calls to Make; client and server are replaced on each call, which
    // destroys the previous pair.
    std::unique_ptr<TcpSocket> listener, client, server;

    // Creates, binds and listens on the any-address listener only on the first call. Each call
    // then connects a new client to localhost on the same kind's port and wraps the accepted
    // descriptor in a TcpSocket built from the listener.
    void Make(int kind = SocketDataPort) {
        if (!listener) {
            listener = std::make_unique<TcpSocket>(NetAddr(), SocketBindAny, kind);
            ASSERT_EQ(listener->Open(), 0);
            ASSERT_EQ(listener->Bind(), 0);
            ASSERT_EQ(listener->Listen(5), 0);
        }
        client = std::make_unique<TcpSocket>(NetAddr("localhost"), SocketClient, kind);
        ASSERT_EQ(client->Initialize(), 0);
        ASSERT_EQ(client->Open(), 0);
        ASSERT_EQ(client->Connect(1000), 0);
        int fd = listener->Accept(1000);
        ASSERT_GE(fd, 0);
        server = std::make_unique<TcpSocket>(*listener, fd);
    }
    // The peer's raw side, for bytes the library would never send.
    void Send(const std::string& bytes) const {
        // MSG_NOSIGNAL makes a send to a closed connection fail with an error instead of raising
        // SIGPIPE. All bytes must go out in this one call.
        ASSERT_EQ(::send(server->GetFd(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // SHUT_WR sends the end of stream to the client while the server's descriptor stays open.
    void ClosePeer() const { ::shutdown(server->GetFd(), SHUT_WR); }
    // Reads what the client sent within a short while.
    std::string Received(size_t max = 1 << 20) const {
        // Keeps reading until 200 ms pass with nothing new, the peer ends or fails, or at least
        // max bytes have arrived. The default max is 1 MiB.
        std::string out;
        char buf[65536];
        for (;;) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(server->GetFd(), &set);
            struct timeval tv{0, 200000};
            if (select(server->GetFd() + 1, &set, nullptr, nullptr, &tv) <= 0) break;
            ssize_t n = ::recv(server->GetFd(), buf, sizeof buf, 0);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
            if (out.size() >= max) break;
        }
        return out;
    }
};

// The total includes the three-digit prefix, e.g. Frame(17, 'a') is "017" followed by 14 letters,
// 17 characters in all. The total must lie between 3 and 999 for the prefix to be exactly three
// digits.
std::string Frame(int total, char fill = 'x') {
    char prefix[4];
    std::snprintf(prefix, sizeof prefix, "%03d", total);
    return std::string(prefix) + std::string(static_cast<size_t>(total - 3), fill);
}

struct ReadResult {
    int rc;
    int length;
    std::string text;
};

// The buffer holds the room plus 16 guard bytes set to '#'. length goes in as the room and comes
// back as the count stored, so a stray write past the room shows up in the guard.
ReadResult ReadFrame(TcpSocket& s, int room, int timeoutMs = 1000) {
    std::string buffer(static_cast<size_t>(room) + 16, '#');
    int length = room;
    int rc = s.Read(&buffer[0], &length, timeoutMs);
    ReadResult r{rc, length, ""};
    // The text is taken only when the returned length fits the room; an out-of-range length leaves
    // it empty.
    if (length >= 0 && length <= room) {
        r.text = buffer.substr(0, static_cast<size_t>(length));
        // The terminator sits right behind the bytes, inside the room.
        if (length < room) {
            EXPECT_EQ(buffer[static_cast<size_t>(length)], '\0');
        }
    }
    // Nothing is ever stored past the room offered.
    EXPECT_EQ(buffer.substr(static_cast<size_t>(room)), std::string(16, '#'));
    return r;
}

// A descriptor number of 1024 or more for the same socket, when the process
// may have one.
int HighDescriptor(int fd) {
    struct rlimit lim;
    // Raises the soft limit to 2048 only when it is lower and the hard limit allows it; otherwise
    // dup2 below may fail and return -1.
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < 2048 && lim.rlim_max >= 2048) {
        lim.rlim_cur = 2048;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    // dup2 gives the same socket a second number, 1030, which the caller checks against 1024.
    return ::dup2(fd, 1030);
}

} // namespace

TEST(BaseSocket, PortsComeFromTheAddressKind) {
    struct Case {
        int kind;
        int port;
    } cases[] = {{SocketDataPort, 5454}, {SocketAlertPort, 5455}, {SocketBinderyPort, 5456}, {2, 0}, {7, 0}};
    for (const Case& c : cases) {
        TcpSocket tcp(NetAddr("localhost"), SocketClient, c.kind);
        UdpSocket udp(NetAddr("localhost"), SocketBindAny, c.kind);
        EXPECT_EQ(tcp.GetPort(), c.port) << c.kind;
        EXPECT_EQ(udp.GetPort(), c.port) << c.kind;
    }
    EXPECT_EQ(BaseSocket::GetPortSetting(SocketAlertPort), "5455");
    // The port comes back as text, and kind 4 has none, so it gives an empty string.
    EXPECT_EQ(BaseSocket::GetPortSetting(4), "");
}

TEST(BaseSocket, AddressRecordByModeAndKind) {
    TcpSocket client(NetAddr("localhost"), SocketClient, SocketDataPort);
    EXPECT_EQ(client.GetType(), SOCK_STREAM);
    // 6 and 17 are the IP protocol numbers of TCP and UDP.
    EXPECT_EQ(client.GetProtocol(), 6);
    EXPECT_EQ(client.GetFamily(), AF_INET);
    EXPECT_EQ(client.GetMode(), SocketClient);
    EXPECT_EQ(client.GetAddressRecord().sin_family, AF_INET);
    // A client resolves its peer into the record; the port is stored in network byte order, hence
    // ntohs.
    EXPECT_EQ(client.GetAddressRecord().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ntohs(client.GetAddressRecord().sin_port), 5454);

    TcpSocket any(NetAddr(), SocketBindAny, SocketAlertPort);
    EXPECT_EQ(any.GetAddressRecord().sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(ntohs(any.GetAddressRecord().sin_port), 5455);

    TcpSocket other(NetAddr("localhost"), 5, SocketDataPort);
    // Mode 5 is neither client nor bind-any, so address and port stay zero.
    EXPECT_EQ(other.GetAddressRecord().sin_addr.s_addr, 0u);
    EXPECT_EQ(other.GetAddressRecord().sin_port, 0);

    UdpSocket udpClient(NetAddr(ShortName().c_str()), SocketClient, SocketBinderyPort);
    EXPECT_EQ(udpClient.GetType(), SOCK_DGRAM);
    EXPECT_EQ(udpClient.GetProtocol(), 17);
    // A datagram client named by this host still records the any address and port 0.
    EXPECT_EQ(udpClient.GetAddressRecord().sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(udpClient.GetAddressRecord().sin_port, 0);
    UdpSocket udpServer(NetAddr(), SocketBindAny, SocketBinderyPort);
    EXPECT_EQ(ntohs(udpServer.GetAddressRecord().sin_port), 5456);
}

TEST(BaseSocket, OpenAndCloseKeepTheClosedFlagAndForgetTheDescriptor) {
    TcpSocket s(NetAddr("localhost"), SocketClient, SocketDataPort);
    // Before Open the socket reports closed and holds descriptor -1.
    EXPECT_EQ(s.IsClosed(), 1);
    EXPECT_EQ(s.GetFd(), -1);
    ASSERT_EQ(s.Open(), 0);
    EXPECT_EQ(s.IsClosed(), 0);
    int fd = s.GetFd();
    EXPECT_GE(fd, 0);
    // Opening an open socket keeps its descriptor.
    EXPECT_EQ(s.Open(), 0);
    EXPECT_EQ(s.GetFd(), fd);

    EXPECT_EQ(s.Close(), 0);
    EXPECT_EQ(s.IsClosed(), 1);
    EXPECT_EQ(s.GetFd(), -1);

    // The number is reused by someone else; closing again must not touch it.
    int other = ::open("/dev/null", O_RDONLY);
    // open() takes the lowest free number, which the Close just released; the ASSERT guards that
    // assumption.
    ASSERT_EQ(other, fd);
    EXPECT_EQ(s.Close(), 0);
    // F_GETFD fails only on a descriptor that is not open, so success shows the second Close left
    // the reused number alone.
    EXPECT_NE(::fcntl(other, F_GETFD), -1);
    ::close(other);

    // A closed socket opens again with a new descriptor.
    ASSERT_EQ(s.Open(), 0);
    EXPECT_GE(s.GetFd(), 0);
    EXPECT_EQ(s.Close(), 0);
}

TEST(BaseSocket, DestroyingASocketReleasesItsDescriptor) {
    TcpPair pair;
    pair.Make();
    int fd = pair.client->GetFd();
    pair.client.reset();
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    char c;
    // recv returning 0 means an orderly end of stream, so destruction closed the connection.
    EXPECT_EQ(::recv(pair.server->GetFd(), &c, 1, 0), 0); // the peer sees the end
}

TEST(BaseSocket, IsReadableAndBaseReadWrite) {
    TcpPair pair;
    pair.Make();
    EXPECT_EQ(pair.client->IsReadable(), 0);
    pair.Send("003");
    // Polls every 5 ms for up to 500 ms until the three bytes arrive.
    for (int i = 0; i < 100 && !pair.client->IsReadable(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(pair.client->IsReadable(), 1);

    // The datagram socket keeps the base's empty Write and Read.
    UdpSocket udp(NetAddr(), SocketClient, SocketBinderyPort);
    ASSERT_EQ(udp.Open(), 0);
    char buf[8] = "junk";
    int length = 8;
    // Write returns 0, and Read returns 0 with length set to 0, for a datagram socket.
    EXPECT_EQ(udp.Write("hello"), 0);
    EXPECT_EQ(udp.Read(buf, &length, 10), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(udp.SpareA(), 0);
    EXPECT_EQ(udp.Close(), 0);
}

TEST(TcpSocket, ListenConnectAcceptWrapAndExchange) {
    TcpPair pair;
    pair.Make(SocketAlertPort);
    EXPECT_EQ(pair.server->IsClosed(), 0);
    // The accepted socket takes the listener's port and type.
    EXPECT_EQ(pair.server->GetPort(), 5455);
    EXPECT_EQ(pair.server->GetType(), SOCK_STREAM);
    EXPECT_EQ(pair.listener->GetAddressRecord().sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    // The prefix 037 is the full length of this 37-character request.
    std::string request = "037vantix|0|1|0|2006=host|2007=Lanman";
    EXPECT_EQ(pair.client->Write(request.c_str()), 0);
    ReadResult r = ReadFrame(*pair.server, 8192);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.text, request);

    // Only 9 of the 10 promised bytes are written; the raw "!" completes the frame, so the read
    // waits for it.
    EXPECT_EQ(pair.server->Write("010answer"), 0); // the frame says 10, 9 arrive
    pair.Send("!");
    r = ReadFrame(*pair.client, 1024);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.text, "010answer!");

    // Wrapping descriptor -1 gives a socket that reports closed.
    TcpSocket wrapped(*pair.listener, -1);
    EXPECT_EQ(wrapped.IsClosed(), 1);
}

TEST(TcpSocket, AcceptTimesOutAndConnectFailures) {
    ScopedFakeClock fake;
    TcpSocket listener(NetAddr(), SocketBindAny, SocketDataPort);
    ASSERT_EQ(listener.Open(), 0);
    ASSERT_EQ(listener.Bind(), 0);
    ASSERT_EQ(listener.Listen(5), 0);
    long long before = fake.clock.NowMs();
    EXPECT_EQ(listener.Accept(3000), -1);
    // Under the fake clock the elapsed time equals the time-out exactly.
    EXPECT_EQ(fake.clock.NowMs() - before, 3000);

    // Nobody listens on the alert port.
    TcpSocket refused(NetAddr("localhost"), SocketClient, SocketAlertPort);
    ASSERT_EQ(refused.Open(), 0);
    // A refused connection gives 33 both with a time-out and blocking (0).
    EXPECT_EQ(refused.Connect(1000), 33);
    TcpSocket refusedBlocking(NetAddr("localhost"), SocketClient, SocketAlertPort);
    ASSERT_EQ(refusedBlocking.Open(), 0);
    EXPECT_EQ(refusedBlocking.Connect(0), 33);

    // An unresolved peer is never connected to (nor broadcast to).
    TcpSocket unresolved(NetAddr("no-such-host.invalid"), SocketClient, SocketDataPort);
    ASSERT_EQ(unresolved.Open(), 0);
    EXPECT_EQ(unresolved.Connect(1000), 33);

    // A socket that was never opened.
    TcpSocket unopened(NetAddr("localhost"), SocketClient, SocketDataPort);
    // On a socket that was never opened, Connect and Listen give 33 and Accept gives -1.
    EXPECT_EQ(unopened.Connect(0), 33);
    EXPECT_EQ(unopened.Connect(100), 33);
    EXPECT_EQ(unopened.Listen(1), 33);
    EXPECT_EQ(unopened.Accept(10), -1);
}

TEST(TcpSocket, BlockingConnectWithoutTimeout) {
    TcpSocket listener(NetAddr(), SocketBindAny, SocketDataPort);
    ASSERT_EQ(listener.Open(), 0);
    ASSERT_EQ(listener.Bind(), 0);
    ASSERT_EQ(listener.Listen(5), 0);
    TcpSocket client(NetAddr("localhost"), SocketClient, SocketDataPort);
    ASSERT_EQ(client.Open(), 0);
    // Connect(0) blocks until the listener's backlog takes the connection, and Accept then returns
    // it.
    EXPECT_EQ(client.Connect(0), 0);
    EXPECT_GE(listener.Accept(1000), 0);
}

TEST(TcpSocket, FramingCases) {
    // The first three bytes give the decimal length of the whole frame, prefix included. A prefix
    // that is not a number above 3, such as letters, a blank, 002 or 003, yields just those three
    // bytes. A frame needing more than room-1 bytes gives 11 and is drained, e.g. 017 in room 17,
    // while room 3 gives 11 before any byte is taken. A peer closing early gives 62, keeping what
    // arrived.
    struct Case {
        const char* name;
        std::string sent;
        bool peerCloses;
        int room;
        int rc;
        std::string stored;
        std::string next; // what the following read yields ("" for none)
    } cases[] = {
        {"prefix 017, more waiting", Frame(17, 'a') + "005bc", false, 8192, 0, Frame(17, 'a'), "005bc"},
        {"peer closes after 2 bytes", "01", true, 8192, 62, "01", ""},
        {"peer closes at once", "", true, 8192, 62, "", ""},
        {"peer closes inside the frame", "010abc", true, 8192, 62, "010abc", ""},
        {"letters as prefix", "abcdef", false, 8192, 0, "abc", "def"},
        {"prefix 002", "002xyz", false, 8192, 0, "002", "xyz"},
        {"prefix 003", "003004z", false, 8192, 0, "003", "004z"},
        {"prefix with a blank", " 12abcdefghi", false, 8192, 0, " 12", "abc"},
        {"frame fills the room", Frame(17, 'f'), false, 18, 0, Frame(17, 'f'), ""},
        {"over-long frame drained", Frame(150, 'o') + "005ok", false, 100, 11, "", "005ok"},
        {"over-long by one", Frame(17, 'g') + "004!", false, 17, 11, "", "004!"},
        {"largest frame", Frame(999, 'z'), false, 1000, 0, Frame(999, 'z'), ""},
        {"room below the prefix", "005ab", false, 3, 11, "", "005ab"},
    };
    TcpPair pair;
    // The same listener serves every case, but each case has a fresh connection, so no leftover
    // byte reaches the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pair.Make();
        if (!c.sent.empty()) pair.Send(c.sent);
        if (c.peerCloses) pair.ClosePeer();
        ReadResult r = ReadFrame(*pair.client, c.room);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.length, static_cast<int>(c.stored.size()));
        EXPECT_EQ(r.text, c.stored);
        if (!c.next.empty()) {
            // The second read must find the remaining bytes within 200 ms.
            ReadResult n = ReadFrame(*pair.client, 8192, 200);
            EXPECT_EQ(n.rc, 0);
            EXPECT_EQ(n.text, c.next);
        }
    }
}

TEST(TcpSocket, FrameArrivingInPiecesIsAssembled) {
    TcpPair pair;
    pair.Make();
    std::string frame = Frame(40, 'p');
    std::thread peer([&] {
        // Cuts inside the prefix and inside the body.
        const size_t cuts[] = {0, 2, 5, 30, frame.size()};
        for (size_t i = 0; i + 1 < sizeof cuts / sizeof cuts[0]; ++i) {
            ::send(pair.server->GetFd(), frame.data() + cuts[i], cuts[i + 1] - cuts[i], MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // The 5000 ms time-out amply covers about 80 ms of sending.
    ReadResult r = ReadFrame(*pair.client, 8192, 5000);
    peer.join();
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.text, frame);
}

TEST(TcpSocket, NothingArrivingTimesOut) {
    ScopedFakeClock fake;
    TcpPair pair;
    pair.Make();
    long long before = fake.clock.NowMs();
    ReadResult r = ReadFrame(*pair.client, 8192, 9000);
    // A time-out with nothing received gives 12 and length 0.
    EXPECT_EQ(r.rc, 12);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(fake.clock.NowMs() - before, 9000);
}

TEST(TcpSocket, StalledPeerGivesTimeoutWithFakeClock) {
    ScopedFakeClock fake;
    TcpPair pair;
    pair.Make();
    // "005a" is 4 of the 5 bytes its prefix promises.
    pair.Send("005a"); // one byte short, then nothing
    long long before = fake.clock.NowMs();
    ReadResult r = ReadFrame(*pair.client, 8192, 9000);
    EXPECT_EQ(r.rc, 12);
    EXPECT_EQ(r.text, "005a");
    // The whole read took the time-out once, not once per wait.
    EXPECT_EQ(fake.clock.NowMs() - before, 9000);

    // A prefix cut short stalls the same way.
    TcpPair second;
    second.Make(SocketAlertPort);
    second.Send("01");
    r = ReadFrame(*second.client, 8192, 5000);
    EXPECT_EQ(r.rc, 12);
    // A cut prefix keeps its two bytes and also times out with 12.
    EXPECT_EQ(r.text, "01");
}

TEST(TcpSocket, StalledPeerGivesTimeoutWithRealClock) {
    TcpPair pair;
    pair.Make();
    pair.Send("012abc");
    auto start = std::chrono::steady_clock::now();
    ReadResult r = ReadFrame(*pair.client, 8192, 300);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.rc, 12);
    EXPECT_EQ(r.text, "012abc");
    // The lower bound leaves timer slack below the 300 ms time-out.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
}

TEST(TcpSocket, ReadArgumentsAreChecked) {
    TcpPair pair;
    pair.Make();
    char buf[16];
    int length = 16;
    // A null buffer or null length gives 4. An unopened socket gives 31 and sets length to 0.
    EXPECT_EQ(pair.client->Read(nullptr, &length, 10), 4);
    EXPECT_EQ(pair.client->Read(buf, nullptr, 10), 4);
    TcpSocket unopened(NetAddr("localhost"), SocketClient, SocketDataPort);
    length = 16;
    EXPECT_EQ(unopened.Read(buf, &length, 10), 31);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(unopened.Write("005ab"), 31);
}

TEST(TcpSocket, WriteSendsTheTextWithoutItsNul) {
    TcpPair pair;
    pair.Make();
    EXPECT_EQ(pair.client->Write("008hello"), 0);
    EXPECT_EQ(pair.Received(), "008hello");
    // Empty text gives 62 and null gives 4; neither sends anything, as the empty Received shows.
    EXPECT_EQ(pair.client->Write(""), 62);
    EXPECT_EQ(pair.client->Write(nullptr), 4);
    EXPECT_EQ(pair.Received(), "");
}

TEST(TcpSocket, WriteToAGonePeerFailsWithoutSignal) {
    TcpPair pair;
    pair.Make();
    pair.server->Close();
    int rc = 0;
    // The first writes may still be buffered without error, so writing repeats up to 50 times, 5
    // ms apart, until it fails.
    for (int i = 0; i < 50 && rc == 0; ++i) {
        rc = pair.client->Write("005ab");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(rc, 10); // the process is still here: no SIGPIPE
}

TEST(TcpSocket, ShortWritesAreContinuedUntilDone) {
    TcpPair pair;
    pair.Make();
    // Far more than the send buffer takes at once, so send() comes back
    // short while the peer is still reading.
    int small = 16384;
    ::setsockopt(pair.client->GetFd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    // A letter every 97 bytes makes lost, repeated or reordered chunks show up in the comparison.
    std::string text(256 << 10, 'w');
    for (size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('a' + i % 26);
    std::string got;
    // The reader drains while Write runs and stops once the whole text arrived.
    std::thread reader([&] { got = pair.Received(text.size()); });
    EXPECT_EQ(pair.client->Write(text.c_str()), 0);
    reader.join();
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);
}

TEST(TcpSocket, WriteGivesUpAfter500Ms) {
    ScopedFakeClock fake;
    TcpPair pair;
    pair.Make();
    int small = 4096;
    ::setsockopt(pair.client->GetFd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(pair.server->GetFd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string text(4 << 20, 'q'); // far more than both buffers; nobody reads
    long long before = fake.clock.NowMs();
    // Nobody reads, so the send never finishes; Write gives 12 after exactly 500 ms of fake time.
    EXPECT_EQ(pair.client->Write(text.c_str()), 12);
    EXPECT_EQ(fake.clock.NowMs() - before, 500);
}

TEST(TcpSocket, DescriptorOf1024OrAboveIsRefused) {
    TcpPair pair;
    pair.Make();
    // Wrapping the high number gives a socket that reports open, yet every operation below refuses
    // it.
    int high = HighDescriptor(pair.client->GetFd());
    ASSERT_GE(high, 1024) << "cannot raise the descriptor limit";
    TcpSocket wrapped(*pair.client, high);
    EXPECT_EQ(wrapped.IsClosed(), 0);

    pair.Send("005ab");
    char buf[64];
    int length = 64;
    EXPECT_EQ(wrapped.Read(buf, &length, 100), 31);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(wrapped.Write("005cd"), 31);
    EXPECT_EQ(wrapped.Accept(10), -1);
    EXPECT_EQ(wrapped.IsReadable(), 0);
    EXPECT_EQ(wrapped.Connect(100), 31);
    // Nothing was taken or sent: the frame is still there for the real one.
    ReadResult r = ReadFrame(*pair.client, 64);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.text, "005ab");
    EXPECT_EQ(pair.Received(), "");
    EXPECT_EQ(wrapped.Close(), 0);

    UdpSocket udp(NetAddr(), SocketClient, SocketBinderyPort);
    ASSERT_EQ(udp.Open(), 0);
    int highUdp = HighDescriptor(udp.GetFd());
    ASSERT_GE(highUdp, 1024);
    UdpSocket wrappedUdp(udp, highUdp);
    AddressType from;
    int port = 0;
    length = 64;
    // RecvFrom on the high UDP descriptor also gives 31 and length 0.
    EXPECT_EQ(wrappedUdp.RecvFrom(&from, &port, buf, &length, 10), 31);
    EXPECT_EQ(length, 0);
}

namespace {

// A discovery server and a client, the way the system uses them.
struct UdpPair {
    std::unique_ptr<UdpSocket> server, client;

    // The server binds the any address on 5456. The client is named by the short host name, turns
    // broadcast on and binds to a port the system picks.
    void Make() {
        server = std::make_unique<UdpSocket>(NetAddr(), SocketBindAny, SocketBinderyPort);
        ASSERT_EQ(server->Open(), 0);
        ASSERT_EQ(server->Bind(), 0);
        client = std::make_unique<UdpSocket>(NetAddr(ShortName().c_str()), SocketClient, SocketBinderyPort);
        ASSERT_EQ(client->Open(), 0);
        ASSERT_EQ(client->EnableBroadcast(), 0);
        ASSERT_EQ(client->Bind(), 0);
    }
    int ClientPort() const {
        struct sockaddr_in a;
        socklen_t n = sizeof a;
        // Reads back the port the system gave the client's Bind.
        getsockname(client->GetFd(), reinterpret_cast<struct sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
};

} // namespace

TEST(UdpSocket, BroadcastReachesTheServerAndTheAnswerComesBack) {
    UdpPair pair;
    pair.Make();
    int on = 0;
    socklen_t size = sizeof on;
    ::getsockopt(pair.client->GetFd(), SOL_SOCKET, SO_BROADCAST, &on, &size);
    EXPECT_EQ(on, 1);
    // Turning broadcast on a second time still returns 0.
    EXPECT_EQ(pair.client->EnableBroadcast(), 0); // already on

    int length = 5;
    ASSERT_EQ(pair.client->Broadcast(5456, "hello", &length), 0);

    AddressType sender;
    int port = 0;
    char buf[1024];
    length = sizeof buf;
    ASSERT_EQ(pair.server->RecvFrom(&sender, &port, buf, &length, 1000), 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(length)), "hello");
    // The sender is stored as its number, loopback here.
    EXPECT_STREQ(sender.GetDottedText(), "127.0.0.1");
    // The sender is kept as its number: no reverse look-up.
    EXPECT_EQ(sender.GetHostEntry(), nullptr);
    // The port reported is the client's bound port, which lets the server answer it.
    EXPECT_EQ(port, pair.ClientPort());

    length = 6;
    ASSERT_EQ(pair.server->SendTo(&sender, port, "answer", &length), 0);
    AddressType from;
    int fromPort = 0;
    length = sizeof buf;
    ASSERT_EQ(pair.client->RecvFrom(&from, &fromPort, buf, &length, 1000), 0);
    EXPECT_EQ(length, 6);
    // STREQ works because RecvFrom stores a terminator after the six bytes.
    EXPECT_STREQ(buf, "answer");
    EXPECT_EQ(fromPort, 5456);
    EXPECT_STREQ(from.GetDottedText(), "127.0.0.1");
}

TEST(UdpSocket, ReceiveTimesOut) {
    ScopedFakeClock fake;
    UdpPair pair;
    pair.Make();
    char buf[64];
    int length = 64, port = 7;
    long long before = fake.clock.NowMs();
    // A null sender is accepted; after 200 ms of fake time the call gives 12 and length 0.
    EXPECT_EQ(pair.client->RecvFrom(nullptr, &port, buf, &length, 200), 12);
    EXPECT_EQ(fake.clock.NowMs() - before, 200);
    EXPECT_EQ(length, 0);
}

TEST(UdpSocket, DatagramLongerThanTheRoomIsRefused) {
    UdpPair pair;
    pair.Make();
    AddressType sender;
    std::string big(100, 'b');
    int length = static_cast<int>(big.size());
    ASSERT_EQ(pair.client->SendTo(pair.client->GetAddressType(), 5456, big.c_str(), &length), 0);
    length = 2;
    ASSERT_EQ(pair.client->SendTo(pair.client->GetAddressType(), 5456, "ok", &length), 0);

    std::string buf(64 + 8, '#');
    int port = 0;
    length = 64;
    // The 100-byte datagram gives 11: length 0, port -1, empty sender text, nothing written past
    // the room. It is consumed, since the next read gets "ok".
    EXPECT_EQ(pair.server->RecvFrom(&sender, &port, &buf[0], &length, 1000), 11);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(port, -1);
    EXPECT_EQ(buf.substr(64), std::string(8, '#'));
    EXPECT_STREQ(sender.GetDottedText(), "");

    // One that fills the room less its terminator fits.
    length = 3;
    // A room of 3 holds the two bytes plus their terminator, and length comes back as 2.
    EXPECT_EQ(pair.server->RecvFrom(&sender, &port, &buf[0], &length, 1000), 0);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(buf.substr(0, 3), std::string("ok\0", 3));
}

// A sender without a reverse name is still named by its own address, never
// by whatever the address held before.
TEST(UdpSocket, SenderWithoutReverseNameKeepsItsOwnAddress) {
    UdpPair pair;
    pair.Make();
    int raw = ::socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.77", &local.sin_addr);
    ASSERT_EQ(::bind(raw, reinterpret_cast<struct sockaddr*>(&local), sizeof local), 0);
    struct sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(5456);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(::sendto(raw, "x", 1, 0, reinterpret_cast<struct sockaddr*>(&to), sizeof to), 1);

    AddressType sender;
    ASSERT_EQ(sender.Resolve("127.0.0.2"), 0);
    char buf[16];
    int length = 16, port = 0;
    ASSERT_EQ(pair.server->RecvFrom(&sender, &port, buf, &length, 1000), 0);
    EXPECT_EQ(length, 1);
    EXPECT_STREQ(sender.GetDottedText(), "127.0.0.77");
    EXPECT_EQ(sender.GetHostEntry(), nullptr);
    EXPECT_GT(port, 0);
    ::close(raw);
}

TEST(UdpSocket, BroadcastAddressesAndRefusals) {
    UdpSocket udp(NetAddr(), SocketClient, SocketBinderyPort);
    struct sockaddr_in addrs[4];
    int count = 4;
    // One entry comes back, the limited broadcast address with port 0. A room of 0 is refused and
    // count stays 0.
    ASSERT_EQ(udp.GetBroadcastAddresses(addrs, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(addrs[0].sin_family, AF_INET);
    EXPECT_EQ(addrs[0].sin_port, 0);
    EXPECT_EQ(addrs[0].sin_addr.s_addr, htonl(INADDR_BROADCAST));
    count = 0;
    EXPECT_NE(udp.GetBroadcastAddresses(addrs, &count), 0);
    EXPECT_EQ(count, 0);

    AddressType to;
    to.Resolve("127.0.0.1");
    char buf[8];
    int length = 2, port = 0;
    // Datagram operations on a socket of stream type answer 8.
    struct StreamTyped : UdpSocket {
        // Setting the protected type_ to stream makes each datagram call give 8.
        StreamTyped() : UdpSocket(NetAddr(), SocketClient, SocketBinderyPort) { type_ = SOCK_STREAM; }
    } streamTyped;
    EXPECT_EQ(streamTyped.Broadcast(5456, "hi", &length), 8);
    EXPECT_EQ(streamTyped.SendTo(&to, 5456, "hi", &length), 8);
    EXPECT_EQ(streamTyped.RecvFrom(&to, &port, buf, &length, 10), 8);

    // An unresolved address is refused, never sent to 255.255.255.255.
    UdpPair pair;
    pair.Make();
    AddressType unresolved;
    length = 2;
    // An unresolved address gives 4, and the server gets nothing within 100 ms.
    EXPECT_EQ(pair.client->SendTo(&unresolved, 5456, "hi", &length), 4);
    length = sizeof buf;
    EXPECT_EQ(pair.server->RecvFrom(nullptr, &port, buf, &length, 100), 12);

    // Sending on a socket that was never opened fails.
    UdpSocket unopened(NetAddr(), SocketClient, SocketBinderyPort);
    length = 2;
    // An unopened socket gives 10 for both SendTo and Broadcast.
    EXPECT_EQ(unopened.SendTo(&to, 5456, "hi", &length), 10);
    EXPECT_EQ(unopened.Broadcast(5456, "hi", &length), 10);
}
