/*
 * Drives the UPS serial line through the serial system layer. Open closes any earlier line and
 * opens the device non-blocking. SetUp then saves the terminal settings, switches the line to raw
 * 8-bit bytes at 2400 baud, sets the modem lines for the plug-and-play cable and flushes stale
 * input. Close puts the saved settings back before closing the descriptor and marks the stream
 * closed; the destructor calls it. Bytes go out one at a time through WriteByte and come in
 * through ReadSome, which turns "nothing there" into 0. Read, ReadLine, Drain and Settle add waits
 * and bounds on top, all measured on the layer's NowMs clock.
 */
#include "comm/transport/serialport.h"

#include "foundation/cdefine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace {
// Size of the stack buffer that ReadLine and Drain read into; it also sets how far Drain may read
// past maxBytes before it flushes.
constexpr size_t kChunk = 256;
} // namespace

// A null device becomes the empty name, which Open refuses with OpenFailed; a null system leaves
// own_ empty, so Sys() falls back to the shared layer.
SerialPort::SerialPort(const char* device, int cable, std::unique_ptr<SerialSys> system)
    : device_(device ? device : ""), cable_(cable), own_(std::move(system)) {}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::IsEqual(const Obj* other) const {
    // The dynamic_cast makes null or any other kind of Obj unequal instead of misreading it.
    const SerialPort* that = dynamic_cast<const SerialPort*>(other);
    return that && that->device_ == device_;
}

int SerialPort::CableFromName(const char* name) { return name && strcmp(name, "PNP") == 0 ? PnpCable : NormalCable; }

int SerialPort::Open() {
    // Closing first means a reopen restores and releases the old descriptor before it takes a new
    // one.
    Close();
    if (device_.empty()) return rc::OpenFailed;
    // O_NONBLOCK keeps every later read and write from blocking, so the time-outs come from Wait
    // alone; O_NOCTTY keeps the line from becoming the controlling terminal.
    fd_ = Sys().Open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        // Any negative result becomes -1, so Close and GetFd see the line as closed.
        fd_ = -1;
        return rc::OpenFailed;
    }
    if (SetUp() != rc::Ok) {
        // Close restores saved_ when SetUp got that far, so a half-configured line is left as it
        // was found.
        Close();
        return rc::OpenFailed;
    }
    // The stream is marked open only after setup has succeeded.
    SetClosed(0);
    return rc::Ok;
}

int SerialPort::SetUp() {
    struct termios t {};
    if (Sys().GetAttr(fd_, &t) != 0) return rc::OpenFailed;
    // Saved before any change, so Close can put back exactly what the line had.
    saved_ = t;
    haveSaved_ = true;
    // Raw bytes: no line editing, echo, translation or flow control, so
    // every byte of an answer (control characters too) arrives as sent.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // VMIN 0 and VTIME 0 make read return at once with whatever is there, even 0 bytes; waiting is
    // left to Wait.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    // The speeds are only stored in t here; they take effect with the SetAttr call below.
    if (cfsetispeed(&t, B2400) != 0 || cfsetospeed(&t, B2400) != 0) return rc::OpenFailed;
    if (Sys().SetAttr(fd_, TCSANOW, &t) != 0) return rc::OpenFailed;
    if (cable_ == PnpCable) {
        // The cable is powered from DTR and signals on RTS.
        int lines = 0;
        if (Sys().GetModemLines(fd_, &lines) != 0) return rc::OpenFailed;
        // Read-modify-write: the other modem lines keep their state, and only DTR is raised and
        // RTS dropped.
        lines |= TIOCM_DTR;
        lines &= ~TIOCM_RTS;
        if (Sys().SetModemLines(fd_, &lines) != 0) return rc::OpenFailed;
    }
    // Whatever the line held before we owned it is no answer of ours.
    Sys().Flush(fd_, TCIOFLUSH);
    return rc::Ok;
}

