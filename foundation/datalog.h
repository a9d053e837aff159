// The data log: the abstract interface and its local file. Its name persists
// in the configuration.
#pragma once

#include "foundation/obj.h"

#include <cstddef>

class LogFile;

class DataLog : public Obj {
public:
    virtual long GetMaxSize() = 0;
    virtual const char* GetName() const = 0;
    virtual int SetMaxSize(long size) = 0;
    virtual int SetName(const char* path) = 0;
    virtual int AppendRecord(const char* text) = 0;
    virtual int Truncate() = 0;
};

class LocalDataLog : public DataLog {
public:
    // Name, maximum (capped at 750000, the cap written back) and roll from
    // the configuration (codes 13, 14, 16); no header.
    LocalDataLog();
    LocalDataLog(const char* path, long maxSize);
    LocalDataLog(const LocalDataLog&) = delete;
    LocalDataLog& operator=(const LocalDataLog&) = delete;
    ~LocalDataLog() override;

    long GetMaxSize() override;
    const char* GetName() const override;
    int SetMaxSize(long size) override;
    // Sets the path and, when that worked, writes it to code 13.
    int SetName(const char* path) override;
    int AppendRecord(const char* text) override;
    int Truncate() override;
    virtual int LoadRecords();
    virtual void GetRecords(int index, char* out, size_t size);
    virtual void DropCache();

    LogFile* GetLogFile() const { return log_; }

private:
    LogFile* log_;
};
