// The serial port of a basic UPS on a simple-signalling cable: a loop-back
// line probed at 2400 baud, with the modem lines in force (CLOCAL off).
#pragma once

#include <sys/time.h>
#include <termios.h>

class SimpleUps {
public:
    // Every wait on the port lasts at most this long.
    SimpleUps(long seconds, long microseconds);
    virtual ~SimpleUps();
    SimpleUps(const SimpleUps&) = delete;
    SimpleUps& operator=(const SimpleUps&) = delete;

    // open(path, flags), tried again when a signal other than a stop request
    // interrupts it; 0, or -1 when the port cannot be opened (or a stop
    // request interrupted the open).
    virtual int OpenPort(const char* path, int flags);
    // Waits for input, then reads up to kReadSize bytes into buffer (which
    // holds kReadSize); the count, or -1 when nothing came in time.
    virtual int ReadFromPort(char* buffer);
    // Waits for the port to take output, then writes the text with its
    // terminator; write()'s result, or -2 when the port stayed busy.
    virtual int WriteToPort(const char* text);
    // Saves the port's settings and applies 2400 baud 8N1, raw input without
    // echo, XON/XOFF, CLOCAL off, between two flushes; 0, -1 when the port's
    // settings cannot be read.
    virtual int InitPort();
    // Closes the port; 0.
    virtual int ClosePort();
    // 1 closed, 0 open.
    int GetPortState() const;

    static constexpr int kReadSize = 20;

private:
    int fd_ = -1;
    int closed_ = 1;
    struct termios settings_ {};
    struct termios saved_ {};
    struct timeval timeout_;
};
