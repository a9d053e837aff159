// The byte channel every transport offers (sockets, single pipes, pipe
// pairs), so the client device runs the same over pipes or TCP.
#pragma once

#include "comm/transport/port.h"
#include "foundation/cdefine.h"

class Stream : public Port {
public:
    enum { NoFd = -5 };

    // A stream starts closed until it is opened.
    Stream() = default;
    explicit Stream(const NetAddr& address) : Port(address) {}

    int IsClosed() const { return closed_; }
    void SetClosed(int closed) { closed_ = closed; }

    virtual int Open() = 0;
    // Sends a NUL-terminated text; 0 or a result code.
    virtual int Write(const char* text) = 0;
    // Waits at most timeoutMs for input and stores it in buffer; *length
    // holds the room offered on entry and the bytes stored on return.
    virtual int Read(char* buffer, int* length, int timeoutMs) = 0;
    virtual int Close() = 0;
    virtual int SpareA() { return 0; }
    virtual int SpareB() { return 0; }
    // The descriptor the scheduler watches; NoFd when there is none.
    virtual int GetFd() { return NoFd; }
    virtual Stream* SpareC() { return this; }
    virtual Stream* SpareD() { return this; }
    // Takes the bytes that have arrived, without waiting and without
    // framing: 0 with *length the bytes stored (0 when nothing is there),
    // 62 when the peer closed, else a read failure. The base is one read
    // with a zero time-out, which is that for a pipe.
    virtual int ReadAvailable(char* buffer, int* length) {
        if (!length) return rc::NullArgument;
        int result = Read(buffer, length, 0);
        if (result == rc::NothingReceived || result == rc::Timeout || (result == 0 && *length < 0)) {
            *length = 0;
            return 0;
        }
        return result;
    }

private:
    int closed_ = 1;
};