int SerialPort::Close() {
    if (fd_ >= 0) {
        // Settings are restored only when SetUp saved them; a line whose GetAttr failed is closed
        // untouched.
        if (haveSaved_) Sys().SetAttr(fd_, TCSANOW, &saved_);
        Sys().Close(fd_);
    }
    // Reset even when already closed, so Close can be called any number of times and always
    // returns Ok.
    fd_ = -1;
    haveSaved_ = false;
    SetClosed(1);
    return rc::Ok;
}

int SerialPort::WriteByte(char c) {
    // One deadline covers every retry of this byte. With 1000 ms and a line that stays busy, the
    // wait after 800 ms is cut to 200 ms, and the next check gives up.
    long long deadline = Sys().NowMs() + kWriteTimeoutMs;
    for (;;) {
        ssize_t n = Sys().Write(fd_, &c, 1);
        if (n == 1) return rc::Ok;
        // EAGAIN, EWOULDBLOCK and EINTR mean wait and try again, and so does a zero-byte write;
        // any other error ends the write.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return rc::WriteFailed;
        long long left = deadline - Sys().NowMs();
        if (left <= 0) return rc::WriteFailed;
        int came = Sys().Wait(fd_, POLLOUT, static_cast<long>(left));
        if (came < 0 && errno != EINTR) return rc::WriteFailed;
        // An error or hang-up without writability fails now instead of spinning until the
        // deadline.
        if (came > 0 && (came & (POLLERR | POLLHUP)) && !(came & POLLOUT)) return rc::WriteFailed;
    }
}

int SerialPort::WritePaced(const char* text, int paceMs) {
    if (fd_ < 0) return rc::NoDataChannel;
    if (!text) return rc::NullArgument;
    for (const char* p = text; *p; ++p) {
        // The pause falls only between bytes: "ABC" with paceMs 50 sleeps twice, 100 ms in all, on
        // top of the write time.
        if (p != text && paceMs > 0) Sys().SleepMs(paceMs);
        int result = WriteByte(*p);
        // Stops at the first failing byte; bytes already written stay on the line.
        if (result != rc::Ok) return result;
    }
    return rc::Ok;
}

