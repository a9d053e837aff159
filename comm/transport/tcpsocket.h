// A TCP connection carrying whole length-prefixed messages: every message
// begins with its own total length in 3 decimal digits.
#pragma once

#include "comm/transport/basesocket.h"

class TcpSocket : public BaseSocket {
public:
    enum { WriteTimeoutMs = 500, MaxFrame = 999 };

    // Mode SocketClient: towards the peer's address on the kind's port;
    // mode SocketBindAny: any local address on that port (for Listen).
    TcpSocket(const NetAddr& peer, int mode, int kind);
    // Wraps a descriptor that Accept answered.
    TcpSocket(const TcpSocket& listener, int fd);

    int Initialize() override { return 0; }
    int Init(int mode) override;

    // Sends the text without its NUL, continuing short writes until all is
    // sent or 500 ms are up. 0; 12 time-out; 4 failed wait; 10 failed send;
    // 62 nothing sent (an empty text); 31 unusable descriptor.
    int Write(const char* text) override;
    // Reads one framed message into buffer (room *length, including the NUL
    // it always adds); *length gets the bytes stored. Every wait is bounded
    // by what is left of timeoutMs. 0; 12 time-out; 4 failed wait; 62 the
    // peer closed; 11 failed read, or a frame longer than the room (refused
    // and drained, nothing stored); 31 unusable descriptor. A prefix that is
    // no 3-digit number, or one below 4, ends the read after the 3 bytes
    // with 0.
    int Read(char* buffer, int* length, int timeoutMs) override;
    // The bytes that are there, whatever frames they belong to (the caller
    // cuts them): 0 with *length 0 when none, 62 when the peer closed, 11
    // failed read, 31 unusable descriptor. Never waits.
    int ReadAvailable(char* buffer, int* length) override;

    // Waits up to timeoutMs for a connection; its descriptor, or -1. The
    // peer goes into the address record.
    virtual int Accept(int timeoutMs);
    // Connects to the address record within timeoutMs (0 or less: as long
    // as the system lets it). 0, or 33.
    virtual int Connect(int timeoutMs);
    // 0, or 33.
    virtual int Listen(int backlog);

private:
    // Receives exactly count bytes at buffer + *got, waiting until deadline.
    int ReceiveExactly(char* buffer, int* got, int count, long long deadline, int closedResult, int failedResult);
};
