// The daemon's one controller: checks the port, then probes the loop-back
// line for ever and publishes the status word in shared memory.
// (Unrelated to the client library's Controller; the two never meet.)
#pragma once

#include "linewatchd/simpleups.h"

#include <sys/types.h>

// Words of the 8-byte segment and the values of word 0.
enum : int { kWordStatus = 0, kWordSpare = 1 };
enum : int { kStatusOnLine = 0, kStatusFailed = 1, kStatusStarting = 3 };

class Controller final {
public:
    // Makes the segment and checks the port; a failed segment or check ends
    // the daemon with status 255 after running the stop-services script,
    // except a segment refused for a system-wide limit that other users'
    // segments use up, as any local user can (segments, shared pages, open
    // files): that ends it with 255 and a message naming the limit, and
    // stops nothing. A limit that leaves no room even without them is named
    // too, and the services are stopped.
    // Every way out removes the segment it made.
    Controller(const char* port, key_t key);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Creates (permission bits 0) and attaches the segment, status 3. A
    // segment that already holds the key is used only when this daemon's
    // user made it, with the size and mode the daemon gives; any other ends
    // the daemon with status 255 and a message, and is left alone.
    virtual int InitShm(key_t key);
    // Probes until a stop is requested.
    virtual void Start();
    // Releases the port, detaches and removes the segment; safe to repeat.
    virtual void Quit();
    // Reopens the port, blocking until carrier detect, and sets it up.
    virtual void WaitForPowerFail();
    // One probe round: 0 echoed, 1 three misses, 3 the port took no output.
    virtual int GetUpsStatus();

    // The segment's words; null when not attached.
    volatile int* Words() const { return words_; }

private:
    // The id of the key's existing segment when it is one of ours, else
    // ends the daemon as InitShm tells.
    int TakeOwnSegment(key_t key);
    // Opens the port; one that cannot be opened ends the daemon with status
    // 255 after the segment is removed.
    void OpenPortOrQuit(const char* port, int flags);

    char* portName_ = nullptr;
    SimpleUps* ups_ = nullptr;
    int shmId_ = -1;
    volatile int* words_ = nullptr;
};
