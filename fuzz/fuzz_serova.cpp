// Feeds arbitrary bytes as everything a smart UPS says on its serial line to
// the serial device with the smart protocol: the smart-mode answer, poll
// replies with their alert characters, the read-backs and steps of text and
// stepped sets, noise between exchanges, lines cut short or never ended.
// The line's clock is the target's own, so a silent line costs nothing.
#include "comm/link/serialdev.h"
#include "comm/protocols/serova.h"
#include "foundation/event.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// The line: reads come from the input, a few bytes at a time, writes are
// taken and counted.
class InputLine : public SerialSys {
public:
    InputLine(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int Open(const char*, int) override { return 3; }
    int Close(int) override { return 0; }
    int GetAttr(int, struct termios* t) override {
        memset(t, 0, sizeof *t);
        return 0;
    }
    int SetAttr(int, int, const struct termios*) override { return 0; }
    int GetModemLines(int, int* bits) override {
        *bits = 0;
        return 0;
    }
    int SetModemLines(int, const int*) override { return 0; }
    int Wait(int, short events, long timeoutMs) override {
        int came = events & POLLOUT;
        if ((events & POLLIN) && at_ < size_) came |= POLLIN;
        if (!came && timeoutMs > 0) now_ += timeoutMs;
        return came;
    }
    ssize_t Read(int, void* buffer, size_t size) override {
        if (at_ >= size_) {
            errno = EAGAIN;
            return -1;
        }
        size_t n = 1 + (at_ % 7);
        if (n > size) n = size;
        if (n > size_ - at_) n = size_ - at_;
        memcpy(buffer, data_ + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t Write(int, const void*, size_t size) override {
        written += size;
        return static_cast<ssize_t>(size);
    }
    int Flush(int, int) override { return 0; }
    // The port waits with Wait and sets the line with termios alone.
    int GetFlags(int) override { return -1; }
    int SetFlags(int, int) override { return -1; }
    int IsTty(int) override { return 1; }
    int GetTermio(int, struct termio*) override { return -1; }
    int SetTermio(int, const struct termio*) override { return -1; }
    int Flow(int, int) override { return 0; }
    int Select(int, fd_set*, fd_set*, fd_set*, const struct timeval*) override { return -1; }
    long long NowMs() override { return now_; }
    void SleepMs(long ms) override {
        if (ms > 0) now_ += ms;
    }

    size_t written = 0;

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    long long now_ = 0;
};

class Sink : public UpdateObj {
public:
    int Update(Event* event) override {
        Check(event != nullptr && event->GetValue() != nullptr);
        ++events;
        return 0;
    }
    int events = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* line = new InputLine(data, size);
    SerialCommDevice device(nullptr, SerialSettings{"/dev/fuzz", "PNP"}, std::unique_ptr<SerialSys>(line));
    device.Initialize();
    Sink sink;
    for (int code : {201, 14, 9, 1, 8, 41, 101, 7, 116, 211, 129, 1001}) device.Register(code, &sink);
    for (int code : {202, 205, 207, 209, 213, 214, 217, 220, 223}) device.UpdateObj::Register(code, &sink);
    for (int cycle = 0; cycle < 2; ++cycle) {
        device.EndCycle();
        for (int step = 0; step < 12; ++step) device.Poll();
        device.DrainPending();
    }
    char out[64];
    int got = device.Get(124, out, sizeof out);
    Check(got != rc::Ok || strlen(out) < sizeof out);
    device.Set(25, "120");
    device.Set(21, "ROOM1");
    device.Set(406, nullptr);
    device.DrainPending();
    // Every step is one "-" plus its read-backs: a set never sends more than
    // its cap allows, whatever the line says.
    Check(line->written < 4096);
    return 0;
}
