// The event log: the abstract interface and its local file. Its name and
// maximum size persist in the configuration.
#pragma once

#include "foundation/obj.h"

#include <cstddef>

class LogFile;

class EventLog : public Obj {
public:
    virtual long GetMaxSize() = 0;
    virtual const char* GetName() const = 0;
    virtual int SetMaxSize(long size) = 0;
    virtual int AppendRecord(const char* text) = 0;
    virtual int Truncate() = 0;
};

class LocalEventLog : public EventLog {
public:
    static const char* const kHeader;

    // Name, maximum (capped at 750000, the cap written back) and roll from
    // the configuration (codes 9, 10, 11).
    LocalEventLog();
    LocalEventLog(const char* path, long maxSize);
    LocalEventLog(const LocalEventLog&) = delete;
    LocalEventLog& operator=(const LocalEventLog&) = delete;
    ~LocalEventLog() override;

    // Reads code 10, capping it (and writing the cap back).
    long GetMaxSize() override;
    const char* GetName() const override;
    // Sets the maximum and writes it to code 10: the write's result.
    int SetMaxSize(long size) override;
    int AppendRecord(const char* text) override;
    int Truncate() override;
    virtual int LoadRecords();
    virtual void GetRecords(int index, char* out, size_t size);
    virtual void DropCache();
    // Sets the path and, when that worked, writes it to code 9.
    virtual int SetName(const char* path);

    LogFile* GetLogFile() const { return log_; }

private:
    LogFile* log_;
};
