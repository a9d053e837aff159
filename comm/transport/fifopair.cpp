/*
 * FifoPair keeps its own copies of two Fifo objects, sending reads and GetFd to the read pipe and
 * writes to the write pipe.
 */
#include "comm/transport/fifopair.h"

FifoPair::FifoPair(const Fifo& readFifo, const Fifo& writeFifo) {
    SetReadFifo(readFifo);
    SetWriteFifo(writeFifo);
}

FifoPair::~FifoPair() {
    if (read_) read_->Close();
    if (write_) write_->Close();
}

int FifoPair::SetReadFifo(const Fifo& fifo) {
    read_ = std::make_unique<Fifo>(fifo);
    return 0;
}

int FifoPair::SetWriteFifo(const Fifo& fifo) {
    write_ = std::make_unique<Fifo>(fifo);
    return 0;
}

int FifoPair::Open() {
    // SetClosed(0) is reached only when both pipes opened.
    int fd = read_->Open();
    if (fd < 0) return fd;
    fd = write_->Open();
    if (fd < 0) return fd;
    SetClosed(0);
    return fd;
}

int FifoPair::Write(const char* text) { return write_->Write(text); }

int FifoPair::Read(char* buffer, int* length, int timeoutMs) { return read_->Read(buffer, length, timeoutMs); }

// The read pipe's descriptor is the one to poll for incoming data.
int FifoPair::GetFd() { return read_->GetFd(); }
