// The error log: the abstract interface and its local file.
#pragma once

#include "foundation/obj.h"

class LogFile;

class ErrorLog : public Obj {
public:
    virtual long GetMaxSize() = 0;
    virtual const char* GetName() const = 0;
    virtual int SetMaxSize(long size) = 0;
    virtual int AppendRecord(const char* text) = 0;
    virtual int Truncate() = 0;
};

class LocalErrorLog : public ErrorLog {
public:
    static const char* const kHeader;

    // Name, maximum and roll from the configuration (codes 107, 108, 109).
    LocalErrorLog();
    // Path and maximum as given; only the roll from the configuration.
    LocalErrorLog(const char* path, long maxSize);
    LocalErrorLog(const LocalErrorLog&) = delete;
    LocalErrorLog& operator=(const LocalErrorLog&) = delete;
    ~LocalErrorLog() override;

    long GetMaxSize() override;
    const char* GetName() const override;
    int SetMaxSize(long size) override;
    int AppendRecord(const char* text) override;
    int Truncate() override;
    // The path only; the configuration keeps its own.
    virtual int SetName(const char* path);

    LogFile* GetLogFile() const { return log_; }

private:
    LogFile* log_;
};
