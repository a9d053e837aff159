// A delimited file with a header, a maximum size and a roll that cuts it
// back to its newest whole lines.
#pragma once

#include "foundation/delimfile.h"

class LogFile : public DelimitedFile {
public:
    LogFile(const char* path, const char* mode, char delimiter, const char* header, long maxSize,
            int rollPercentage);
    ~LogFile() override;

    // Writes the header first into an empty file, and rolls the file when
    // the append made it larger than the maximum.
    int AppendRecord(const char* text) override;
    virtual LogFile* AsLogFile() { return this; }

    long GetMaxSize() const { return maxSize_; }
    void SetMaxSize(long size) { maxSize_ = size; }
    int GetRollPercentage() const { return roll_; }
    void SetRollPercentage(int percent) { roll_ = percent; }
    const char* GetHeader() const { return header_; }
    // Keeps, under the header, the lines after the one holding the byte at
    // size - (100 - roll)% of the maximum.
    void Roll();

    // Bytes kept of maxSize when rolling by percent (clamped to 0..100),
    // without overflow.
    static long long KeepBytes(long maxSize, int percent);

private:
    long maxSize_;
    int roll_;
    char* header_ = nullptr;
};
