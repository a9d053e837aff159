// Bytes from a TCP peer: the frame reader must never store past the room it
// is offered, whatever the length prefixes say. The first input byte picks
// the room; the rest is what the peer sent before closing.
#include "comm/transport/tcpsocket.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 60000) return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    size_t sent = 0;
    while (sent < size - 1) {
        ssize_t n = send(fds[1], data + 1 + sent, size - 1 - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    close(fds[1]);

    TcpSocket shape(NetAddr(), SocketBindAny, SocketDataPort);
    TcpSocket reader(shape, fds[0]);
    int room = data[0] * 5; // 0 to 1275
    const int guard = 32;
    std::vector<char> buffer(static_cast<size_t>(room) + guard, '\x5a');
    for (int i = 0; i < 64; ++i) {
        int length = room;
        int rc = reader.Read(buffer.data(), &length, 0);
        if (length < 0 || length > room || (room > 0 && length == room)) std::abort();
        for (int g = 0; g < guard; ++g)
            if (buffer[static_cast<size_t>(room + g)] != '\x5a') std::abort();
        if (rc != 0 && rc != 11) break;
    }
    reader.Close();
    return 0;
}
