// Sockets with a real configuration manager and error log in a temporary
// product directory: configured ports, the network switch, logged texts.
#include "comm/transport/tcpsocket.h"
#include "comm/transport/udpsocket.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "tests/support/fake_clock.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

class SocketConfigTest : public ProductDirTest {
protected:
    void Configure(const std::string& ini) {
        dir.Write("pelorin.ini", ini);
        config = std::make_unique<IniConfigManager>(dir.File("pelorin.ini").c_str());
        logger = std::make_unique<ErrorLogger>();
    }
    void TearDown() override {
        logger.reset();
        config.reset();
    }
    std::string Log() const { return dir.Read("pelorin.err"); }

    std::unique_ptr<IniConfigManager> config;
    std::unique_ptr<ErrorLogger> logger;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct BroadcastPair {
    std::unique_ptr<UdpSocket> server, client;
    void Make() {
        server = std::make_unique<UdpSocket>(NetAddr(), SocketBindAny, SocketBinderyPort);
        ASSERT_EQ(server->Open(), 0);
        ASSERT_EQ(server->Bind(), 0);
        client = std::make_unique<UdpSocket>(NetAddr("localhost"), SocketClient, SocketBinderyPort);
        ASSERT_EQ(client->Open(), 0);
        ASSERT_EQ(client->EnableBroadcast(), 0);
        ASSERT_EQ(client->Bind(), 0);
    }
    // 0 when the server got a datagram within the time-out.
    int Heard() {
        char buf[64];
        int length = sizeof buf, port = 0;
        return server->RecvFrom(nullptr, &port, buf, &length, 300);
    }
};

} // namespace

TEST_F(SocketConfigTest, NetworkSwitchedOffInAnyCaseStopsBroadcasts) {
    for (const char* value : {"nonetwork", "NoNetwork", "NONETWORK"}) {
        SCOPED_TRACE(value);
        Configure(std::string("[ Network ]\n SimNetworkAttached = ") + value + "\n");
        BroadcastPair pair;
        pair.Make();
        int length = 5;
        EXPECT_EQ(pair.client->Broadcast(5456, "hello", &length), 84);
        EXPECT_EQ(pair.Heard(), 12);
    }
}

TEST_F(SocketConfigTest, NetworkAttachedBroadcastsOnTheConfiguredPort) {
    // Section names compare without case: both keys live in one section.
    Configure("[ NetWork ]\n SimNetworkAttached = Network\n NETSOCKETADDRESSBINDERY = 6123\n");
    BroadcastPair pair;
    pair.Make();
    EXPECT_EQ(pair.server->GetPort(), 6123);
    int length = 5;
    EXPECT_EQ(pair.client->Broadcast(6123, "hello", &length), 0);
    EXPECT_EQ(pair.Heard(), 0);
}

TEST_F(SocketConfigTest, PortsFromTheFileAndDefaults) {
    Configure("[ NetWork ]\n NETSOCKETADDRESSDATA = 7001\n NETSOCKETADDRESSALERT = junk\n");
    EXPECT_EQ(TcpSocket(NetAddr("localhost"), SocketClient, SocketDataPort).GetPort(), 7001);
    EXPECT_EQ(TcpSocket(NetAddr("localhost"), SocketClient, SocketAlertPort).GetPort(), 0);
    EXPECT_EQ(TcpSocket(NetAddr("localhost"), SocketClient, SocketBinderyPort).GetPort(), 5456);
    EXPECT_EQ(BaseSocket::GetPortSetting(SocketDataPort), "7001");
    EXPECT_EQ(Log(), "");
}

TEST_F(SocketConfigTest, UnknownAddressKindIsLoggedWithPortZero) {
    Configure("");
    TcpSocket tcp(NetAddr("localhost"), SocketClient, 2);
    EXPECT_EQ(tcp.GetPort(), 0);
    std::string log = Log();
    EXPECT_TRUE(Contains(log, " Invalid Socket address: \n")) << log;
}

TEST_F(SocketConfigTest, BindFailureIsLoggedWithTheSystemText) {
    Configure("");
    UdpSocket first(NetAddr(), SocketBindAny, SocketBinderyPort);
    UdpSocket second(NetAddr(), SocketBindAny, SocketBinderyPort);
    ASSERT_EQ(first.Open(), 0);
    ASSERT_EQ(second.Open(), 0);
    ASSERT_EQ(first.Bind(), 0);
    EXPECT_EQ(second.Bind(), 33);
    std::string log = Log();
    EXPECT_TRUE(Contains(log, " bind error: Address already in use\n")) << log;
}

TEST_F(SocketConfigTest, FailedOpenIsLoggedAndAnswers7) {
    Configure("");
    struct BadType : TcpSocket {
        BadType() : TcpSocket(NetAddr("localhost"), SocketClient, SocketDataPort) { type_ = 99; }
    } bad;
    EXPECT_EQ(bad.Open(), 7);
    EXPECT_EQ(bad.IsClosed(), 1);
    EXPECT_EQ(bad.GetFd(), -1);
    EXPECT_TRUE(Contains(Log(), " Can't open socket: ")) << Log();
}

TEST_F(SocketConfigTest, BroadcastOnAStreamSocketIsLogged) {
    Configure("");
    struct StreamTyped : UdpSocket {
        StreamTyped() : UdpSocket(NetAddr(), SocketClient, SocketBinderyPort) { type_ = SOCK_STREAM; }
    } s;
    int length = 2;
    EXPECT_EQ(s.Broadcast(5456, "hi", &length), 8);
    EXPECT_TRUE(Contains(Log(), " attempt to Broadcast on non-UDP socket")) << Log();
}

TEST_F(SocketConfigTest, ReceiveOnAnUnusableDescriptorIsLogged) {
    Configure("");
    UdpSocket udp(NetAddr(), SocketClient, SocketBinderyPort);
    ASSERT_EQ(udp.Open(), 0);
    struct rlimit lim;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < 2048 && lim.rlim_max >= 2048) {
        lim.rlim_cur = 2048;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    int high = ::dup2(udp.GetFd(), 1500);
    ASSERT_GE(high, 1024) << "cannot raise the descriptor limit";
    UdpSocket wrapped(udp, high);
    char buf[16];
    int length = 16, port = 0;
    EXPECT_EQ(wrapped.RecvFrom(nullptr, &port, buf, &length, 10), 31);
    EXPECT_TRUE(Contains(Log(), " QorSocket: fd not set before read: ")) << Log();
}
