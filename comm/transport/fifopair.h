// A read pipe and a write pipe used together as one channel.
#pragma once

#include "comm/transport/fifo.h"

#include <memory>

class FifoPair : public Stream {
public:
    // Keeps its own copies of both pipes; the pair starts closed.
    FifoPair(const Fifo& readFifo, const Fifo& writeFifo);
    FifoPair(const FifoPair&) = delete;
    FifoPair& operator=(const FifoPair&) = delete;
    // Closes both pipes.
    ~FifoPair() override;

    virtual int SetReadFifo(const Fifo& fifo);
    virtual int SetWriteFifo(const Fifo& fifo);
    virtual Fifo* GetReadFifo() { return read_.get(); }
    virtual Fifo* GetWriteFifo() { return write_.get(); }

    int Initialize() override { return 0; }
    // Opens the read pipe, then the write pipe: the write pipe's descriptor,
    // or the first negative answer (the pair then stays closed).
    int Open() override;
    int Write(const char* text) override;
    int Read(char* buffer, int* length, int timeoutMs) override;
    // Closes nothing: the pipes live as long as the pair.
    int Close() override { return 0; }
    int GetFd() override;

private:
    std::unique_ptr<Fifo> read_;
    std::unique_ptr<Fifo> write_;
};
