// The UPS's serial line as a Stream: 2400 baud, 8 data bits, no parity, one
// stop bit, raw bytes both ways (the UPS's answers reach the protocol as
// they came, line ends and alert characters included). Every system call
// goes through the serial system layer.
#pragma once

#include "comm/transport/stream.h"
#include "foundation/serialsys.h"

#include <memory>
#include <string>

class SerialPort : public Stream {
public:
    // Cable types: the plug-and-play cable takes its power from DTR and
    // needs RTS low.
    enum Cable : int { NormalCable = 0, PnpCable = 1 };
    // Longest wait for the line to take one byte.
    static constexpr long kWriteTimeoutMs = 1000;

    // The system layer is the port's own; null uses the layer in force
    // (TheSerialSys).
    SerialPort(const char* device, int cable, std::unique_ptr<SerialSys> system = nullptr);
    ~SerialPort() override; // closes the line, restoring its old settings

    // Ports are equal when they name the same device.
    bool IsEqual(const Obj* other) const override;

    // Opens the line (as Open).
    int Initialize() override { return Open(); }
    // Opens and sets up the line: 0, or 7 when the device cannot be opened,
    // set up, or (plug-and-play cable) its modem lines cannot be set; the
    // line is then closed again. An open line is closed and opened afresh.
    int Open() override;
    // Writes the text (without its NUL), byte by byte: 0, 10 when the line
    // refuses a byte or takes none within kWriteTimeoutMs, 118 when closed.
    int Write(const char* text) override { return WritePaced(text, 0); }
    // As Write, with a pause of paceMs between two bytes.
    int WritePaced(const char* text, int paceMs);
    // Waits at most timeoutMs for input and stores what is there as a text
    // (*length: room on entry, bytes stored on return): 0, 12 time-out,
    // 11 read failure or hang-up, 118 closed.
    int Read(char* buffer, int* length, int timeoutMs) override;
    // Reads one answer: every byte up to and including the first LF, within
    // timeoutMs in all. 0; 12 on time-out and 11 on a read failure (out then
    // holds what came); 33 when maxBytes came without a LF (the rest of the
    // input is thrown away); 118 when closed.
    int ReadLine(std::string& out, long timeoutMs, size_t maxBytes);
    // Takes whatever input waits, without waiting: at most maxBytes go to
    // out, the rest is flushed. 0, 11 on a read failure, 118 when closed.
    int Drain(std::string& out, size_t maxBytes);
    // As Drain, but takes input until the line has been quiet for quietMs
    // (longestMs at most in all, after which the rest is flushed): an
    // answer still coming in then no longer runs into the next one. 0, 11
    // on a read failure, 118 when closed.
    int Settle(std::string& out, size_t maxBytes, long quietMs, long longestMs);
    // Restores the line's old settings and closes it; 0, also when closed.
    int Close() override;
    int GetFd() override { return fd_ >= 0 ? fd_ : NoFd; }

    const std::string& GetDevice() const { return device_; }
    int GetCable() const { return cable_; }
    SerialSys* GetSystem() const { return own_ ? own_.get() : &TheSerialSys(); }

    // "PNP" (exactly) is the plug-and-play cable, anything else normal.
    static int CableFromName(const char* name);

private:
    int SetUp();
    // One byte out within kWriteTimeoutMs: 0 or 10.
    int WriteByte(char c);
    // Reads what is there now into out (at most room bytes): bytes read,
    // 0 when nothing waits, -1 on failure or hang-up.
    ssize_t ReadSome(char* out, size_t room);

    std::string device_;
    int cable_;
    SerialSys& Sys() const { return *GetSystem(); }

    std::unique_ptr<SerialSys> own_;
    int fd_ = -1;
    struct termios saved_ {};
    bool haveSaved_ = false;
};