ssize_t SerialPort::ReadSome(char* out, size_t room) {
    for (;;) {
        ssize_t n = Sys().Read(fd_, out, room);
        if (n > 0) return n;
        if (n == 0) return 0; // raw mode with VMIN 0: nothing there
        // An interrupted read is retried at once.
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

int SerialPort::Read(char* buffer, int* length, int timeoutMs) {
    if (!buffer || !length || *length <= 0) return rc::NullArgument;
    // One byte is kept back for the NUL: *length 64 lets in at most 63 bytes.
    int room = *length - 1;
    *length = 0;
    buffer[0] = '\0';
    if (fd_ < 0) return rc::NoDataChannel;
    // A timeoutMs of zero or less gives a single poll with no wait.
    long long deadline = Sys().NowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        long long left = deadline - Sys().NowMs();
        // The wait is cut to what is left of the deadline, and never goes below zero.
        int came = Sys().Wait(fd_, POLLIN, left > 0 ? static_cast<long>(left) : 0);
        if (came < 0 && errno != EINTR) return rc::ReadFailed;
        if (came > 0) {
            // Returns after the first read that yields bytes; Read does not gather input until the
            // buffer is full.
            ssize_t n = ReadSome(buffer, static_cast<size_t>(room));
            if (n < 0) return rc::ReadFailed;
            if (n > 0) {
                buffer[n] = '\0';
                *length = static_cast<int>(n);
                return rc::Ok;
            }
            // Readable yet empty: a hang-up on a line that reports it so.
            if (came & (POLLHUP | POLLERR)) return rc::ReadFailed;
        }
        // Checked after every pass, so an interrupted wait or an empty read loops until the
        // deadline.
        if (Sys().NowMs() >= deadline) return rc::Timeout;
    }
}

int SerialPort::ReadLine(std::string& out, long timeoutMs, size_t maxBytes) {
    out.clear();
    if (fd_ < 0) return rc::NoDataChannel;
    long long deadline = Sys().NowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    char chunk[kChunk];
    for (;;) {
        long long left = deadline - Sys().NowMs();
        int came = Sys().Wait(fd_, POLLIN, left > 0 ? static_cast<long>(left) : 0);
        if (came < 0 && errno != EINTR) return rc::ReadFailed;
        if (came > 0) {
            // Byte by byte up to the line end, so what follows it (an alert,
            // a late answer) stays for the next exchange to see.
            size_t want = std::min(sizeof chunk, maxBytes - out.size());
            ssize_t n = 0;
            size_t got = 0;
            while (got < want) {
                n = ReadSome(chunk + got, 1);
                if (n <= 0) break;
                ++got;
                if (chunk[got - 1] == '\n') break;
            }
            // Partial text stays in out across passes, so a line that arrives in pieces is joined.
            out.append(chunk, got);
            if (got > 0 && out.back() == '\n') return rc::Ok;
            // A failure after some bytes have arrived still leaves those bytes in out.
            if (n < 0) return rc::ReadFailed;
            if (out.size() >= maxBytes) {
                std::string rest;
                // With maxBytes 0, Drain throws away everything waiting, so the rest of the
                // overlong answer cannot spill into the next exchange.
                Drain(rest, 0);
                return rc::BadReply;
            }
            // Readable, nothing read, and a hang-up or error: the line is gone, not merely slow.
            if (got == 0 && (came & (POLLHUP | POLLERR))) return rc::ReadFailed;
        }
        if (Sys().NowMs() >= deadline) return rc::Timeout;
    }
}

int SerialPort::Drain(std::string& out, size_t maxBytes) {
    if (fd_ < 0) return rc::NoDataChannel;
    char chunk[kChunk];
    // Bounded: a line that never stops talking is flushed, not followed.
    for (size_t total = 0; total <= maxBytes + sizeof chunk;) {
        int came = Sys().Wait(fd_, POLLIN, 0);
        // An interrupted wait ends the drain as done rather than as failed.
        if (came < 0) return errno == EINTR ? rc::Ok : rc::ReadFailed;
        if (came == 0) return rc::Ok;
        ssize_t n = ReadSome(chunk, sizeof chunk);
        if (n < 0) return rc::ReadFailed;
        // A readable line whose read comes back empty, together with a hang-up or error, means the
        // line went away.
        if (n == 0) return (came & (POLLHUP | POLLERR)) ? rc::ReadFailed : rc::Ok;
        // keep is what still fits under maxBytes, and the rest of the chunk is read and dropped:
        // with maxBytes 100, out at 90 and n 30, 10 bytes are kept.
        size_t keep = std::min(static_cast<size_t>(n), maxBytes > out.size() ? maxBytes - out.size() : 0);
        out.append(chunk, keep);
        total += static_cast<size_t>(n);
    }
    // Reached only when the byte bound ran out with input still arriving.
    Sys().Flush(fd_, TCIFLUSH);
    return rc::Ok;
}

int SerialPort::Settle(std::string& out, size_t maxBytes, long quietMs, long longestMs) {
    if (fd_ < 0) return rc::NoDataChannel;
    // longestMs bounds the whole settle, while quietMs bounds each quiet check.
    long long deadline = Sys().NowMs() + (longestMs > 0 ? longestMs : 0);
    for (;;) {
        int result = Drain(out, maxBytes);
        if (result != rc::Ok) return result;
        long long left = deadline - Sys().NowMs();
        if (left <= 0) break;
        // Waits for the shorter of the quiet time and what is left; input during the wait sends
        // the loop back to Drain.
        int came = Sys().Wait(fd_, POLLIN, static_cast<long>(std::min<long long>(left, quietMs > 0 ? quietMs : 0)));
        if (came < 0 && errno != EINTR) return rc::ReadFailed;
        if (came == 0) return rc::Ok; // quiet for the whole wait
    }
    // Reached only when longestMs ran out with input still coming; whatever remains is thrown
    // away.
    Sys().Flush(fd_, TCIFLUSH);
    return rc::Ok;
}
