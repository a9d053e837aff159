// One stdio stream with its path: open, copy, truncate, remove and move.
#pragma once

#include "foundation/obj.h"

#include <cstdio>

class File : public Obj {
public:
    // The mode is not kept: every Open names its own.
    File(const char* path, const char* mode);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() override;

    int ClassId() const override { return classid::File; }
    bool IsEqual(const Obj* other) const override; // same path

    virtual const char* GetName() const { return path_; }
    virtual long long GetSize() const; // -1 when stat fails
    virtual int SetName(const char* path);
    // Null when already open, when the file is known to be missing (status
    // 45) or when fopen fails.
    virtual FILE* Open(const char* mode);
    virtual void CloseIf(FILE* stream);
    virtual void Close();
    // Writes prefix and then this (open) file from offset into a new file at
    // path; past offset 0 the rest of the line holding that byte is skipped.
    virtual int CopyTo(const char* path, long long offset, const char* prefix);
    virtual int Truncate();
    virtual int Remove();
    // rename(); across file systems a copy that replaces the target whole.
    virtual int MoveTo(const char* path);

    FILE* GetStream() const { return stream_; }
    const char* GetMode() const { return mode_; }

protected:
    // CopyTo into an open stream; does not close it.
    int CopyToStream(FILE* target, long long offset, const char* prefix);

private:
    FILE* stream_ = nullptr;
    char* path_ = nullptr;
    char mode_[4] = {0, 0, 0, 0};
};
